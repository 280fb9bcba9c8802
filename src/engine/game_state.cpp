#include "game_state.h"

#include "auth/string.h"
#include "platform/animation/animation_view.h"
#include "platform/system/log_text.h"
#include "platform/time/formats.h"
#include "platform/time/turn_end.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEngine, "lakvora.engine")

namespace lakvora::engine {

namespace {

using namespace std::chrono_literals;

// A field of the player or day document that is missing or of another type.
class FieldError : public std::runtime_error {
public:
    explicit FieldError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

store::Value required(const store::DocumentSnapshot &doc, const QString &name)
{
    std::optional<store::Value> value = doc.field(name);
    if (!value)
        throw FieldError(QStringLiteral("Field \"%1\" is missing in %2").arg(name, sys::forLog(doc.ref().path())));
    return *value;
}

FieldError wrongType(const store::DocumentSnapshot &doc, const QString &name, const char *expected, const store::Value &value)
{
    return FieldError(QStringLiteral("Field \"%1\" in %2 is not %3: %4")
                          .arg(name, sys::forLog(doc.ref().path()), QLatin1String(expected), sys::forLog(value.debugText())));
}

// An integer where one belongs, but too large for any result.
FieldError outOfRange(const store::DocumentSnapshot &doc, const QString &name, qint64 integer)
{
    return FieldError(
        QStringLiteral("Field \"%1\" in %2 holds %3, which is out of range").arg(name, sys::forLog(doc.ref().path())).arg(integer));
}

int integerField(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<qint64> integer = value.toInteger();
    if (!integer)
        throw wrongType(doc, name, "an integer", value);
    if (*integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max())
        throw outOfRange(doc, name, *integer);
    return int(*integer);
}

bool booleanField(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<bool> flag = value.toBool();
    if (!flag)
        throw wrongType(doc, name, "a boolean", value);
    return *flag;
}

QList<int> integerListField(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<std::vector<qint64>> list = value.toIntegerList();
    if (!list)
        throw wrongType(doc, name, "a list of integers", value);
    QList<int> result;
    result.reserve(qsizetype(list->size()));
    for (qint64 element : *list) {
        if (element < std::numeric_limits<int>::min() || element > std::numeric_limits<int>::max())
            throw outOfRange(doc, name, element);
        result.append(int(element));
    }
    return result;
}

store::Value integerList(const QList<int> &list)
{
    return store::integerArray(std::vector<qint64>(list.begin(), list.end()));
}

QString joinedResults(const QList<int> &list)
{
    QStringList texts;
    for (int element : list)
        texts.append(QString::number(element));
    return texts.join(QStringLiteral("   "));
}

// The history with its last element set to `result`; false when it already ends with it (or is empty).
bool repaired(QList<int> &history, int result)
{
    if (history.isEmpty() || history.constLast() == result)
        return false;
    history.last() = result;
    return true;
}

// Runs a write nobody waits for; its failure has no one to tell.
template<typename T>
QCoro::Task<void> quietly(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCDebug(lcEngine) << "unawaited write failed:" << error.what();
    }
}

} // namespace

GameState::GameState(const GameRules &rules, Services services, QObject *parent)
    : QObject(parent)
    , m_rules(rules)
    , m_services(std::move(services))
    , m_random(m_services.random())
    , m_countdown(rules.startCountdown)
    , m_recentResults(rules.startHistory)
{
}

GameState::~GameState()
{
    dispose();
}

void GameState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    cancelRoundTimer();
    for (time::Scheduler::TimerId id : std::as_const(m_delayed))
        m_services.scheduler->cancel(id);
    m_delayed.clear();
}

void GameState::requestChange()
{
    if (m_changePending)
        return;
    m_changePending = true;
    time::atTurnEnd(this, [this] {
        m_changePending = false;
        emit changed();
    });
}

store::DocumentRef GameState::playerDocument() const
{
    return playerCollection().doc(m_userName);
}

store::DocumentRef GameState::dayDocument(const QString &date) const
{
    return playerDocument().collection(QStringLiteral("timePlayed")).doc(date);
}

void GameState::startTimer()
{
    if (m_disposed)
        return;
    cancelRoundTimer();
    // One player per cue for the object's life: a player destroyed while it sounds cuts its sound off (the
    // win cue of a restart, a wheel cue still turning), and new players every round would only add up.
    if (!m_cues.timer) {
        audio::CuePlayers &players = *m_services.cues;
        m_cues = {players.create(), players.create(), m_rules.winCue ? players.create() : nullptr};
    }
    m_roundTimer = m_services.scheduler->periodic(1s, [this] { tick(); });
}

