// The exact requests the Firestore backend sends, checked against an in-process fake service.
#include "auth/login_page.h"
#include "auth/session_rig.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore/credentials.h"
#include "platform/store/firestore/firestore_backend.h"
#include "support/google_key.h"
#include "support/task.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <thread>

using namespace lakvora::store;
using lakvora::test::await;
using lakvora::test::failure;
using lakvora::test::GoogleKey;
namespace fs = google::firestore::v1;
using namespace std::chrono_literals;

namespace {

const std::string database = "projects/demo-wire/databases/(default)";

struct Seen {
    std::multimap<std::string, std::string> metadata;
    std::chrono::milliseconds deadlineIn{0};
    fs::CommitRequest commit;
    fs::BatchGetDocumentsRequest get;
    fs::RunQueryRequest query;
    fs::ListenRequest listen;
};

class FakeFirestore final : public fs::Firestore::Service {
public:
    grpc::Status BatchGetDocuments(grpc::ServerContext *context, const fs::BatchGetDocumentsRequest *request,
                                   grpc::ServerWriter<fs::BatchGetDocumentsResponse> *writer) override
    {
        Seen seen = record(context);
        seen.get = *request;
        remember(std::move(seen));
        if (auto status = stall(context); !status.ok())
            return status;
        if (!answer.ok())
            return answer;
        for (const std::string &name : request->documents()) {
            fs::BatchGetDocumentsResponse response;
            auto it = documents.find(name);
            if (it == documents.end()) {
                response.set_missing(name);
            } else {
                *response.mutable_found() = it->second;
            }
            writer->Write(response);
        }
        return grpc::Status::OK;
    }

    grpc::Status Commit(grpc::ServerContext *context, const fs::CommitRequest *request, fs::CommitResponse *response) override
    {
        Seen seen = record(context);
        seen.commit = *request;
        remember(std::move(seen));
        if (auto status = stall(context); !status.ok())
            return status;
        if (onCommit) {
            if (grpc::Status status = onCommit(*request); !status.ok())
                return status;
        }
        // Each write stored a moment apart, as the service reports them.
        for (int i = 0; i < request->writes_size(); ++i) {
            auto *time = response->add_write_results()->mutable_update_time();
            time->set_seconds(1797000000 + i);
            time->set_nanos(123456000);
        }
        response->mutable_commit_time()->set_seconds(1797000000);
        return answer;
    }

    grpc::Status RunQuery(grpc::ServerContext *context, const fs::RunQueryRequest *request,
                          grpc::ServerWriter<fs::RunQueryResponse> *writer) override
    {
        Seen seen = record(context);
        seen.query = *request;
        remember(std::move(seen));
        for (const auto &[name, document] : documents) {
            fs::RunQueryResponse response;
            *response.mutable_document() = document;
            writer->Write(response);
        }
        return answer;
    }

    // Answers a stream's target at once, then tells of a changed document each time `pushes` grows, and
    // ends the stream as unavailable when `drop` is set.
    grpc::Status Listen(grpc::ServerContext *context, grpc::ServerReaderWriter<fs::ListenResponse, fs::ListenRequest> *stream) override
    {
        Seen seen = record(context);
        if (!stream->Read(&seen.listen))
            return grpc::Status::OK;
        remember(std::move(seen));
        ++listens;
        fs::ListenResponse current;
        current.mutable_target_change()->set_target_change_type(fs::TargetChange::CURRENT);
        current.mutable_target_change()->add_target_ids(1);
        stream->Write(current);
        int told = pushes;
        while (!context->IsCancelled()) {
            if (drop.exchange(false))
                return grpc::Status(grpc::StatusCode::UNAVAILABLE, "connection dropped");
            if (pushes > told) {
                ++told;
                fs::ListenResponse change;
                change.mutable_document_change()->mutable_document()->set_name(database + "/documents/allPlayer/ann");
                change.mutable_document_change()->add_target_ids(1);
                stream->Write(change);
            }
            std::this_thread::sleep_for(5ms);
        }
        return grpc::Status(grpc::StatusCode::CANCELLED, "client went away");
    }

    Seen last()
    {
        std::lock_guard lock(mutex);
        return calls.back();
    }
    // The calls made after the first `from` ones.
    std::vector<Seen> since(int from)
    {
        std::lock_guard lock(mutex);
        return std::vector<Seen>(calls.begin() + from, calls.end());
    }
    int count()
    {
        std::lock_guard lock(mutex);
        return int(calls.size());
    }

