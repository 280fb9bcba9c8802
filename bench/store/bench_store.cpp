// Store benchmark: sequential gets and single-write commits through our store API against one local
// emulator, the official Node client against the same emulator, and the embedded store alone.
#include "auth/string.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/local_backend.h"
#include "support/emulator.h"
#include "support/task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>

using namespace lakvora;
using namespace lakvora::store;

namespace {

struct Figures {
    double medianUs = 0;
    double wallUs = 0;
    double cpuUsPerOp = 0;
};

double cpuNowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

template<typename Op>
Figures measure(int count, Op op)
{
    std::vector<double> times;
    times.reserve(count);
    const double cpu0 = cpuNowUs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        op(i);
        times.push_back(one.nsecsElapsed() / 1e3);
    }
    Figures f;
    f.wallUs = wall.nsecsElapsed() / 1e3;
    f.cpuUsPerOp = (cpuNowUs() - cpu0) / count;
    std::nth_element(times.begin(), times.begin() + count / 2, times.end());
    f.medianUs = times[count / 2];
    return f;
}

std::pair<Figures, Figures> runOurs(DocumentStore &store, int count)
{
    const DocumentRef doc = playerCollection().doc(QStringLiteral("bench-cpp"));
    test::await(store.set(doc, {{QStringLiteral("wheel_number"), 1}, {QStringLiteral("last_ten_data"), integerArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 0})}}));
    test::await(store.get(doc));
    const Figures get = measure(count, [&](int) { test::await(store.get(doc)); });
    const Figures commit = measure(count, [&](int i) { test::await(store.update(doc, {{QStringLiteral("wheel_number"), i % 10}})); });
    return {get, commit};
}

Figures fromJson(const QJsonObject &o)
{
    return {o.value(QStringLiteral("medianUs")).toDouble(), o.value(QStringLiteral("wallUs")).toDouble(),
            o.value(QStringLiteral("cpuUsPerOp")).toDouble()};
}

QString row(const QString &name, const Figures &f, int count)
{
    return QStringLiteral("%1 median %2 ms   %3 ops/s   client CPU %4 ms/op")
        .arg(name, -34)
        .arg(f.medianUs / 1000, 6, 'f', 3)
        .arg(count / (f.wallUs / 1e6), 8, 'f', 0)
        .arg(f.cpuUsPerOp / 1000, 6, 'f', 3);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 500;
    QTextStream out(stdout);

    test::Emulator emulator;
    if (const QString error = emulator.start(); !error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    StoreSettings settings;
    settings.kind = StoreSettings::Kind::Firestore;
    settings.project = test::Emulator::freshProjectId();
    settings.emulatorHost = emulator.host();
    DocumentStore cloud(std::make_unique<FirestoreBackend>(settings));
    const auto [ourGet, ourCommit] = runOurs(cloud, count);

    QString error;
    const QByteArray nodeJson = test::runPeerScript(QStringLiteral(LAKVORA_BENCH_DIR "/node_bench.cjs"), emulator.host(),
                                                    {settings.project, QString::number(count)}, &error);
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    const QJsonObject node = QJsonDocument::fromJson(nodeJson).object();
    const Figures nodeGet = fromJson(node.value(QStringLiteral("get")).toObject());
    const Figures nodeCommit = fromJson(node.value(QStringLiteral("commit")).toObject());

    QTemporaryDir dir;
    DocumentStore embedded(LocalBackend::open(dir.filePath(QStringLiteral("bench.sqlite3"))));
    const auto [localGet, localCommit] = runOurs(embedded, count);

    out << count << " sequential operations of each kind\n"
        << row(QStringLiteral("get, ours (emulator)"), ourGet, count) << '\n'
        << row(QStringLiteral("get, official Node client"), nodeGet, count) << '\n'
        << row(QStringLiteral("commit, ours (emulator)"), ourCommit, count) << '\n'
        << row(QStringLiteral("commit, official Node client"), nodeCommit, count) << '\n'
        << row(QStringLiteral("get, embedded store"), localGet, count) << '\n'
        << row(QStringLiteral("commit, embedded store"), localCommit, count) << '\n'
        << QStringLiteral("ratio Node/ours, median: get %1x (goal 4x), commit %2x (goal 2.5x)\n")
               .arg(nodeGet.medianUs / ourGet.medianUs, 0, 'f', 2)
               .arg(nodeCommit.medianUs / ourCommit.medianUs, 0, 'f', 2)
        << QStringLiteral("embedded commit median %1 ms (goal under 1 ms)\n").arg(localCommit.medianUs / 1000, 0, 'f', 3);
    return 0;
}
