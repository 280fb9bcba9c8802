/*
 * Runs the Node side of the tests: one long-lived child for the emulator and one short-lived child
 * per client script. start() has to succeed before settings() and store() are of use, since it
 * takes the address they need from the child's first output line. Failures come back as text, not
 * as exceptions.
 */
#include "emulator.h"

#include "platform/store/firestore/firestore_backend.h"

#include <QProcessEnvironment>
#include <QUuid>

namespace lakvora::test {

namespace {

QProcessEnvironment nodeEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NODE_PATH"), QStringLiteral(LAKVORA_NODE_MODULES));
    return env;
}

} // namespace

Emulator::Emulator() = default;

store::StoreSettings Emulator::settings(const QString &project) const
{
    store::StoreSettings settings;
    settings.kind = store::StoreSettings::Kind::Firestore;
    settings.project = project;
    settings.emulatorHost = m_host;
    return settings;
}

std::unique_ptr<store::DocumentStore> Emulator::store(const QString &project) const
{
    return std::make_unique<store::DocumentStore>(std::make_unique<store::FirestoreBackend>(settings(project)));
}

Emulator::~Emulator()
{
    // Closing the input lets the script end by itself; kill is for one still running after 3 s.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString Emulator::start()
{
    m_process.setProcessEnvironment(nodeEnvironment());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(LAKVORA_NODE_EXECUTABLE), {QStringLiteral(LAKVORA_HARNESS_DIR "/emulator.cjs")});
    if (!m_process.waitForStarted(10000))
        return QStringLiteral("node did not start: ") + m_process.errorString();
    // Output can arrive in pieces, so this waits for a whole line; the 20 s limit applies to each
    // wait, not to the loop.
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(20000))
            return QStringLiteral("the emulator did not report its port");
    }
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    if (!line.startsWith(u"listening "))
        return QStringLiteral("unexpected emulator output: ") + line;
    // "listening " is 10 characters long, so "listening host:4000" leaves "host:4000".
    m_host = line.mid(10);
    return {};
}

QString Emulator::freshProjectId()
{
    // Id128 is 32 hex digits without braces or dashes; the first 12 give 48 random bits.
    return QStringLiteral("demo-lakvora-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

QByteArray runPeer(const QString &host, const QStringList &arguments, const QByteArray &input, QString *error)
{
    return runPeerScript(QStringLiteral(LAKVORA_HARNESS_DIR "/peer.cjs"), host, arguments, error, input);
}

QByteArray runPeerScript(const QString &script, const QString &host, const QStringList &arguments, QString *error, const QByteArray &input)
{
    QProcess peer;
    QProcessEnvironment env = nodeEnvironment();
    env.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), host);
    peer.setProcessEnvironment(env);
    peer.start(QStringLiteral(LAKVORA_NODE_EXECUTABLE), QStringList{script} + arguments);
    peer.write(input);
    // Closes once the buffered input is written; a script reading to the end of its input would
    // otherwise wait until the timeout.
    peer.closeWriteChannel();
    // `error` is written on failure alone, so callers pass an empty string and test it afterwards;
    // it must not be null.
    if (!peer.waitForFinished(300000) || peer.exitStatus() != QProcess::NormalExit || peer.exitCode() != 0) {
        *error = QStringLiteral("peer failed: ") + QString::fromUtf8(peer.readAllStandardError());
        peer.kill();
        return {};
    }
    return peer.readAllStandardOutput();
}

} // namespace lakvora::test
