#include "game_state.h"

#include "engine/player_document.h"
#include "platform/animation/animation_view.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"
#include "platform/time/formats.h"
#include "platform/time/turn_end.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcEngine, "lakvora.engine")

namespace lakvora::engine {

namespace {

using namespace std::chrono_literals;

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

} // namespace

GameState::GameState(const GameRules &rules, Services services, QObject *parent)
    : QObject(parent)
    , m_rules(rules)
    , m_services(std::move(services))
    , m_random(m_services.random())
    , m_countdown(rules.startCountdown)
    , m_recentResults(rules.startHistory)
    , m_publication(rules, m_services,
                    {.problem = [this](const QString &line) { nameProblem(line); },
                     .gone = [this](const QString &why) { endGame(why); },
                     .changed = [this] { requestChange(); }})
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
    time::noticeAtTurnEnd(this, [this] {
        m_changePending = false;
        emit changed();
    });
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
    m_roundTimer =
        m_services.scheduler->periodic(1s, [this] { sys::detach(tick(), m_rules.name + QStringLiteral(": a second of the round clock")); });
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
            sys::detach(getFirebaseTime(), m_rules.name + QStringLiteral(": the read-back at 3"));
            break;
        case 51:
            sys::detach(setNumber(), m_rules.name + QStringLiteral(": the draw at 51"));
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
            sys::detach(getLastNumbers(), m_rules.name + QStringLiteral(": the read at 54"));
        if (countdown == m_soundStartSecond + 1) {
            co_await cues.timer->play(m_rules.timerCue);
            if (!self)
                co_return;
        }
        updateFlags(countdown);
    } catch (const audio::CueError &error) {
        // A cue that cannot play ends this tick only; the sound layer has named the problem once already,
        // where this would repeat it every round.
        qCDebug(lcEngine).noquote() << m_rules.name << error.message();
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
    const bool ready = co_await m_publication.ready();
    if (!self || !ready)
        co_return;
    int n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    while (n == m_previousDraw)
        n = m_random.below(m_rules.drawBound) + m_rules.drawOffset;
    m_previousDraw = n;
    // Retried within the round only, while a read-back can still show it. A named local: GCC 12 mishandles
    // a lambda built inside a co_await expression.
    std::function<bool()> mayRetry = [this, round] { return round == m_round && running() && m_countdown > 3; };
    co_await m_publication.publish(n, std::move(mayRetry));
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

QCoro::Task<void> GameState::getFirebaseTime()
{
    QPointer<GameState> self(this);
    const std::optional<store::DocumentSnapshot> found = co_await m_publication.readPlayer();
    if (!found)
        co_return;
    try {
        const store::DocumentSnapshot &doc = *found;
        m_publication.learnBase(doc);
        m_wheelResult = player::integer(doc, m_rules.resultField);
        qCDebug(lcEngine).noquote() << m_rules.name << "read back:" << m_wheelResult;
        m_readBackThisCycle = true;
        if (m_rules.repairs) {
            QList<int> history = player::integerList(doc, m_rules.historyField);
            if (repaired(history, m_wheelResult)) {
                co_await m_publication.mendHistory(history, doc.revision());
                if (!self)
                    co_return;
            }
        }
        m_soundStartSecond = player::integer(doc, player::field::soundStart);
        player::integer(doc, player::field::soundEnd);
        requestChange();
    } catch (const player::FieldError &error) {
        nameProblem(error.message());
    }
}

QCoro::Task<void> GameState::getLastNumbers(bool repair)
{
    QPointer<GameState> self(this);
    const std::optional<store::DocumentSnapshot> found = co_await m_publication.readPlayer();
    if (!found)
        co_return;
    const store::DocumentSnapshot &doc = *found;
    m_publication.learnBase(doc);

    bool complete = false;
    try {
        QList<int> history = player::integerList(doc, m_rules.historyField);
        qCDebug(lcEngine).noquote() << m_rules.name << "history read:" << joinedResults(history);
        m_recentResults = history;
        if (m_rules.historyText)
            m_recentResultsText = joinedResults(history);
        m_soundStartSecond = player::integer(doc, player::field::soundStart);
        // Only a result read back in this cycle may overwrite the newest stored one.
        if (m_rules.repairs && repair && m_readBackThisCycle && repaired(history, m_wheelResult)) {
            m_recentResults = history;
            co_await m_publication.mendHistory(history, doc.revision());
            if (!self)
                co_return;
        }
        complete = true;
    } catch (const player::FieldError &error) {
        nameProblem(error.message());
    }

    // The account switch is read from every fetched copy, so that a malformed unrelated field cannot keep a
    // switched-off account playing.
    try {
        m_accountActive = player::boolean(doc, player::field::status);
    } catch (const player::FieldError &error) {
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
    m_publication.setPlayer(m_userName);
    requestChange();
    // The first read comes before any read-back of this opening: it shows the history but repairs nothing.
    sys::detach(getLastNumbers(false), m_rules.name + QStringLiteral(": the first read"));
    sys::detach(storePlayedTimeToFirestore(), m_rules.name + QStringLiteral(": loading the day count"));
}

void GameState::exitDialog()
{
    if (m_services.openExitDialog)
        m_services.openExitDialog(this);
}

QCoro::Task<void> GameState::storePlayedTimeToFirestore()
{
    return m_publication.openDay();
}

} // namespace lakvora::engine
