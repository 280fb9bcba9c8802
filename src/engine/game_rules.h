#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace lakvora::engine {

// How the wheel's inputs are turned at countdown 0.
enum class WheelKind {
    WithPulse, // green, golden: the result, and a second input set to 2 and one second later to 1
    WithAngle, // roulette: the result and a random angle
    Plain,     // Sorat: the result alone, nothing signalled
};

// An animation of the game's screen that the engine moves: the state machine to attach and the number
// inputs it sets (empty: none). The names are the animation files' own, spelling and spaces included.
struct AnimationRole {
    QString stateMachine;
    QString resultInput; // turned to the result
    QString secondInput; // the pulse (green slider, golden centre) or the angle (roulette)
};

// Everything in which the four games differ, apart from their few extra values.
struct GameRules {
    QString name;
    QString listedName; // as "gameNames" lists the game
    int startCountdown;
    QList<int> startHistory;
    QString resultField;
    QString historyField;
    int historyLength; // as an operator sets it up; publications keep the stored length
    int drawBound;     // uniform below this ...
    int drawOffset;    // ... plus this
    bool repairs;      // green, roulette: keep the history's last element equal to the result
    bool historyText;
    bool drawTime;
    WheelKind wheel;
    AnimationRole wheelAnimation;
    std::optional<AnimationRole> pulseAnimation;
    QString timerCue;
    QString wheelCue;
    std::optional<QString> winCue;
};

extern const GameRules greenRules;
extern const GameRules goldenRules;
extern const GameRules rouletteRules;
extern const GameRules soratRules;
// In the order of the game selection's places.
inline constexpr std::array<const GameRules *, 4> allGames{&soratRules, &greenRules, &goldenRules, &rouletteRules};
// Their names as "gameNames" lists them, in that order.
QStringList listedGameNames();

} // namespace lakvora::engine