void GameState::cancelRoundTimer()
{
    if (!m_roundTimer)
        return;
    m_services.scheduler->cancel(*m_roundTimer);
    m_roundTimer.reset();
    // What was read back belongs to the stopped clock's cycle; a new clock starts with none.
    m_readBackThisCycle = false;
}

QCoro::Task<void> GameState::tick()
{
    QPointer<GameState> self(this);
    // Held for the tick, whatever happens to the object meanwhile.
    const Cues cues = m_cues;
    try {
        m_countdown = m_countdown < 1 ? 60 : m_countdown - 1;
        requestChange();

        switch (m_countdown) {
        case 0:
            if (!startAnimation())
                co_return;
            co_await cues.wheel->play(m_rules.wheelCue);
            break;
        case 3:
            m_readBackThisCycle = false;
            getFirebaseTime();
            break;
        case 51:
            setNumber();
            m_resultDrawn = true;
            break;
        case 53:
            if (!m_resultDrawn)
                break;
            cancelRoundTimer();
            m_countdown = 60;
            m_resultDrawn = false;
            startTimer();
            if (cues.win && m_rules.winCue) {
                co_await cues.win->play(*m_rules.winCue);
                if (!self)
                    co_return;
                afterWinCue();
            }
            break;
        default: break;
        }
        if (!self)
            co_return;

        const int countdown = m_countdown;
        // Started before the timer cue, which may fail: the account check never depends on the sound card.
        if (countdown == 54)
            getLastNumbers();
        if (countdown == m_soundStartSecond + 1) {
            co_await cues.timer->play(m_rules.timerCue);
            if (!self)
                co_return;
        }
        updateFlags(countdown);
    } catch (const audio::CueError &error) {
        // A cue that cannot play ends this tick only.
        qCWarning(lcEngine).noquote() << m_rules.name << error.message();
    }
}

bool GameState::setInput(animation::NumberInput *input, double value)
{
    if (!input) {
        qCWarning(lcEngine).noquote() << m_rules.name << "wheel input is not available";
        return false;
    }
    input->setValue(value);
    return true;
}

void GameState::later(std::function<void()> action)
{
    // The id is only known after the call; the callback forgets it through a shared slot.
    auto id = std::make_shared<time::Scheduler::TimerId>(0);
    *id = m_services.scheduler->once(1s, [this, id, action = std::move(action)] {
        m_delayed.removeOne(*id);
        action();
    });
    m_delayed.append(*id);
}

void GameState::attachAnimation(Part part, animation::Animation *animation)
{
    const std::optional<AnimationRole> role = part == Part::Wheel ? std::optional(m_rules.wheelAnimation) : m_rules.pulseAnimation;
    if (!role || !animation) {
        qCWarning(lcEngine).noquote() << m_rules.name << "has no animation" << int(part) << "to attach";
        return;
    }
    animation::StateMachineController *controller = animation->createController(role->stateMachine);
    (part == Part::Wheel ? m_wheelController : m_pulseController) = controller;
    if (controller)
        animation->attach(controller);
    const auto input = [controller](const QString &name) { return controller ? controller->findInput(name) : nullptr; };
    if (!role->resultInput.isEmpty())
        m_wheelInput = input(role->resultInput);
    if (!role->secondInput.isEmpty())
        m_secondInput = input(role->secondInput);
    requestChange();
}

bool GameState::startAnimation()
{
    const int angle = m_rules.wheel == WheelKind::WithAngle ? m_random.below(360) : 0;
    const int n = m_wheelResult;
    const bool same = n == m_lastAnimated;
    m_lastAnimated = n;
    if (!setInput(m_wheelInput, same ? n + 1 : n))
        return false;
    if (same) {
        later([this] { setInput(m_wheelInput, m_wheelResult); });
    }

    switch (m_rules.wheel) {
    case WheelKind::WithPulse:
        if (!setInput(secondInput(), 2))
            return false;
        later([this] { setInput(secondInput(), 1); });
        requestChange();
        break;
    case WheelKind::WithAngle:
        if (!setInput(secondInput(), angle))
            return false;
        if (same)
            later([this, angle] { setInput(secondInput(), angle); });
        requestChange();
        break;
    case WheelKind::Plain: break;
    }
    return true;
}