    std::map<std::string, fs::Document> documents;
    grpc::Status answer = grpc::Status::OK;
    // What the service does with a commit before answering it; a status other than OK refuses it.
    std::function<grpc::Status(const fs::CommitRequest &)> onCommit;
    std::atomic<int> stallMs{0};
    std::atomic<int> listens{0};
    std::atomic<int> pushes{0};
    std::atomic<bool> drop{false};

private:
    Seen record(grpc::ServerContext *context)
    {
        Seen seen;
        for (const auto &[k, v] : context->client_metadata())
            seen.metadata.emplace(std::string(k.data(), k.size()), std::string(v.data(), v.size()));
        seen.deadlineIn = std::chrono::duration_cast<std::chrono::milliseconds>(context->deadline() - std::chrono::system_clock::now());
        return seen;
    }
    void remember(Seen seen)
    {
        std::lock_guard lock(mutex);
        calls.push_back(std::move(seen));
    }
    // Plays a service that takes its time; gives up when the client goes away.
    grpc::Status stall(grpc::ServerContext *context)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(stallMs.load());
        while (std::chrono::steady_clock::now() < until) {
            if (context->IsCancelled())
                return grpc::Status(grpc::StatusCode::CANCELLED, "client went away");
            std::this_thread::sleep_for(5ms);
        }
        return grpc::Status::OK;
    }

    std::mutex mutex;
    std::vector<Seen> calls;
};

// A call's bearer token taken apart; `signedPart` and `signature` as the service would check them.
struct Token {
    QJsonObject header;
    QJsonObject claims;
    QByteArray signedPart;
    QByteArray signature;
};

