// Store benchmark against one local emulator: sequential gets and single-write commits through our store
// API, through a bare gRPC stub making the same requests on its calling thread (the floor), and through the
// official Node client. The stub runs in a process of its own, this program started again with --stub, so
// that no thread of our backend shares gRPC's poller with it. Our client and the stub take turns operation
// by operation for the times, so that both meet the same emulator and the same machine load; each then
// runs a batch alone for its CPU, as the Node client, in its own process, does between them. Then the
// embedded store alone.
//   bench_store [BATCH] [ROUNDS]   (default 100 operations a batch, 5 rounds of each kind and client)
#include "engine/player_document.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore/conversion.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/local_backend.h"
#include "support/emulator.h"
#include "support/task.h"

#include "google/firestore/v1/firestore.grpc.pb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <ctime>

using namespace lakvora;
using namespace lakvora::store;
namespace fs = google::firestore::v1;

namespace {

// A client's operation times, taken in turns with the other client, and the CPU its batches cost alone.
struct Sample {
    std::vector<double> times; // microseconds
    double cpuUs = 0;          // over cpuOps operations run alone
    int cpuOps = 0;
    double median() const
    {
        std::vector<double> sorted = times;
        std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double cpuPerOp() const { return cpuUs / double(cpuOps); }
};

double cpuNowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

// One operation of a client: awaited on the Qt thread, as the program awaits its store. It gives its own
// time in microseconds, so that a client in another process is timed without the pipe to it.
using Operation = std::function<QCoro::Task<double>(int)>;

QCoro::Task<double> timeOne(std::function<QCoro::Task<void>(int)> op, int i)
{
    QElapsedTimer one;
    one.start();
    co_await op(i);
    co_return one.nsecsElapsed() / 1e3;
}

Operation timed(std::function<QCoro::Task<void>(int)> op)
{
    return [op = std::move(op)](int i) { return timeOne(op, i); };
}

// The clients take turns operation by operation, in an order that turns from one operation to the next,
// so that a slow spell of the emulator falls on all of them alike.
void measureInTurns(std::vector<Sample *> samples, int count, const std::vector<Operation> &ops)
{
    // A named local, which outlives its coroutine.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    auto all = [&]() -> QCoro::Task<void> {
        const size_t n = ops.size();
        for (int i = 0; i < count; ++i) {
            for (size_t turn = 0; turn < n; ++turn) {
                const size_t client = (turn + size_t(i)) % n;
                samples[client]->times.push_back(co_await ops[client](i));
            }
        }
    };
    test::await(all(), std::chrono::minutes(10));
}

// The process's CPU time over a batch of one client alone: what a client's own threads cost, without the
// work that another client's calls leave to gRPC's threads.
void measureCpu(Sample &sample, int count, const Operation &op)
{
    // A named local, which outlives its coroutine.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    auto all = [&]() -> QCoro::Task<void> {
        for (int i = 0; i < count; ++i)
            co_await op(i);
    };
    const double cpu0 = cpuNowUs();
    test::await(all(), std::chrono::minutes(10));
    sample.cpuUs += cpuNowUs() - cpu0;
    sample.cpuOps += count;
}

// The same requests as our backend, on the same document, with its headers, made by a blocking stub on
// the calling thread. A document of its own would be smaller than a player's and cheaper for the emulator
// to serve.
class RawStub {
public:
    RawStub(const QString &host, const QString &project, const QString &path)
        : m_database("projects/" + project.toStdString() + "/databases/(default)")
        , m_stub(fs::Firestore::NewStub(grpc::CreateChannel(host.toStdString(), grpc::InsecureChannelCredentials())))
        , m_name(m_database + "/documents/" + path.toStdString())
    {
    }
    void get()
    {
        grpc::ClientContext context;
        prepare(context);
        fs::BatchGetDocumentsRequest request;
        request.set_database(m_database);
        request.add_documents(m_name);
        auto reader = m_stub->BatchGetDocuments(&context, request);
        fs::BatchGetDocumentsResponse response;
        while (reader->Read(&response)) {}
        if (!reader->Finish().ok())
            qFatal("raw get failed");
    }
    void commit(int value)
    {
        grpc::ClientContext context;
        prepare(context);
        fs::CommitRequest request;
        request.set_database(m_database);
        fs::Write *write = request.add_writes();
        write->mutable_update()->set_name(m_name);
        firestore::toProto({{QStringLiteral("wheel_number"), value}}, write->mutable_update()->mutable_fields());
        write->mutable_update_mask()->add_field_paths("wheel_number");
        fs::CommitResponse response;
        if (!m_stub->Commit(&context, request, &response).ok())
            qFatal("raw commit failed");
    }

private:
    void prepare(grpc::ClientContext &context)
    {
        context.AddMetadata("google-cloud-resource-prefix", m_database);
        context.AddMetadata("x-goog-request-params", "database=" + m_database);
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(10));
    }
    std::string m_database;
    std::unique_ptr<fs::Firestore::Stub> m_stub;
    std::string m_name;
};

