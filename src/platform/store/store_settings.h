#pragma once

#include <QString>

#include <chrono>

namespace lakvora::store {

struct StoreSettings {
    enum class Kind { Firestore, Local };

    Kind kind = Kind::Local;
    // Cloud project id; with an emulator host the calls go there, in the clear, instead of the service.
    QString project;
    QString emulatorHost;
    // Embedded store file; empty means store.sqlite3 under the application data folder.
    QString localPath;
    // Every cloud call ends after this, so a lost network cannot stall a round.
    std::chrono::milliseconds deadline{10000};

    static QString defaultLocalPath();
};

} // namespace lakvora::store
