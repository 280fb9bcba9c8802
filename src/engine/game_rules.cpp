/*
 * Holds the constant rule sets by which one round engine plays four games. The engine takes its
 * draw range, document fields, cues and animation inputs from them, and the optional members
 * switch whole steps off. The strings and lists are built during static initialisation, so
 * initialisers of globals in other source files must not read these objects.
 */
#include "game_rules.h"

namespace lakvora::engine {

// Draws 0 to 9. The wheel's second input stays empty because the pulse animation supplies it; both
// share one slot in the engine, so a name in each would let the later attachment replace the
// earlier.
const GameRules greenRules{
    .name = QStringLiteral("green"),
    .listedName = QStringLiteral("Green Mavelo"),
    .startCountdown = 5,
    .startHistory = {},
    .resultField = QStringLiteral("wheel_number"),
    .historyField = QStringLiteral("last_ten_data"),
    .historyLength = 10,
    .drawBound = 10,
    .drawOffset = 0,
    .repairs = true,
    .historyText = false,
    .drawTime = false,
    .wheel = WheelKind::WithPulse,
    .wheelAnimation = {.stateMachine = QStringLiteral("State Machine 1"), .resultInput = QStringLiteral("num"), .secondInput = {}},
    .pulseAnimation = AnimationRole{.stateMachine = QStringLiteral("slider"), .resultInput = {}, .secondInput = QStringLiteral("slide")},
    .timerCue = QStringLiteral("green_game/mp3/timer.mp3"),
    .wheelCue = QStringLiteral("green_game/mp3/wheel.mp3"),
    .winCue = QStringLiteral("green_game/mp3/wina.mp3"),
};

// Draws 0 to 9 like green, but the history is also kept as joined text and its last element is
// never mended. The trailing space in "Number " belongs to the input's name; without it the lookup
// would not match.
const GameRules goldenRules{
    .name = QStringLiteral("golden"),
    .listedName = QStringLiteral("Golden Tovrin"),
    .startCountdown = 5,
    .startHistory = {},
    .resultField = QStringLiteral("wheel_number"),
    .historyField = QStringLiteral("last_ten_data"),
    .historyLength = 10,
    .drawBound = 10,
    .drawOffset = 0,
    .repairs = false,
    .historyText = true,
    .drawTime = false,
    .wheel = WheelKind::WithPulse,
    .wheelAnimation = {.stateMachine = QStringLiteral("wheel"), .resultInput = QStringLiteral("wheeln"), .secondInput = {}},
    .pulseAnimation =
        AnimationRole{.stateMachine = QStringLiteral("State Machine 1"), .resultInput = {}, .secondInput = QStringLiteral("Number ")},
    .timerCue = QStringLiteral("golden_game/mp3/timer.mp3"),
    .wheelCue = QStringLiteral("golden_game/mp3/wheelStart.wav"),
    .winCue = QStringLiteral("golden_game/mp3/win.WAV"),
};

// Draws 0 to 37. Starting at 4, the first tick gives 3 and reads the result back at once, where
// the other games need two ticks. The angle is an input of the wheel's own state machine, so there
// is no pulse animation. Without a win cue no player is created for it and the step at 53 only
// restarts the clock.
const GameRules rouletteRules{
    .name = QStringLiteral("roulette"),
    .listedName = QStringLiteral("Roulette"),
    .startCountdown = 4,
    .startHistory = {},
    .resultField = QStringLiteral("wheel_roullet"),
    .historyField = QStringLiteral("last_five_data"),
    .historyLength = 5,
    .drawBound = 38,
    .drawOffset = 0,
    .repairs = true,
    .historyText = true,
    .drawTime = false,
    .wheel = WheelKind::WithAngle,
    .wheelAnimation = {.stateMachine = QStringLiteral("State Machine 1"),
                       .resultInput = QStringLiteral("number"),
                       .secondInput = QStringLiteral("angel")},
    .pulseAnimation = std::nullopt,
    .timerCue = QStringLiteral("green_game/mp3/timer.mp3"),
    .wheelCue = QStringLiteral("roullet/rive/rollet_audio.mp3"),
    .winCue = std::nullopt,
};

// The offset moves the draw from 0 to 11 up to 1 to 12. The start history is what the game holds
// until the first successful read replaces it, and the draw time is set 60 seconds ahead of the
// clock.
const GameRules soratRules{
    .name = QStringLiteral("Sorat"),
    .listedName = QStringLiteral("Sorat"),
    .startCountdown = 5,
    .startHistory = {8, 4, 5, 9, 4, 6, 7, 7, 9, 2},
    .resultField = QStringLiteral("wheel_number12"),
    .historyField = QStringLiteral("last_ten_data12"),
    .historyLength = 10,
    .drawBound = 12,
    .drawOffset = 1,
    .repairs = false,
    .historyText = false,
    .drawTime = true,
    .wheel = WheelKind::Plain,
    .wheelAnimation = {.stateMachine = QStringLiteral("State Machine 1"), .resultInput = QStringLiteral("Input"), .secondInput = {}},
    .pulseAnimation = std::nullopt,
    .timerCue = QStringLiteral("sorat_game/mp3/nomore.mp3"),
    .wheelCue = QStringLiteral("sorat_game/mp3/sorat.mp3"),
    .winCue = QStringLiteral("sorat_game/mp3/win.mp3"),
};

// Follows the order of allGames, giving Sorat, Green Mavelo, Golden Tovrin, Roulette; reordering
// that array changes this list too.
QStringList listedGameNames()
{
    QStringList names;
    for (const GameRules *game : allGames)
        names.append(game->listedName);
    return names;
}

} // namespace lakvora::engine
