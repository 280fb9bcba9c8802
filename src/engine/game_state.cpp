#include "game_state.h"

#include "auth/string.h"
#include "platform/time/formats.h"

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
        throw FieldError(QStringLiteral("Field \"%1\" is missing in %2").arg(name, doc.ref().path()));
    return *value;
}

FieldError wrongType(const store::DocumentSnapshot &doc, const QString &name, const char *expected, const store::Value &value)
{
    return FieldError(QStringLiteral("Field \"%1\" in %2 is not %3: %4")
                          .arg(name, doc.ref().path(), QLatin1String(expected), value.debugText()));
}

int integerField(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<qint64> integer = value.toInteger();
    if (!integer || *integer < std::numeric_limits<int>::min() || *integer > std::numeric_limits<int>::max())
        throw wrongType(doc, name, "an integer", value);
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
            throw wrongType(doc, name, "a list of integers", value);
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
QCoro::Task<void> quietly(QCoro::Task<void> task)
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
    QMetaObject::invokeMethod(this, [this] {
        m_changePending = false;
        emit changed();
    }, Qt::QueuedConnection);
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
            if (cues.win) {
                co_await cues.win->play(*m_rules.winCue);
                if (!self)
                    co_return;
                afterWinCue();
            }
            break;
        default:
            break;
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
    case WheelKind::Plain:
        break;
    }
    return true;
}

QCoro::Task<void> GameState::setNumber()
{
    QPointer<GameState> self(this);
    if (m_recentResults.isEmpty())
        co_return;
    QList<int> history = m_recentResults.mid(1);
    int n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    while (n == m_previousDraw)
        n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    history.append(n);
    m_previousDraw = n;

    try {
        // The count belongs to its day: a draw on another day than the count's starts from that day's count.
        const QString today = time::dayId(m_services.clock->now());
        if (m_countDate && *m_countDate != today) {
            co_await loadCountFor(today);
            if (!self)
                co_return;
        }
        ++m_playCount;
        m_countDate = today;

        // The writes' fields are built before each co_await: GCC 12 cannot keep string literals of a braced
        // list alive across a suspension.
        store::DocumentStore &store = *m_services.store;
        const store::DocumentRef player = playerDocument();
        store::Fields result{{m_rules.resultField, n}, {m_rules.historyField, integerList(history)}};
        co_await store.update(player, std::move(result));
        if (!self)
            co_return;
        store::Fields count{{QStringLiteral("timeCount"), m_playCount}, {QStringLiteral("updatedOn"), m_services.clock->now()}};
        co_await store.update(dayDocument(today), std::move(count));
        if (!self)
            co_return;
        store::Fields record{{QStringLiteral("createdDate"), m_services.clock->now()},
                             {QStringLiteral("winNumber"), n},
                             {QStringLiteral("lasttendata"), integerList(history)}};
        co_await store.add(player.collection(QStringLiteral("wheelNumber")), std::move(record));
        if (!self)
            co_return;
    } catch (const store::StoreError &error) {
        if (!self)
            co_return;
        m_services.console->line(QStringLiteral("Error updating wheel number: ") + error.message());
    }
    requestChange();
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
    try {
        store::DocumentStore &store = *m_services.store;
        const store::DocumentSnapshot doc = co_await store.get(playerDocument());
        if (!self)
            co_return;
        m_wheelResult = integerField(doc, m_rules.resultField);
        qCDebug(lcEngine).noquote() << m_rules.name << "read back:" << m_wheelResult;
        m_readBackThisCycle = true;
        if (m_rules.repairs) {
            QList<int> history = integerListField(doc, m_rules.historyField);
            if (repaired(history, m_wheelResult)) {
                store::Fields mended{{m_rules.historyField, integerList(history)}};
                co_await store.update(playerDocument(), std::move(mended));
                if (!self)
                    co_return;
            }
        }
        m_soundStartSecond = integerField(doc, QStringLiteral("soundStart"));
        integerField(doc, QStringLiteral("soundEnd"));
        requestChange();
    } catch (const store::StoreError &error) {
        if (self)
            m_services.console->line(error.message());
    } catch (const FieldError &error) {
        m_services.console->line(error.message());
    }
}

QCoro::Task<void> GameState::getLastNumbers(bool repair)
{
    QPointer<GameState> self(this);
    store::DocumentSnapshot doc;
    try {
        doc = co_await m_services.store->get(playerDocument());
    } catch (const store::StoreError &error) {
        if (self)
            m_services.console->line(error.message());
        co_return;
    }
    if (!self)
        co_return;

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
            store::Fields mended{{m_rules.historyField, integerList(history)}};
            co_await m_services.store->update(playerDocument(), std::move(mended));
            if (!self)
                co_return;
        }
        complete = true;
    } catch (const store::StoreError &error) {
        if (!self)
            co_return;
        m_services.console->line(error.message());
    } catch (const FieldError &error) {
        m_services.console->line(error.message());
    }

    // The account switch is read from every fetched copy, so that a malformed unrelated field cannot keep a
    // switched-off account playing.
    try {
        m_accountActive = booleanField(doc, QStringLiteral("status"));
    } catch (const FieldError &error) {
        if (complete)
            m_services.console->line(error.message());
        co_return;
    }
    if (!m_accountActive) {
        cancelRoundTimer();
        m_services.exit->exit(0);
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
            // Not awaited: a failed creation is made good by the next draw's update.
            store::Fields created{{QStringLiteral("timeCount"), 1}, {QStringLiteral("createdOn"), now},
                                  {QStringLiteral("updatedOn"), now}};
            quietly(store.set(dayDocument(date), std::move(created)));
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