// Serves the stub's side of a ChildClient on standard input and output.
int serveStub(const QString &host, const QString &project, const QString &path)
{
    RawStub raw(host, project, path);
    raw.get();
    QTextStream in(stdin), out(stdout);
    out << "ready" << Qt::endl;
    int written = 0;
    for (QString line = in.readLine(); !line.isNull() && line != QLatin1String("quit"); line = in.readLine()) {
        const QStringList words = line.split(QLatin1Char(' '));
        const bool get = words.value(0) == QLatin1String("get");
        QJsonArray times;
        const double cpu0 = cpuNowUs();
        for (int i = 0, count = words.value(1).toInt(); i < count; ++i) {
            QElapsedTimer one;
            one.start();
            get ? raw.get() : raw.commit(++written % 10);
            times.append(one.nsecsElapsed() / 1e3);
        }
        const QJsonObject answer{{QStringLiteral("times"), times}, {QStringLiteral("cpuUs"), cpuNowUs() - cpu0}};
        out << QJsonDocument(answer).toJson(QJsonDocument::Compact) << Qt::endl;
    }
    return 0;
}

// A client in its own process (the Node client, the bare stub), driven a batch at a time: "get N" or
// "commit N" on a line, answered by a line {"times": [microseconds...], "cpuUs": its CPU over the batch}.
class ChildClient {
public:
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        return m_process.waitForStarted() && line(60000) == "ready";
    }
    // Adds the batch's CPU, and its times unless they are taken operation by operation.
    void batch(Sample &sample, const char *kind, int count, bool keepTimes = true)
    {
        const QJsonObject answer = ask(kind, count);
        if (keepTimes) {
            for (const QJsonValue t : answer.value(QStringLiteral("times")).toArray())
                sample.times.push_back(t.toDouble());
        }
        sample.cpuUs += answer.value(QStringLiteral("cpuUs")).toDouble();
        sample.cpuOps += count;
    }
    // One operation, timed by the child.
    double one(const char *kind) { return ask(kind, 1).value(QStringLiteral("times")).toArray().at(0).toDouble(); }
    ~ChildClient()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QJsonObject ask(const char *kind, int count)
    {
        m_process.write(QByteArray(kind) + ' ' + QByteArray::number(count) + '\n');
        return QJsonDocument::fromJson(line(120000)).object();
    }
    QByteArray line(int limitMs)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(limitMs))
                qFatal("a client process did not answer");
        }
        return m_process.readLine().trimmed();
    }
    QProcess m_process;
};

