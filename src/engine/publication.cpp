#include "publication.h"

#include "engine/player_document.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"
#include "platform/time/formats.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcEngine)

namespace lakvora::engine {

namespace {

using namespace std::chrono_literals;

// Creating the day document may fail: the next draw's update makes it good, so nobody waits for it.
QCoro::Task<void> createQuietly(store::DocumentStore *store, store::WriteBatch batch)
{
    try {
        co_await store->commit(std::move(batch));
    } catch (const store::StoreError &error) {
        qCDebug(lcEngine).noquote() << "day document not created:" << error.message();
    }
}

} // namespace

Publication::Publication(const GameRules &rules, const Services &services, Hooks hooks, QObject *parent)
    : QObject(parent), m_rules(rules), m_services(services), m_hooks(std::move(hooks))
{
}

store::DocumentRef Publication::playerDocument() const
{
    return player::document(m_player);
}

store::DocumentRef Publication::dayDocument(const QString &date) const
{
    return player::dayDocument(m_player, date);
}

QCoro::Task<std::optional<store::DocumentSnapshot>> Publication::readPlayer()
{
    QPointer<Publication> self(this);
    std::optional<store::DocumentSnapshot> doc;
    try {
        doc = co_await m_services.store->find(playerDocument());
    } catch (const store::StoreError &error) {
        if (self)
            m_services.console->line(error.message());
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    if (!doc)
        m_hooks.gone(QStringLiteral("%1 no longer exists: the game ends").arg(sys::forLog(playerDocument().path())));
    co_return doc;
}

std::optional<QString> Publication::learnBase(const store::DocumentSnapshot &doc)
{
    try {
        const QList<int> history = player::integerList(doc, m_rules.historyField);
        m_base = {history.isEmpty() ? Base::State::Empty : Base::State::Usable, history, doc.revision()};
        return std::nullopt;
    } catch (const player::FieldError &error) {
        m_base = {Base::State::Unusable, {}, doc.revision()};
        return error.message();
    }
}

QCoro::Task<bool> Publication::refreshBase()
{
    const std::optional<store::DocumentSnapshot> doc = co_await readPlayer();
    if (!doc)
        co_return false;
    if (const std::optional<QString> problem = learnBase(*doc))
        m_hooks.problem(*problem);
    co_return true;
}

QCoro::Task<bool> Publication::ready()
{
    if (m_base.state == Base::State::Unknown) {
        // No read has succeeded yet: a publication needs the stored history and its revision.
        QPointer<Publication> self(this);
        const bool read = co_await refreshBase();
        if (!self || !read)
            co_return false;
    }
    if (m_base.state == Base::State::Empty) {
        m_hooks.problem(QStringLiteral("Error updating wheel number: field \"%1\" in %2 is an empty list, so no result can be published")
                            .arg(m_rules.historyField, sys::forLog(playerDocument().path())));
        co_return false;
    }
    co_return m_base.state == Base::State::Usable;
}

QCoro::Task<void> Publication::publish(int n, std::function<bool()> mayRetry)
{
    QPointer<Publication> self(this);
    store::DocumentStore &store = *m_services.store;
    const store::DocumentRef player = playerDocument();
    // One id for every attempt: an attempt whose answer was lost can be recognised by its record.
    const store::DocumentRef record = player.collection(player::record::collection).doc(store::DocumentStore::newDocumentId());
    bool mayHaveLanded = false;
    bool reported = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        std::optional<store::StoreError> failure;
        try {
            // The count belongs to its day: a draw on another day than the count's starts from that day's count.
            const QString today = time::dayId(m_services.clock->now());
            if (m_countDate && *m_countDate != today) {
                co_await loadCountFor(today);
                if (!self)
                    co_return;
            }
            QList<int> history = m_base.history.mid(1);
            history.append(n);
            const QDateTime now = m_services.clock->now();
            // Result record, result, history and day count land together or not at all, and only on the
            // copy of the player document that the history was taken from: a result published meanwhile
            // (by another device, or by our own earlier attempt) is never overwritten. The record comes
            // first: a store that applies writes one by one stops a repeated attempt before the rest.
            store::WriteBatch batch;
            batch.create(record, {{player::record::createdDate, now},
                                  {player::record::result, n},
                                  {player::record::history, player::integerListValue(history)}});
            batch.update(player, {{m_rules.resultField, n}, {m_rules.historyField, player::integerListValue(history)}}, m_base.revision);
            batch.update(dayDocument(today), {{player::day::count, m_playCount + 1}, {player::day::updatedOn, now}});
            const std::vector<store::Revision> revisions = co_await store.commit(std::move(batch));
            if (!self)
                co_return;
            m_base = {Base::State::Usable, history, revisions.at(1)};
            ++m_playCount;
            m_countDate = today;
            m_hooks.changed();
            co_return;
        } catch (const store::StoreError &error) {
            failure = error;
        }
        if (!self)
            co_return;
        const bool conflict = failure->conflict();
        // Our record under its random id, or the player document written since: an earlier attempt whose
        // answer was lost may have landed after all.
        bool landed = mayHaveLanded && failure->code() == store::StoreError::Code::AlreadyExists;
        if (!landed && mayHaveLanded && conflict) {
            try {
                landed = co_await store.exists(record);
            } catch (const store::StoreError &) {
                landed = false; // unknown counts as not landed: the next attempt finds out
            }
            if (!self)
                co_return;
        }
        if (landed) {
            // Its revision is unknown, so the next publication reads first.
            m_base.state = Base::State::Unknown;
            ++m_playCount;
            m_hooks.changed();
            co_return;
        }
        if (conflict) {
            qCDebug(lcEngine).noquote() << m_rules.name << "player document changed since it was read; drawing on a fresh copy";
            const bool read = co_await refreshBase();
            if (!self || !read)
                co_return;
            if (m_base.state != Base::State::Usable)
                co_return;
        } else {
            // One line per publication, however often it is retried.
            if (!reported)
                m_services.console->line(QStringLiteral("Error updating wheel number: ") + failure->message());
            else
                qCDebug(lcEngine).noquote() << m_rules.name << "publication retried in vain:" << failure->message();
            reported = true;
            if (!failure->outcomeUnknown())
                co_return;
            mayHaveLanded = true;
            co_await time::SleepFor{*m_services.scheduler, 2s};
            if (!self)
                co_return;
        }
        if (!mayRetry())
            co_return;
    }
}

QCoro::Task<void> Publication::mendHistory(QList<int> history, store::Revision revision)
{
    QPointer<Publication> self(this);
    try {
        store::WriteBatch batch;
        batch.update(playerDocument(), {{m_rules.historyField, player::integerListValue(history)}}, revision);
        const std::vector<store::Revision> revisions = co_await m_services.store->commit(std::move(batch));
        if (self)
            m_base = {Base::State::Usable, history, revisions.front()};
    } catch (const store::StoreError &error) {
        if (!self)
            co_return;
        if (error.code() == store::StoreError::Code::FailedPrecondition) {
            // Written meanwhile: what was there to mend is gone or newer.
            qCDebug(lcEngine).noquote() << m_rules.name << "history not mended: the player document changed since it was read";
            m_base.state = Base::State::Unknown;
        } else {
            m_services.console->line(error.message());
        }
    }
}

QCoro::Task<void> Publication::loadCountFor(QString date)
{
    QPointer<Publication> self(this);
    int count = 0;
    try {
        store::DocumentStore &store = *m_services.store;
        const store::DocumentRef day = dayDocument(date);
        if (co_await store.exists(day)) {
            const store::DocumentSnapshot snapshot = co_await store.get(day);
            count = player::integer(snapshot, player::day::count);
        }
    } catch (const std::exception &error) {
        qCWarning(lcEngine).noquote() << m_rules.name << "day count of" << date << "not read:" << error.what();
    }
    if (!self)
        co_return;
    m_playCount = count;
    m_countDate = date;
}

QCoro::Task<void> Publication::openDay()
{
    QPointer<Publication> self(this);
    try {
        store::DocumentStore &store = *m_services.store;
        const QString date = time::dayId(m_services.clock->now());
        const bool exists = co_await store.exists(dayDocument(date));
        if (!self)
            co_return;
        if (exists) {
            const QString again = time::dayId(m_services.clock->now());
            const store::DocumentSnapshot day = co_await store.get(dayDocument(again));
            if (!self)
                co_return;
            m_playCount = player::integer(day, player::day::count);
            m_countDate = again;
        } else {
            const QDateTime now = m_services.clock->now();
            // Created only if still missing, so that it never overwrites a count written meanwhile.
            store::WriteBatch batch;
            batch.create(dayDocument(date), {{player::day::count, 1}, {player::day::createdOn, now}, {player::day::updatedOn, now}});
            sys::detach(createQuietly(&store, std::move(batch)), m_rules.name + QStringLiteral(": creating the day document"));
            // A count from another day does not carry into this one.
            if (m_countDate && *m_countDate != date)
                m_playCount = 0;
            m_countDate = date;
        }
    } catch (const store::StoreError &error) {
        qCWarning(lcEngine).noquote() << m_rules.name << "day count not loaded:" << error.what();
    } catch (const player::FieldError &error) {
        qCWarning(lcEngine).noquote() << m_rules.name << "day count not loaded:" << error.what();
    }
}

} // namespace lakvora::engine
