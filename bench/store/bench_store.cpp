// Store benchmark against one local emulator: sequential gets and single-write commits through our store
// API, through a bare gRPC stub making the same requests on the calling thread (the floor), and through the
// official Node client. Our client and the stub take turns operation by operation for the times, so that
// both meet the same emulator and the same machine load; each then runs a batch alone for its CPU, as the
// Node client, in its own process, does between them. Then the embedded store alone.
//   bench_store [BATCH] [ROUNDS]   (default 100 operations a batch, 5 rounds of each kind and client)
#include "auth/string.h"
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
    double cpuUs = 0; // over cpuOps operations run alone
    int cpuOps = 0;
    double median() const
    {
        std::vector<double> sorted = times;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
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

// One operation of a client: awaited on the Qt thread, as the program awaits its store.
using Operation = std::function<QCoro::Task<void>(int)>;

// The clients take turns operation by operation, in an order that turns from one operation to the next,
// so that a slow spell of the emulator falls on all of them alike.
void measureInTurns(std::vector<Sample *> samples, int count, const std::vector<Operation> &ops)
{
    auto all = [&]() -> QCoro::Task<void> {
        const size_t n = ops.size();
        for (int i = 0; i < count; ++i) {
            for (size_t turn = 0; turn < n; ++turn) {
                const size_t client = (turn + size_t(i)) % n;
                QElapsedTimer one;
                one.start();
                co_await ops[client](i);
                samples[client]->times.push_back(one.nsecsElapsed() / 1e3);
            }
        }
    };
    test::await(all(), std::chrono::minutes(10));
}

// The process's CPU time over a batch of one client alone: what a client's own threads cost, without the
// work that another client's calls leave to gRPC's threads.
void measureCpu(Sample &sample, int count, const Operation &op)
{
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
// this thread. A document of its own would be smaller than a player's and cheaper for the emulator to serve.
class RawStub {
public:
    RawStub(const QString &host, const QString &project, const QString &path)
        : m_database("projects/" + project.toStdString() + "/databases/(default)"),
          m_stub(fs::Firestore::NewStub(grpc::CreateChannel(host.toStdString(), grpc::InsecureChannelCredentials()))),
          m_name(m_database + "/documents/" + path.toStdString())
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
        while (reader->Read(&response)) {
        }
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

// The Node client in its own process, driven a batch at a time.
class NodeClient {
public:
    bool start(const QString &host, const QString &project)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FIRESTORE_EMULATOR_HOST"), host);
        environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral(LAKVORA_NODE_MODULES));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(LAKVORA_NODE_EXECUTABLE), {QStringLiteral(LAKVORA_BENCH_DIR "/node_bench.cjs"), project});
        return m_process.waitForStarted() && line(60000) == "ready";
    }
    void batch(Sample &sample, const char *kind, int count)
    {
        m_process.write(QByteArray(kind) + ' ' + QByteArray::number(count) + '\n');
        const QJsonObject answer = QJsonDocument::fromJson(line(120000)).object();
        for (const QJsonValue &t : answer.value(QStringLiteral("times")).toArray())
            sample.times.push_back(t.toDouble());
        sample.cpuUs += answer.value(QStringLiteral("cpuUs")).toDouble();
        sample.cpuOps += count;
    }
    ~NodeClient()
    {
        m_process.write("quit\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QByteArray line(int limitMs)
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(limitMs))
                qFatal("the Node client did not answer");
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
    test::await(cloud.set(doc, {{QStringLiteral("wheel_number"), 1}, {QStringLiteral("last_ten_data"), integerArray({1, 2, 3, 4, 5, 6, 7, 8, 9, 0})}}));
    test::await(cloud.get(doc));
    RawStub raw(emulator.host(), settings.project, doc.path());
    raw.get();
    NodeClient node;
    if (!node.start(emulator.host(), settings.project)) {
        QTextStream(stderr) << "the Node client did not start\n";
        return 1;
    }

    // Each round runs a batch of each client, in an order that turns from round to round.
    Sample ours[2], floor[2], official[2];
    int written = 0;
    const Operation oursGet = [&](int) -> QCoro::Task<void> { co_await cloud.get(doc); };
    const Operation oursCommit = [&](int) -> QCoro::Task<void> {
        store::Fields change{{QStringLiteral("wheel_number"), ++written % 10}};
        co_await cloud.update(doc, std::move(change));
    };
    const Operation stubGet = [&](int) -> QCoro::Task<void> { raw.get(); co_return; };
    const Operation stubCommit = [&](int) -> QCoro::Task<void> { raw.commit(++written % 10); co_return; };
    for (int round = 0; round < rounds; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            // The Node client, in a process of its own, takes its batch before or after ours in turn.
            if (round % 2)
                node.batch(official[kind], kind == 0 ? "get" : "commit", batch);
            std::vector<Sample *> samples{&ours[kind], &floor[kind]};
            std::vector<Operation> ops{kind == 0 ? oursGet : oursCommit, kind == 0 ? stubGet : stubCommit};
            measureInTurns(samples, batch, ops);
            for (size_t client = 0; client < ops.size(); ++client)
                measureCpu(*samples[client], batch, ops[client]);
            if (!(round % 2))
                node.batch(official[kind], kind == 0 ? "get" : "commit", batch);
        }
    }

    QTemporaryDir dir;
    DocumentStore embedded(LocalBackend::open(dir.filePath(QStringLiteral("bench.sqlite3"))));
    test::await(embedded.set(doc, {{QStringLiteral("wheel_number"), 1}}));
    Sample local[2];
    const Operation localGet = [&](int) -> QCoro::Task<void> { co_await embedded.get(doc); };
    const Operation localCommit = [&](int i) -> QCoro::Task<void> {
        store::Fields change{{QStringLiteral("wheel_number"), i % 10}};
        co_await embedded.update(doc, std::move(change));
    };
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

            << QStringLiteral("  %1: ours %2x the bare stub (goal at most 1.15x), %3x the Node client's speed, client CPU %4x below Node's (goal at least 8x)\n")
                   .arg(k)
                   .arg(ours[kind].median() / floor[kind].median(), 0, 'f', 2)
                   .arg(official[kind].median() / ours[kind].median(), 0, 'f', 2)
                   .arg(official[kind].cpuPerOp() / ours[kind].cpuPerOp(), 0, 'f', 1);
    }
    out << row(QStringLiteral("get, embedded store"), local[0]) << '\n' << row(QStringLiteral("commit, embedded store"), local[1]) << '\n';
    return 0;
}