std::optional<Token> bearerToken(const Seen &seen)
{
    const auto [first, last] = seen.metadata.equal_range("authorization");
    if (first == last || std::next(first) != last || !QByteArray::fromStdString(first->second).startsWith("Bearer "))
        return std::nullopt;
    const QByteArray jwt = QByteArray::fromStdString(first->second).mid(7);
    const QList<QByteArray> parts = jwt.split('.');
    if (parts.size() != 3)
        return std::nullopt;
    const auto decoded = [](const QByteArray &part) {
        return QByteArray::fromBase64(part, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return Token{QJsonDocument::fromJson(decoded(parts[0])).object(), QJsonDocument::fromJson(decoded(parts[1])).object(),
                 parts[0] + '.' + parts[1], decoded(parts[2])};
}

} // namespace

class FirestoreWire : public QObject {
    Q_OBJECT

    FakeFirestore m_service;
    std::unique_ptr<grpc::Server> m_server;
    int m_port = 0;
    // The same service behind TLS, as the cloud service is reached, with a certificate for its name.
    GoogleKey m_key;
    QByteArray m_certificate = m_key.certificatePem(QStringLiteral("firestore.googleapis.com"));
    int m_tlsPort = 0;
    QTemporaryDir m_dir;

    StoreSettings settings(std::chrono::milliseconds deadline = 10s) const
    {
        StoreSettings s;
        s.kind = StoreSettings::Kind::Firestore;
        s.project = QStringLiteral("demo-wire");
        s.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(m_port);
        s.deadline = deadline;
        return s;
    }
    DocumentStore store(std::chrono::milliseconds deadline = 10s) const
    {
        return DocumentStore(std::make_unique<FirestoreBackend>(settings(deadline)));
    }
    StoreSettings cloud(const QString &keyFile) const
    {
        StoreSettings s;
        s.kind = StoreSettings::Kind::Firestore;
        s.project = QStringLiteral("demo-wire");
        s.credentialsFile = keyFile;
        s.serviceAddress = QStringLiteral("127.0.0.1:%1").arg(m_tlsPort);
        s.trustedRoots = m_certificate;
        return s;
    }
    QString keyFile(const QByteArray &content, unsigned mode) const
    {
        static int count = 0;
        return GoogleKey::write(m_dir.filePath(QStringLiteral("key-%1.json").arg(++count)), content, mode);
    }
    static DocumentRef ann() { return DocumentRef({QStringLiteral("allPlayer"), QStringLiteral("ann")}); }

private slots:
    void initTestCase()
    {
        grpc::ServerBuilder builder;
        builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &m_port);
        grpc::SslServerCredentialsOptions tls;
        tls.pem_key_cert_pairs.push_back({m_key.privatePem().toStdString(), m_certificate.toStdString()});
        builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(tls), &m_tlsPort);
        builder.RegisterService(&m_service);
        m_server = builder.BuildAndStart();
        QVERIFY(m_server);
        QVERIFY(m_port > 0);
        QVERIFY(m_tlsPort > 0);
    }
    void init()
    {
        m_service.answer = grpc::Status::OK;
        m_service.stallMs = 0;
        m_service.onCommit = nullptr;
    }
    void cleanupTestCase() { m_server->Shutdown(std::chrono::system_clock::now() + 1s); }

    // A feed of the players: one Listen stream on the collection, without a deadline; each changed
    // document is told by its id; a stream the service ends is opened again, and its return counts as a
    // change of anything.
    void watchListensAndComesBackAfterALostStream()
    {
        DocumentStore s = store();
        const int before = m_service.count();
        auto feed = s.watch(CollectionRef::root(QStringLiteral("allPlayer")));
        QSignalSpy changed(feed.get(), &ChangeFeed::changed);
        QSignalSpy interrupted(feed.get(), &ChangeFeed::interrupted);
        QTRY_COMPARE(changed.count(), 1);
        const Seen seen = m_service.since(before).front();
        QCOMPARE(seen.listen.database(), database);
        QCOMPARE(seen.listen.add_target().query().parent(), database + "/documents");
        QCOMPARE(seen.listen.add_target().query().structured_query().from(0).collection_id(), "allPlayer");
        QVERIFY(seen.deadlineIn > std::chrono::hours(24));
        QCOMPARE(seen.metadata.count("google-cloud-resource-prefix"), size_t(1));

        QCOMPARE(changed.at(0).at(0).toString(), QString());
        ++m_service.pushes;
        QTRY_COMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toString(), QStringLiteral("ann"));
        m_service.drop = true;
        QTRY_COMPARE(interrupted.count(), 1);
        QVERIFY2(interrupted.front().front().toString().contains(QStringLiteral("unavailable")),
                 qPrintable(interrupted.front().front().toString()));
        QTRY_COMPARE(changed.count(), 3);
        QCOMPARE(changed.at(2).at(0).toString(), QString());
        QCOMPARE(m_service.listens.load(), 2);
        ++m_service.pushes;
        QTRY_COMPARE(changed.count(), 4);
        feed.reset();
        QTest::qWait(50);
        QCOMPARE(interrupted.count(), 1);
    }

    void updateSendsMaskWithoutPrecondition()
    {
        DocumentStore s = store();
        await(s.update(ann(), {{QStringLiteral("wheel_number"), 4},
                               {QStringLiteral("last_ten_data"), integerArray({1, 4})},
                               {QStringLiteral("odd-name"), true}}));
        const fs::CommitRequest commit = m_service.last().commit;
        QCOMPARE(commit.database(), database);
        QCOMPARE(commit.writes_size(), 1);
        const fs::Write &write = commit.writes(0);
        QCOMPARE(write.update().name(), database + "/documents/allPlayer/ann");
        QVERIFY(write.has_update_mask());
        QCOMPARE(std::set<std::string>(write.update_mask().field_paths().begin(), write.update_mask().field_paths().end()),
                 (std::set<std::string>{"wheel_number", "last_ten_data", "`odd-name`"}));
        QVERIFY(!write.has_current_document());
        QCOMPARE(write.update().fields().at("wheel_number").integer_value(), 4);
        QCOMPARE(write.update().fields().at("last_ten_data").array_value().values(1).integer_value(), 4);
    }

    void setSendsNoMask()
    {
        DocumentStore s = store();
        await(s.set(ann(), {{QStringLiteral("timeCount"), 1}}));
        const fs::Write write = m_service.last().commit.writes(0);
        QVERIFY(!write.has_update_mask());
        QVERIFY(!write.has_current_document());
        QCOMPARE(write.update().fields().size(), size_t(1));
    }

    void addSendsCreatePrecondition()
    {
        DocumentStore s = store();
        const DocumentRef record = await(s.add(ann().collection(QStringLiteral("wheelNumber")), {{QStringLiteral("winNumber"), 7}}));
        const fs::Write write = m_service.last().commit.writes(0);
        QVERIFY(write.has_current_document());
        QCOMPARE(write.current_document().condition_type_case(), fs::Precondition::kExists);
        QCOMPARE(write.current_document().exists(), false);
        QVERIFY(!write.has_update_mask());
        QCOMPARE(write.update().name(), database + "/documents/allPlayer/ann/wheelNumber/" + record.id().toStdString());
    }

    // A publication: one request, the player document only if still at the revision read, the record
    // only if new; the revisions come back from the answer.
    void aBatchIsOneCommitWithItsPreconditions()
    {
        fs::Document stored;
        stored.set_name(database + "/documents/allPlayer/ann");
        (*stored.mutable_fields())["wheel_number"].set_integer_value(3);
        stored.mutable_update_time()->set_seconds(1796999999);
        stored.mutable_update_time()->set_nanos(654321000);
        m_service.documents[stored.name()] = stored;
        DocumentStore s = store();
        const DocumentSnapshot read = await(s.get(ann()));
        QCOMPARE(read.revision(), (Revision{1796999999, 654321000}));

        const DocumentRef day = ann().collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        const DocumentRef record = ann().collection(QStringLiteral("wheelNumber")).doc(QStringLiteral("r1"));
        WriteBatch batch;
        batch.update(ann(), {{QStringLiteral("wheel_number"), 4}}, read.revision())
            .update(day, {{QStringLiteral("timeCount"), 2}})
            .create(record, {{QStringLiteral("winNumber"), 4}});
        const int before = m_service.count();
        const std::vector<Revision> revisions = await(s.commit(std::move(batch)));
        QCOMPARE(m_service.count(), before + 1);
        QCOMPARE(revisions, (std::vector<Revision>{{1797000000, 123456000}, {1797000001, 123456000}, {1797000002, 123456000}}));

        const fs::CommitRequest commit = m_service.last().commit;
        QCOMPARE(commit.writes_size(), 3);
        const fs::Write &player = commit.writes(0);
        QCOMPARE(player.update().name(), database + "/documents/allPlayer/ann");
        QCOMPARE(player.current_document().condition_type_case(), fs::Precondition::kUpdateTime);
        QCOMPARE(player.current_document().update_time().seconds(), 1796999999);
        QCOMPARE(player.current_document().update_time().nanos(), 654321000);
        QCOMPARE(player.update_mask().field_paths_size(), 1);
        const fs::Write &count = commit.writes(1);
        QCOMPARE(count.update().name(), database + "/documents/allPlayer/ann/timePlayed/2026-12-17");
        QVERIFY(count.has_update_mask());
        QVERIFY(!count.has_current_document());
        const fs::Write &created = commit.writes(2);
        QCOMPARE(created.update().name(), database + "/documents/allPlayer/ann/wheelNumber/r1");
        QCOMPARE(created.current_document().condition_type_case(), fs::Precondition::kExists);
        QCOMPARE(created.current_document().exists(), false);
    }

    // The sign-in writes its token only if the player document is still the copy that found the session
    // free. A service that refuses that write (another device signed in meanwhile) sends the device back to
    // read: it finds the other token and is refused without a word.
    void aSignInIsConditionalOnTheDocumentItRead_data()
    {
        QTest::addColumn<bool>("anotherDeviceFirst");
        QTest::newRow("alone") << false;
        QTest::newRow("another device signs in meanwhile") << true;
    }
    void aSignInIsConditionalOnTheDocumentItRead()
    {
        QFETCH(bool, anotherDeviceFirst);
        const std::string name = database + "/documents/allPlayer/ana";
        fs::Document player;
        player.set_name(name);
        auto &fields = *player.mutable_fields();
        fields["username"].set_string_value("ana");
        fields["password"].set_string_value("secret");
        fields["status"].set_boolean_value(true);
        fields["loginSession"].set_string_value("");
        player.mutable_update_time()->set_seconds(1796999999);
        player.mutable_update_time()->set_nanos(654321000);
        m_service.documents[name] = player;
        if (anotherDeviceFirst) {
            m_service.onCommit = [this, name](const fs::CommitRequest &) {
                fs::Document &taken = m_service.documents[name];
                (*taken.mutable_fields())["loginSession"].set_string_value("tok-other");
                taken.mutable_update_time()->set_seconds(1797000001);
                return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, "the document was written since it was read");
            };
        }
        DocumentStore cloud = store();
        lakvora::test::SessionRig rig;
        rig.root->services().store = &cloud;
        const int before = m_service.count();
        lakvora::LoginPageState login;
        await(login.signIn(QStringLiteral("ana"), QStringLiteral("secret")));

        std::vector<fs::CommitRequest> commits;
        for (const Seen &call : m_service.since(before)) {
            if (call.commit.writes_size() > 0)
                commits.push_back(call.commit);
        }
        QCOMPARE(commits.size(), size_t(1));
        const fs::Write &write = commits.front().writes(0);
        QCOMPARE(write.update().name(), name);
        QCOMPARE(write.current_document().condition_type_case(), fs::Precondition::kUpdateTime);
        QCOMPARE(write.current_document().update_time().seconds(), 1796999999);
        QCOMPARE(write.current_document().update_time().nanos(), 654321000);
        QCOMPARE(std::set<std::string>(write.update_mask().field_paths().begin(), write.update_mask().field_paths().end()),
                 (std::set<std::string>{"loginSession", "platForm"}));
        if (anotherDeviceFirst) {
            QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("object")});
            QVERIFY(rig.moves.isEmpty());
        } else {
            QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
            QCOMPARE(QString::fromStdString(write.update().fields().at("loginSession").string_value()),
                     rig.pref(lakvora::prefs::loginSessionKey));
        }
    }

    void listRunsADescendingQuery_data()
    {
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<QString>("fieldPath");
        QTest::newRow("by a field") << QStringLiteral("createdDate") << QStringLiteral("createdDate");
        QTest::newRow("by id") << QString() << QStringLiteral("__name__");
    }
    void listRunsADescendingQuery()
    {
        QFETCH(QString, orderBy);
        QFETCH(QString, fieldPath);
        DocumentStore s = store();
        m_service.documents.clear();
        fs::Document record;
        record.set_name(database + "/documents/allPlayer/ann/wheelNumber/AbC");
        (*record.mutable_fields())["winNumber"].set_integer_value(7);
        (*record.mutable_fields())["createdDate"].mutable_timestamp_value()->set_seconds(1798000000);
        m_service.documents[record.name()] = record;
        const auto found = await(s.list(ann().collection(QStringLiteral("wheelNumber")), orderBy, 10));
        m_service.documents.clear();
        const fs::RunQueryRequest query = m_service.last().query;
        QCOMPARE(query.parent(), database + "/documents/allPlayer/ann");
        QCOMPARE(query.structured_query().from_size(), 1);
        QCOMPARE(query.structured_query().from(0).collection_id(), std::string("wheelNumber"));
        QCOMPARE(query.structured_query().order_by_size(), 1);
        QCOMPARE(QString::fromStdString(query.structured_query().order_by(0).field().field_path()), fieldPath);
        QCOMPARE(query.structured_query().order_by(0).direction(), fs::StructuredQuery::DESCENDING);
        QCOMPARE(query.structured_query().limit().value(), 10);
        QCOMPARE(found.size(), size_t(1));
        QCOMPARE(found[0].ref().path(), QStringLiteral("allPlayer/ann/wheelNumber/AbC"));
        QCOMPARE(found[0].field(QStringLiteral("winNumber"))->toInteger(), std::optional<qint64>(7));
    }

    void valuesAreEncodedWithTheirTypes()
    {
        DocumentStore s = store();
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(-1500, Qt::LocalTime);
        await(s.set(ann(), {{QStringLiteral("i"), std::numeric_limits<qint64>::max()},
                            {QStringLiteral("d"), 10.0},
                            {QStringLiteral("t"), instant},
                            {QStringLiteral("n"), Null{}}}));
        const auto fields = m_service.last().commit.writes(0).update().fields();
        QCOMPARE(fields.at("i").value_type_case(), fs::Value::kIntegerValue);
        QCOMPARE(fields.at("i").integer_value(), std::numeric_limits<qint64>::max());
        QCOMPARE(fields.at("d").value_type_case(), fs::Value::kDoubleValue);
        QCOMPARE(fields.at("t").timestamp_value().seconds(), -2);
        QCOMPARE(fields.at("t").timestamp_value().nanos(), 500000000);
        QCOMPARE(fields.at("n").value_type_case(), fs::Value::kNullValue);
    }

    void everyCallCarriesRoutingHeadersAndDeadline()
    {
        DocumentStore s = store(4s);
        const auto check = [this] {
            const Seen seen = m_service.last();
            QCOMPARE(seen.metadata.count("google-cloud-resource-prefix"), size_t(1));
            QCOMPARE(seen.metadata.find("google-cloud-resource-prefix")->second, database);
            QCOMPARE(seen.metadata.count("x-goog-request-params"), size_t(1));
            QCOMPARE(seen.metadata.find("x-goog-request-params")->second,
                     std::string("database=projects%2Fdemo-wire%2Fdatabases%2F(default)"));
            QVERIFY2(seen.deadlineIn > 2s && seen.deadlineIn < 4500ms, qPrintable(QString::number(seen.deadlineIn.count())));
        };
        await(s.exists(ann()));
        check();
        await(s.update(ann(), {{QStringLiteral("a"), 1}}));
        check();
    }

    void getReadsFoundAndMissing()
    {
        fs::Document doc;
        doc.set_name(database + "/documents/allPlayer/ann");
        (*doc.mutable_fields())["status"].set_boolean_value(true);
        (*doc.mutable_fields())["soundStart"].set_double_value(10.0);
        m_service.documents[doc.name()] = doc;
        DocumentStore s = store();
        const DocumentSnapshot snapshot = await(s.get(ann()));
        QCOMPARE(m_service.last().get.documents(0), doc.name());
        QCOMPARE(snapshot.field(QStringLiteral("status"))->toBool(), std::optional<bool>(true));
        QVERIFY(!snapshot.field(QStringLiteral("soundStart"))->toInteger());
        QVERIFY(await(s.exists(ann())));

        const DocumentRef bob({QStringLiteral("allPlayer"), QStringLiteral("bob")});
        QVERIFY(!await(s.exists(bob)));
        QCOMPARE(failure<StoreError>(s.get(bob))->code(), StoreError::Code::NotFound);
    }

    void serviceErrorsKeepTheirMeaning_data()
    {
        QTest::addColumn<int>("grpcCode");
        QTest::addColumn<StoreError::Code>("code");
        QTest::newRow("not found") << int(grpc::StatusCode::NOT_FOUND) << StoreError::Code::NotFound;
        QTest::newRow("already exists") << int(grpc::StatusCode::ALREADY_EXISTS) << StoreError::Code::AlreadyExists;
        QTest::newRow("unavailable") << int(grpc::StatusCode::UNAVAILABLE) << StoreError::Code::Unavailable;
        QTest::newRow("permission denied") << int(grpc::StatusCode::PERMISSION_DENIED) << StoreError::Code::PermissionDenied;
        QTest::newRow("unauthenticated") << int(grpc::StatusCode::UNAUTHENTICATED) << StoreError::Code::PermissionDenied;
        QTest::newRow("invalid argument") << int(grpc::StatusCode::INVALID_ARGUMENT) << StoreError::Code::InvalidArgument;
        QTest::newRow("failed precondition") << int(grpc::StatusCode::FAILED_PRECONDITION) << StoreError::Code::FailedPrecondition;
        QTest::newRow("resource exhausted") << int(grpc::StatusCode::RESOURCE_EXHAUSTED) << StoreError::Code::Internal;
    }

    void serviceErrorsKeepTheirMeaning()
    {
        QFETCH(int, grpcCode);
        QFETCH(StoreError::Code, code);
        m_service.answer = grpc::Status(grpc::StatusCode(grpcCode), "told by the fake");
        DocumentStore s = store();
        // Each error line names the call and the document.
        const std::pair<std::optional<StoreError>, QString> errors[] = {
            {failure<StoreError>(s.get(ann())), QStringLiteral("reading allPlayer/ann: ")},
            {failure<StoreError>(s.update(ann(), {{QStringLiteral("a"), 1}})), QStringLiteral("writing allPlayer/ann: ")},
            {failure<StoreError>(s.list(ann().parent(), QString(), 1)), QStringLiteral("listing allPlayer: ")},
        };
        for (const auto &[error, call] : errors) {
            QVERIFY(error.has_value());
            QCOMPARE(error->code(), code);
            QCOMPARE(error->message(), call + StoreError::codeName(code) + QStringLiteral(": told by the fake"));
        }
    }

    // A service that stops answering ends the call at the deadline instead of stalling the caller.
    void silentServiceEndsAtTheDeadline()
    {
        m_service.stallMs = 3000;
        DocumentStore s = store(300ms);
        const auto read = failure<StoreError>(s.get(ann()), 2s);
        QVERIFY(read.has_value());
        QCOMPARE(read->code(), StoreError::Code::DeadlineExceeded);
        const auto written = failure<StoreError>(s.update(ann(), {{QStringLiteral("a"), 1}}), 2s);
        QVERIFY(written.has_value());
        QCOMPARE(written->code(), StoreError::Code::DeadlineExceeded);
    }

    void unreachableHostFailsWithinTheDeadline()
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 closedPort = probe.serverPort();
        probe.close();
        StoreSettings s = settings(1s);
        s.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(closedPort);
        DocumentStore unreachable(std::make_unique<FirestoreBackend>(s));
        const auto error = failure<StoreError>(unreachable.get(ann()), 5s);
        QVERIFY(error.has_value());
        QVERIFY2(error->code() == StoreError::Code::Unavailable || error->code() == StoreError::Code::DeadlineExceeded, error->what());
    }

    // Closing the store cancels what is in flight; the waiting caller gets an error, not silence.
    void shutdownCancelsCallsInFlight()
    {
        m_service.stallMs = 20000;
        auto s = std::make_unique<DocumentStore>(std::make_unique<FirestoreBackend>(settings(30s)));
        const int before = m_service.count();
        std::optional<StoreError> error;
        bool done = false;
        // A named lambda: the coroutine reaches its captures through it after the first suspension.
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-capturing-lambda-coroutines)
        auto read = [&]() -> QCoro::Task<void> {
            try {
                co_await s->get(ann());
            } catch (const StoreError &e) {
                error = e;
            }
            done = true;
        };
        auto pending = read();
        QTRY_VERIFY_WITH_TIMEOUT(m_service.count() > before, 5000);
        QVERIFY(!done);
        s.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 5000);
        QVERIFY(error.has_value());
    }

    // One call waiting on a slow service holds up no other: listings are answered at once here.
    void aStalledCallHoldsUpNoOther()
    {
        m_service.stallMs = 20000;
        auto s = std::make_unique<DocumentStore>(std::make_unique<FirestoreBackend>(settings(30s)));
        const int before = m_service.count();
        bool readDone = false;
        // A named local, which outlives its coroutine.
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-capturing-lambda-coroutines)
        auto read = [&]() -> QCoro::Task<void> {
            try {
                co_await s->get(ann());
            } catch (const StoreError &) { // NOLINT(bugprone-empty-catch): how the stalled call ends is the previous test's
            }
            readDone = true;
        };
        auto pending = read();
        QTRY_VERIFY_WITH_TIMEOUT(m_service.count() > before, 5000);
        for (int i = 0; i < 3; ++i)
            await(s->list(ann().collection(QStringLiteral("wheelNumber")), QString(), 5), 5s);
        QVERIFY(!readDone);
        s.reset();
        QTRY_VERIFY_WITH_TIMEOUT(readDone, 5000);
    }
    // A kiosk with a service account's key signs its own token for every call: the service checks it against
    // the account's public key, and no token endpoint is ever asked.
    void serviceAccountKeySignsEveryCall()
    {
        DocumentStore s(std::make_unique<FirestoreBackend>(cloud(keyFile(m_key.json(), 0600))));
        const int before = m_service.count();
        await(s.get(ann()));
        await(s.update(ann(), {{QStringLiteral("wheel_number"), 4}}));
        const std::vector<Seen> calls = m_service.since(before);
        QCOMPARE(calls.size(), size_t(2));
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        for (const Seen &call : calls) {
            const std::optional<Token> token = bearerToken(call);
            QVERIFY(token);
            QCOMPARE(token->header.value(QStringLiteral("alg")).toString(), QStringLiteral("RS256"));
            QCOMPARE(token->header.value(QStringLiteral("typ")).toString(), QStringLiteral("JWT"));
            QCOMPARE(token->header.value(QStringLiteral("kid")).toString(), GoogleKey::keyId());
            QCOMPARE(token->claims.value(QStringLiteral("iss")).toString(), GoogleKey::email());
            QCOMPARE(token->claims.value(QStringLiteral("sub")).toString(), GoogleKey::email());
            QCOMPARE(token->claims.value(QStringLiteral("aud")).toString(), QStringLiteral("https://firestore.googleapis.com/"));
            const qint64 issued = token->claims.value(QStringLiteral("iat")).toInteger();
            const qint64 expires = token->claims.value(QStringLiteral("exp")).toInteger();
            QVERIFY2(qAbs(issued - now) < 120, qPrintable(QString::number(issued - now)));
            // At most an hour, and gRPC takes a new one before this one runs out.
            QVERIFY2(expires > now && expires - issued <= 3600, qPrintable(QString::number(expires - issued)));
            QVERIFY(m_key.verifies(token->signedPart, token->signature));
            QVERIFY(!m_key.verifies(token->signedPart + ' ', token->signature));
        }
    }

    // Without a key the service is still reached over TLS, with no token, and the log says what then guards it.
    void withoutCredentialsOnlyTheRulesGuard()
    {
        QTest::ignoreMessage(QtWarningMsg,
                             "No Google credentials: the security rules of project demo-wire are the only guard of its documents");
        DocumentStore s(std::make_unique<FirestoreBackend>(cloud(QString())));
        const int before = m_service.count();
        await(s.get(ann()));
        const std::vector<Seen> calls = m_service.since(before);
        QCOMPARE(calls.size(), size_t(1));
        QCOMPARE(calls[0].metadata.count("authorization"), size_t(0));
    }

    // An emulator is spoken to in the clear, so a key must never travel to it, nor is the file even read.
    void noCredentialsReachTheEmulator()
    {
        StoreSettings s = settings();
        s.credentialsFile = keyFile(m_key.json(), 0644);
        DocumentStore store(std::make_unique<FirestoreBackend>(s));
        const int before = m_service.count();
        await(store.get(ann()));
        await(store.update(ann(), {{QStringLiteral("wheel_number"), 4}}));
        for (const Seen &call : m_service.since(before))
            QCOMPARE(call.metadata.count("authorization"), size_t(0));
    }

    void keyFilesThatCannotBeUsed_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("expected"); // KEY stands for the file's path
        const QByteArray key = m_key.json();
        QTest::newRow("readable by all") << key << 0644
                                         << QStringLiteral("The key file KEY is open to others than its owner (mode 0644): "
                                                           "make it private with 'chmod 600 KEY'");
        QTest::newRow("readable by the group") << key << 0640
                                               << QStringLiteral("The key file KEY is open to others than its owner (mode 0640)");
        QTest::newRow("writable by others") << key << 0602 << QStringLiteral("(mode 0602)");
        QTest::newRow("not JSON") << m_key.privatePem() << 0600
                                  << QStringLiteral("The key file KEY is not a Google key: it is not a JSON object");
        QTest::newRow("no type") << QByteArray("{}") << 0600
                                 << QStringLiteral("The key file KEY is not a Google key: it names no \"type\"");
        QTest::newRow("no account") << m_key.json(R"({"client_email": null})") << 0600
                                    << QStringLiteral("The key file KEY lacks \"client_email\"");
        QTest::newRow("another kind") << m_key.json(R"({"type": "external_account"})") << 0600
                                      << QStringLiteral(
                                             "The key file KEY holds credentials of type \"external_account\"; use a service-account key");
        QTest::newRow("a broken private key") << m_key.json(
            R"({"private_key": "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n"})")
                                              << 0600
                                              << QStringLiteral("The key file KEY holds a \"private_key\" that is not a private key");
        // Never asked for at the terminal: the kiosk has nobody to type it.
        QTest::newRow("a private key behind a passphrase")
            << m_key.json(QJsonDocument(QJsonObject{{QStringLiteral("private_key"), QString::fromLatin1(m_key.encryptedPem())}}).toJson())
            << 0600 << QStringLiteral("The key file KEY holds a \"private_key\" that is not a private key");
        QTest::newRow("missing") << QByteArray() << -1 << QStringLiteral("The key file KEY cannot be read: No such file or directory");
    }
    void keyFilesThatCannotBeUsed()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, expected);
        const QString path = mode < 0 ? m_dir.filePath(QStringLiteral("absent.json")) : keyFile(content, unsigned(mode));
        try {
            FirestoreBackend backend(cloud(path));
            QFAIL("the key file was used");
        } catch (const StoreError &error) {
            QCOMPARE(error.code(), StoreError::Code::InvalidArgument);
            QVERIFY2(error.message().contains(expected.replace(QStringLiteral("KEY"), path)), qPrintable(error.message()));
            // The key itself is never shown, whatever is wrong with its file.
            QVERIFY(!error.message().contains(QStringLiteral("PRIVATE KEY")));
            QVERIFY(!error.message().contains(QString::fromLatin1(m_key.privatePem().mid(40, 20))));
        }
    }

    // Only on Google's own machines is there a machine account to ask for tokens.
    void machineAccountOnGoogleCloudAlone_data()
    {
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<QString>("who");
        QTest::newRow("Compute Engine") << QByteArray("Google Compute Engine\n") << QStringLiteral("this machine's Google Cloud account");
        QTest::newRow("kiosk PC") << QByteArray("OptiPlex 3000\n") << QString();
        QTest::newRow("no such file") << QByteArray() << QString();
    }
    void machineAccountOnGoogleCloudAlone()
    {
        QFETCH(QByteArray, machine);
        QFETCH(QString, who);
        const QString file = m_dir.filePath(QStringLiteral("product_name"));
        QFile::remove(file);
        if (!machine.isEmpty())
            GoogleKey::write(file, machine, 0644);
        const firestore::CloudCredentials credentials = firestore::cloudCredentials(QString(), {}, file);
        QVERIFY(credentials.channel);
        QCOMPARE(credentials.who, who);
    }
};

QTEST_GUILESS_MAIN(FirestoreWire)
#include "tst_firestore_wire.moc"
