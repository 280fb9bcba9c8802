#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>

namespace lakvora::store {

struct StoreSettings {
    enum class Kind { Firestore, Local };

    Kind kind = Kind::Local;
    // Cloud project id; with an emulator host the calls go there, in the clear, instead of the service.
    QString project;
    QString emulatorHost;
    // Google key file for the cloud service (never for an emulator); empty: the machine's account on
    // Google Cloud, else none, and then the project's security rules alone guard its documents.
    QString credentialsFile;
    // Where the cloud service answers and which certificates vouch for it; tests put a local fake here.
    QString serviceAddress = QStringLiteral("firestore.googleapis.com:443");
    QByteArray trustedRoots; // PEM; empty: the system's
    // Embedded store file; empty means store.sqlite3 under the application data folder.
    QString localPath;
    // Every cloud call ends after this, so a lost network cannot stall a round.
    std::chrono::milliseconds deadline{10000};

    static QString defaultLocalPath();
};

} // namespace lakvora::store
