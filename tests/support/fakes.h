#pragma once

#include "platform/services.h"
#include "platform/store/local/local_backend.h"

#include <QTemporaryDir>

#include <memory>

namespace lakvora::test {

// Every outside component as a test double: virtual time, in-memory preferences, recorded cues, console
// lines and exits, fixed random seeds, and an embedded store in a temporary folder.
struct Fakes {
    Fakes()
    {
        store = std::make_unique<store::DocumentStore>(store::LocalBackend::open(dir.filePath(QStringLiteral("store.sqlite3"))));
    }

    Services services()
    {
        Services s{store.get(), &scheduler, &scheduler, &preferences, &cues, &console, &exit};
        s.random = [this] { return time::Random(nextSeed++); };
        return s;
    }

    QTemporaryDir dir;
    std::unique_ptr<store::DocumentStore> store;
    time::ManualScheduler scheduler;
    prefs::MemoryPreferences preferences;
    audio::FakeCuePlayers cues;
    sys::RecordingConsole console;
    sys::RecordingExit exit;
    quint32 nextSeed = 1;
};

} // namespace lakvora::test
