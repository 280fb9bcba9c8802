#pragma once

#include "platform/store/document_store.h"
#include "platform/store/store_settings.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace lakvora::test {

// The local Firestore emulator in a child process on 127.0.0.1, stopped with this object (and by itself
// when this process dies, since its standard input closes).
class Emulator {
public:
    Emulator();
    ~Emulator();

    // Empty on success, else what went wrong.
    QString start();
    QString host() const { return m_host; }
    // The emulator's process, to stop and resume it as a hung service.
    qint64 pid() const { return m_process.processId(); }
    // Tests isolate their data by project, as the emulator cannot be reset.
    static QString freshProjectId();
    // Store settings, and a store, for one project on this emulator.
    store::StoreSettings settings(const QString &project) const;
    std::unique_ptr<store::DocumentStore> store(const QString &project) const;

private:
    QProcess m_process;
    QString m_host;
};

// Runs the official Node client (tests/harness/peer.cjs) against an emulator; stdout, or empty with the
// reason in `error`.
QByteArray runPeer(const QString &host, const QStringList &arguments, const QByteArray &input, QString *error);
// The same for another Node script of the official client (benchmarks).
QByteArray runPeerScript(const QString &script, const QString &host, const QStringList &arguments, QString *error,
                         const QByteArray &input = {});

} // namespace lakvora::test
