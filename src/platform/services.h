#pragma once

#include "platform/audio/cue_player.h"
#include "platform/prefs/preferences.h"
#include "platform/store/document_store.h"
#include "platform/system/console.h"
#include "platform/time/random.h"
#include "platform/time/scheduler.h"

#include <functional>

namespace lakvora {

// The outside components that the engine and the session reach, chosen once at start-up: the real ones in
// the application, doubles in tests. Nothing here is owned.
struct Services {
    store::DocumentStore *store = nullptr;
    time::Scheduler *scheduler = nullptr;
    time::Clock *clock = nullptr;
    prefs::Preferences *preferences = nullptr;
    audio::CuePlayers *cues = nullptr;
    sys::Console *console = nullptr;
    sys::ProcessExit *exit = nullptr;
    // A new generator for each owner: seeded by the platform, or fixed in tests.
    std::function<time::Random()> random = [] { return time::Random(); };
    // Opens the exit confirmation over the screen of the given game state object.
    std::function<void(QObject *game)> openExitDialog = nullptr;
};

} // namespace lakvora