QCoro::Task<void> GameState::setNumber()
{
    QPointer<GameState> self(this);
    const int round = ++m_round;
    m_namedThisRound.clear();
    if (m_base.state == Base::State::Unknown) {
        // No read has succeeded yet: a publication needs the stored history and its revision.
        const bool read = co_await refreshBase();
        if (!self || !read)
            co_return;
    }
    if (m_base.state == Base::State::Empty) {
        nameProblem(QStringLiteral("Error updating wheel number: field \"%1\" in %2 is an empty list, so no result can be published")
                        .arg(m_rules.historyField, sys::forLog(playerDocument().path())));
        co_return;
    }
    // A missing or mistyped history was named by the read that found it.
    if (m_base.state != Base::State::Usable)
        co_return;
    int n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    while (n == m_previousDraw)
        n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    m_previousDraw = n;
    co_await publish(n, round);
}

QCoro::Task<void> GameState::publish(int n, int round)
{
    QPointer<GameState> self(this);
    store::DocumentStore &store = *m_services.store;
    const store::DocumentRef player = playerDocument();
    // One id for every attempt: an attempt whose answer was lost can be recognised by its record.
    const store::DocumentRef record = player.collection(QStringLiteral("wheelNumber")).doc(store::DocumentStore::newDocumentId());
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
            batch.create(record, {{QStringLiteral("createdDate"), now},
                                  {QStringLiteral("winNumber"), n},
                                  {QStringLiteral("lasttendata"), integerList(history)}});
            batch.update(player, {{m_rules.resultField, n}, {m_rules.historyField, integerList(history)}}, m_base.revision);
            batch.update(dayDocument(today), {{QStringLiteral("timeCount"), m_playCount + 1}, {QStringLiteral("updatedOn"), now}});
            const std::vector<store::Revision> revisions = co_await store.commit(std::move(batch));
            if (!self)
                co_return;
            m_base = {Base::State::Usable, history, revisions.at(1)};
            ++m_playCount;
            m_countDate = today;
            requestChange();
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
            requestChange();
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
        // Retried within the round only, while a read-back can still show it.
        if (round != m_round || !running() || m_countdown <= 3)
            co_return;
    }
}

QCoro::Task<std::optional<store::DocumentSnapshot>> GameState::readPlayer()
{
    QPointer<GameState> self(this);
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
        endGame(QStringLiteral("%1 no longer exists: the game ends").arg(sys::forLog(playerDocument().path())));
    co_return doc;
}

QCoro::Task<bool> GameState::refreshBase()
{
    const std::optional<store::DocumentSnapshot> doc = co_await readPlayer();
    if (!doc)
        co_return false;
    if (const std::optional<QString> problem = learnBase(*doc))
        nameProblem(*problem);
    co_return true;
}

std::optional<QString> GameState::learnBase(const store::DocumentSnapshot &doc)
{
    try {
        const QList<int> history = integerListField(doc, m_rules.historyField);
        m_base = {history.isEmpty() ? Base::State::Empty : Base::State::Usable, history, doc.revision()};
        return std::nullopt;
    } catch (const FieldError &error) {
        m_base = {Base::State::Unusable, {}, doc.revision()};
        return error.message();
    }
}

