#include "game_rules.h"

namespace lakvora::engine {

const GameRules greenRules{
    QStringLiteral("green"), 5, {}, QStringLiteral("wheel_number"), QStringLiteral("last_ten_data"), 10, 0,
    true, false, false, WheelKind::WithPulse,
    QStringLiteral("green_game/mp3/timer.mp3"), QStringLiteral("green_game/mp3/wheel.mp3"), QStringLiteral("green_game/mp3/wina.mp3")};

const GameRules goldenRules{
    QStringLiteral("golden"), 5, {}, QStringLiteral("wheel_number"), QStringLiteral("last_ten_data"), 10, 0,
    false, true, false, WheelKind::WithPulse,
    QStringLiteral("golden_game/mp3/timer.mp3"), QStringLiteral("golden_game/mp3/wheelStart.wav"), QStringLiteral("golden_game/mp3/win.WAV")};

const GameRules rouletteRules{
    QStringLiteral("roulette"), 4, {}, QStringLiteral("wheel_roullet"), QStringLiteral("last_five_data"), 38, 0,
    true, true, false, WheelKind::WithAngle,
    QStringLiteral("green_game/mp3/timer.mp3"), QStringLiteral("roullet/rive/rollet_audio.mp3"), std::nullopt};

const GameRules soratRules{
    QStringLiteral("Sorat"), 5, {8, 4, 5, 9, 4, 6, 7, 7, 9, 2}, QStringLiteral("wheel_number12"), QStringLiteral("last_ten_data12"), 12, 1,
    false, false, true, WheelKind::Plain,
    QStringLiteral("sorat_game/mp3/nomore.mp3"), QStringLiteral("sorat_game/mp3/sorat.mp3"), QStringLiteral("sorat_game/mp3/win.mp3")};

} // namespace lakvora::engine
