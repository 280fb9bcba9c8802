#pragma once

#include "engine/game_rules.h"
#include "engine/publication.h"
#include "platform/animation/animation_handles.h"
#include "platform/services.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QQmlEngine>

#include <optional>

namespace lakvora::animation {
class Animation;
}
// The meta-object needs the whole type; the engine's users do not.
Q_MOC_INCLUDE("platform/animation/animation_view.h")

namespace lakvora::engine {

// One game's state and round clock; the four games are this class with their rules and a few extras.
// Every value a screen shows is a property with the one signal `changed`; requests to signal made in one
// turn of the event loop give one emission at its end, so observers read the values as they stand then.
class GameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each game's state object is a singleton of its own type")
    Q_PROPERTY(int countdown READ countdown NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QList<int> recentResults READ recentResults NOTIFY changed)
    Q_PROPERTY(int wheelResult READ wheelResult NOTIFY changed)
    Q_PROPERTY(int lastAnimated READ lastAnimated NOTIFY changed)
    Q_PROPERTY(int playCount READ playCount NOTIFY changed)
    Q_PROPERTY(int soundStartSecond READ soundStartSecond NOTIFY changed)
    Q_PROPERTY(bool accountActive READ accountActive NOTIFY changed)
    Q_PROPERTY(bool resultDrawn READ resultDrawn NOTIFY changed)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(lakvora::animation::StateMachineController *wheelController READ wheelController NOTIFY changed)
    Q_PROPERTY(lakvora::animation::NumberInput *wheelInput READ wheelInput NOTIFY changed)

public:
    // The animations of a screen that the engine moves.
    enum class Part {
        Wheel, // turned to the result
        Pulse, // green, golden: a second file pulsed as the wheel starts
    };
    Q_ENUM(Part)

    GameState(const GameRules &rules, Services services, QObject *parent = nullptr);
    ~GameState() override;

    const GameRules &rules() const { return m_rules; }

    int countdown() const { return m_countdown; }
    QString userName() const { return m_userName; }
    QList<int> recentResults() const { return m_recentResults; }
    int wheelResult() const { return m_wheelResult; }
    int lastAnimated() const { return m_lastAnimated; }
    int previousDraw() const { return m_previousDraw; }
    int playCount() const { return m_publication.playCount(); }
    int soundStartSecond() const { return m_soundStartSecond; }
    bool accountActive() const { return m_accountActive; }
    bool resultDrawn() const { return m_resultDrawn; }
    bool running() const { return m_roundTimer.has_value(); }

    // Attaches the state machine that the rules give for that part of the screen to a loaded animation, and
    // keeps its controller and the inputs the engine sets: null for a machine or an input the file lacks,
    // which the round then says when it needs them.
    Q_INVOKABLE void attachAnimation(lakvora::engine::GameState::Part part, lakvora::animation::Animation *animation);
    animation::StateMachineController *wheelController() const { return m_wheelController; }
    animation::StateMachineController *pulseController() const { return m_pulseController; }
    animation::NumberInput *wheelInput() const { return m_wheelInput; }
    // The second input: the green slider's, the golden centre's, the roulette angle.
    animation::NumberInput *secondInput() const { return m_secondInput; }
    // For tests that drive inputs of their own.
    void setWheelController(animation::StateMachineController *controller) { m_wheelController = controller; }
    void setWheelInput(animation::NumberInput *input) { m_wheelInput = input; }
    void setSecondInput(animation::NumberInput *input) { m_secondInput = input; }

    // Prepares the cue players and starts the one-second round clock (stopping a clock already running,
    // so that a game never runs two).
    Q_INVOKABLE void startTimer();
    // Stops the round clock, as leaving the game and a switched-off account do.
    Q_INVOKABLE void cancelRoundTimer();
    // Reads the signed-in user, then starts the first read of the results and the day count.
    Q_INVOKABLE void getDataFromSP();
    // Opens the exit confirmation (leave the game, or log out) over this game's screen.
    Q_INVOKABLE void exitDialog();

    // The clock's operations; each ends at its first failure and logs it, and never throws.
    QCoro::Task<void> setNumber();
    QCoro::Task<void> getFirebaseTime();
    // `repair`: whether the history may be mended against a result read back in this cycle.
    QCoro::Task<void> getLastNumbers(bool repair = true);
    QCoro::Task<void> storePlayedTimeToFirestore();
    // Sets the wheel's inputs to the read-back result; false when an input it needs is absent.
    bool startAnimation();

    // Stops every timer of the object; the root calls it at teardown.
    void dispose();

    // The game's reads and writes of the player document.
    Publication &publication() { return m_publication; }

signals:
    void changed();

protected:
    const Services &services() const { return m_services; }
    void requestChange();
    // Step 4 of the tick, with the countdown as it stands then.
    virtual void updateFlags(int) {}
    // After the win cue of a restart has started.
    virtual void afterWinCue() {}

    QString m_recentResultsText;
    QString m_drawTime;

private:
    struct Cues {
        std::shared_ptr<audio::CuePlayer> timer, wheel, win;
    };
    QCoro::Task<void> tick();
    bool setInput(animation::NumberInput *input, double value);
    void later(std::function<void()> action);
    void setDrawTime();
    store::DocumentRef playerDocument() const { return m_publication.playerDocument(); }
    // A line about malformed stored data, written once per round however often it is read.
    void nameProblem(const QString &line);
    // Ends the game as a switched-off account does, saying why.
    void endGame(const QString &why);

    const GameRules &m_rules;
    Services m_services;
    time::Random m_random;

    int m_countdown;
    QString m_userName;
    QList<int> m_recentResults;
    int m_wheelResult = 0;
    int m_lastAnimated = 0;
    int m_previousDraw = 0;
    int m_soundStartSecond = 0;
    bool m_accountActive = true;
    bool m_resultDrawn = false;
    // True once the result was read back at countdown 3 of this cycle: only such a value may repair.
    bool m_readBackThisCycle = false;
    // Counts the draws: a publication still retrying gives up once a newer draw exists.
    int m_round = 0;
    QSet<QString> m_namedThisRound;
    Publication m_publication;

    std::optional<time::Scheduler::TimerId> m_roundTimer;
    QList<time::Scheduler::TimerId> m_delayed;
    Cues m_cues;
    bool m_changePending = false;
    bool m_disposed = false;

    QPointer<animation::StateMachineController> m_wheelController;
    QPointer<animation::StateMachineController> m_pulseController;
    QPointer<animation::NumberInput> m_wheelInput;
    QPointer<animation::NumberInput> m_secondInput;
};

} // namespace lakvora::engine