QString row(const QString &name, const Sample &s)
{
    return QStringLiteral("%1 median %2 ms   client CPU %3 ms/op")
        .arg(name, -34)
        .arg(s.median() / 1000, 6, 'f', 3)
        .arg(s.cpuPerOp() / 1000, 6, 'f', 3);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 5 && QLatin1String(argv[1]) == QLatin1String("--stub"))
        return serveStub(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    const int batch = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5;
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
    const DocumentRef doc = playerCollection().doc(QStringLiteral("bench-cpp"));
    test::await(cloud.set(
        doc, {{QStringLiteral("wheel_number"), 1}, {QStringLiteral("last_ten_data"), integerArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 0})}}));
    test::await(cloud.get(doc));
    ChildClient stub;
    if (!stub.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stub"), emulator.host(), settings.project, doc.path()},
                    QProcessEnvironment::systemEnvironment())) {
        QTextStream(stderr) << "the bare stub did not start\n";
        return 1;
    }
    ChildClient node;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), emulator.host());
    environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(LAKVORA_NODE_MODULES));
    if (!node.start(QStringLiteral(LAKVORA_NODE_EXECUTABLE), {QStringLiteral(LAKVORA_BENCH_DIR "/node_bench.cjs"), settings.project},
                    environment)) {
        QTextStream(stderr) << "the Node client did not start\n";
        return 1;
    }

    // Each round runs a batch of each client, in an order that turns from round to round.
    Sample ours[2], floor[2], official[2];
    int written = 0;
    // The operations are named locals that outlive every coroutine they start.
    // NOLINTBEGIN(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    const Operation oursGet = timed([&](int) -> QCoro::Task<void> { co_await cloud.get(doc); });
    const Operation oursCommit = timed([&](int) -> QCoro::Task<void> {
        store::Fields change{{QStringLiteral("wheel_number"), ++written % 10}};
        co_await cloud.update(doc, std::move(change));
    });
    const Operation stubGet = [&](int) -> QCoro::Task<double> { co_return stub.one("get"); };
    const Operation stubCommit = [&](int) -> QCoro::Task<double> { co_return stub.one("commit"); };
    // NOLINTEND(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            // The Node client, in a process of its own, takes its batch before or after ours in turn.
            if (round % 2)
                node.batch(official[kind], kind == 0 ? "get" : "commit", batch);
            std::vector<Sample *> samples{&ours[kind], &floor[kind]};
            std::vector<Operation> ops{kind == 0 ? oursGet : oursCommit, kind == 0 ? stubGet : stubCommit};
            measureInTurns(samples, batch, ops);
            measureCpu(ours[kind], batch, ops[0]);
            stub.batch(floor[kind], kind == 0 ? "get" : "commit", batch, false);
            if (!(round % 2))
                node.batch(official[kind], kind == 0 ? "get" : "commit", batch);
        }
    }

    QTemporaryDir dir;
    DocumentStore embedded(LocalBackend::open(dir.filePath(QStringLiteral("bench.sqlite3"))));
    test::await(embedded.set(doc, {{QStringLiteral("wheel_number"), 1}}));
    Sample local[2];
    // NOLINTBEGIN(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    const Operation localGet = timed([&](int) -> QCoro::Task<void> { co_await embedded.get(doc); });
    const Operation localCommit = timed([&](int i) -> QCoro::Task<void> {
        store::Fields change{{QStringLiteral("wheel_number"), i % 10}};
        co_await embedded.update(doc, std::move(change));
    });
    // NOLINTEND(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    measureInTurns({&local[0]}, batch * rounds, {localGet});
    measureInTurns({&local[1]}, batch * rounds, {localCommit});
    measureCpu(local[0], batch * rounds, localGet);
    measureCpu(local[1], batch * rounds, localCommit);

    out << rounds << " rounds of " << batch << " sequential operations of each kind and client, interleaved\n";
    const char *kinds[] = {"get", "commit"};
    for (int kind = 0; kind < 2; ++kind) {
        const QString k = QLatin1String(kinds[kind]);
        out << row(k + QStringLiteral(", ours"), ours[kind]) << '\n'
            << row(k + QStringLiteral(", bare gRPC stub"), floor[kind]) << '\n'
            << row(k + QStringLiteral(", official Node client"), official[kind]) << '\n'

            << QStringLiteral("  %1: ours %2x the bare stub (goal at most 1.15x), %3x the Node client's speed, client CPU %4x below Node's "
                              "(goal at least 8x)\n")
                   .arg(k)
                   .arg(ours[kind].median() / floor[kind].median(), 0, 'f', 2)
                   .arg(official[kind].median() / ours[kind].median(), 0, 'f', 2)
                   .arg(official[kind].cpuPerOp() / ours[kind].cpuPerOp(), 0, 'f', 1);
    }
    out << row(QStringLiteral("get, embedded store"), local[0]) << '\n' << row(QStringLiteral("commit, embedded store"), local[1]) << '\n';
    return 0;
}