QCoro::Task<void> GameState::mendHistory(QList<int> history, store::Revision revision)
{
    QPointer<GameState> self(this);
    try {
        store::WriteBatch batch;
        batch.update(playerDocument(), {{m_rules.historyField, integerList(history)}}, revision);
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

void GameState::nameProblem(const QString &line)
{
    // A document that stays malformed is read several times a round; the operator needs it once.
    if (m_namedThisRound.contains(line))
        return;
    m_namedThisRound.insert(line);
    m_services.console->line(line);
}

void GameState::endGame(const QString &why)
{
    m_services.console->line(why);
    cancelRoundTimer();
    m_services.exit->exit(0);
}

QCoro::Task<void> GameState::loadCountFor(QString date)
{
    int count = 0;
    try {
        store::DocumentStore &store = *m_services.store;
        const store::DocumentRef day = dayDocument(date);
        if (co_await store.exists(day)) {
            const store::DocumentSnapshot snapshot = co_await store.get(day);
            count = integerField(snapshot, QStringLiteral("timeCount"));
        }
    } catch (const std::exception &error) {
        qCWarning(lcEngine).noquote() << m_rules.name << "day count of" << date << "not read:" << error.what();
    }
    m_playCount = count;
    m_countDate = date;
}

QCoro::Task<void> GameState::getFirebaseTime()
{
    QPointer<GameState> self(this);
    const std::optional<store::DocumentSnapshot> found = co_await readPlayer();
    if (!found)
        co_return;
    try {
        const store::DocumentSnapshot &doc = *found;
        learnBase(doc);
        m_wheelResult = integerField(doc, m_rules.resultField);
        qCDebug(lcEngine).noquote() << m_rules.name << "read back:" << m_wheelResult;
        m_readBackThisCycle = true;
        if (m_rules.repairs) {
            QList<int> history = integerListField(doc, m_rules.historyField);
            if (repaired(history, m_wheelResult)) {
                co_await mendHistory(history, doc.revision());
                if (!self)
                    co_return;
            }
        }
        m_soundStartSecond = integerField(doc, QStringLiteral("soundStart"));
        integerField(doc, QStringLiteral("soundEnd"));
        requestChange();
    } catch (const FieldError &error) {
        nameProblem(error.message());
    }
}

QCoro::Task<void> GameState::getLastNumbers(bool repair)
{
    QPointer<GameState> self(this);
    const std::optional<store::DocumentSnapshot> found = co_await readPlayer();
    if (!found)
        co_return;
    const store::DocumentSnapshot &doc = *found;
    learnBase(doc);

    bool complete = false;
    try {
        QList<int> history = integerListField(doc, m_rules.historyField);
        qCDebug(lcEngine).noquote() << m_rules.name << "history read:" << joinedResults(history);
        m_recentResults = history;
        if (m_rules.historyText)
            m_recentResultsText = joinedResults(history);
        m_soundStartSecond = integerField(doc, QStringLiteral("soundStart"));
        // Only a result read back in this cycle may overwrite the newest stored one.
        if (m_rules.repairs && repair && m_readBackThisCycle && repaired(history, m_wheelResult)) {
            m_recentResults = history;
            co_await mendHistory(history, doc.revision());
            if (!self)
                co_return;
        }
        complete = true;
    } catch (const FieldError &error) {
        nameProblem(error.message());
    }

    // The account switch is read from every fetched copy, so that a malformed unrelated field cannot keep a
    // switched-off account playing.
    try {
        m_accountActive = booleanField(doc, QStringLiteral("status"));
    } catch (const FieldError &error) {
        if (complete)
            nameProblem(error.message());
        co_return;
    }
    if (!m_accountActive) {
        endGame(QStringLiteral("%1 is switched off (\"status\" is false): the game ends").arg(sys::forLog(playerDocument().path())));
        co_return;
    }
    if (!complete)
        co_return;
    if (m_rules.drawTime)
        setDrawTime();
    requestChange();
}

void GameState::setDrawTime()
{
    m_drawTime = time::clock12(m_services.clock->now().addSecs(60));
}

void GameState::getDataFromSP()
{
    if (m_rules.drawTime)
        setDrawTime();
    m_userName = m_services.preferences->read(prefs::usernameKey).value_or(QString());
    requestChange();
    // The first read comes before any read-back of this opening: it shows the history but repairs nothing.
    getLastNumbers(false);
    storePlayedTimeToFirestore();
}

void GameState::exitDialog()
{
    if (m_services.openExitDialog)
        m_services.openExitDialog(this);
}

QCoro::Task<void> GameState::storePlayedTimeToFirestore()
{
    QPointer<GameState> self(this);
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
            m_playCount = integerField(day, QStringLiteral("timeCount"));
            m_countDate = again;
        } else {
            const QDateTime now = m_services.clock->now();
            // Not awaited: a failed creation is made good by the next draw's update. Created only if still
            // missing, so that it never overwrites a count written meanwhile.
            store::WriteBatch batch;
            batch.create(dayDocument(date),
                         {{QStringLiteral("timeCount"), 1}, {QStringLiteral("createdOn"), now}, {QStringLiteral("updatedOn"), now}});
            quietly(store.commit(std::move(batch)));
            // A count from another day does not carry into this one.
            if (m_countDate && *m_countDate != date)
                m_playCount = 0;
            m_countDate = date;
        }
    } catch (const std::exception &error) {
        qCWarning(lcEngine).noquote() << m_rules.name << "day count not loaded:" << error.what();
    }
}

} // namespace lakvora::engine
