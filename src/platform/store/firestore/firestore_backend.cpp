#include "firestore_backend.h"

#include "../store_error.h"
#include "conversion.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThreadPool>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <set>

// Quiet by default: the line naming the database is for whoever asks for it.
Q_LOGGING_CATEGORY(lcFirestore, "lakvora.store.firestore", QtInfoMsg)

namespace lakvora::store {

namespace fs = google::firestore::v1;

struct FirestoreBackend::Stub {
    std::unique_ptr<fs::Firestore::Stub> stub;
};

// Every call in flight, so that shutdown can cancel them and wait until gRPC is done with them.
struct FirestoreBackend::Calls {
    std::mutex mutex;
    std::condition_variable idle;
    std::set<grpc::ClientContext *> live;
    bool closing = false;

    bool begin(grpc::ClientContext *context)
    {
        std::lock_guard lock(mutex);
        if (closing)
            return false;
        live.insert(context);
        return true;
    }
    void end(grpc::ClientContext *context)
    {
        std::lock_guard lock(mutex);
        live.erase(context);
        if (live.empty())
            idle.notify_all();
    }
    void cancelAndWait()
    {
        std::unique_lock lock(mutex);
        closing = true;
        for (grpc::ClientContext *context : live)
            context->TryCancel();
        idle.wait(lock, [this] { return live.empty(); });
    }
};

// What a call ended with, as plain values made on the worker thread.
struct FirestoreBackend::Outcome {
    grpc::StatusCode code = grpc::StatusCode::OK;
    std::string message;
    std::optional<StoredDocument> document;
    std::vector<std::pair<std::string, Fields>> documents;
    std::vector<Revision> revisions;
};
using Outcome = FirestoreBackend::Outcome;

namespace {

StoreError toStoreError(grpc::StatusCode code, const std::string &message)
{
    using C = StoreError::Code;
    C c = C::Internal;
    switch (code) {
    case grpc::StatusCode::NOT_FOUND: c = C::NotFound; break;
    case grpc::StatusCode::INVALID_ARGUMENT: c = C::InvalidArgument; break;
    case grpc::StatusCode::ALREADY_EXISTS: c = C::AlreadyExists; break;
    case grpc::StatusCode::FAILED_PRECONDITION: c = C::FailedPrecondition; break;
    case grpc::StatusCode::UNAVAILABLE: c = C::Unavailable; break;
    case grpc::StatusCode::DEADLINE_EXCEEDED: c = C::DeadlineExceeded; break;
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::UNAUTHENTICATED: c = C::PermissionDenied; break;
    default: break;
    }
    const QString name = StoreError::codeName(c);
    const QString text = QString::fromStdString(message);
    if (text.isEmpty() || text.compare(name, Qt::CaseInsensitive) == 0)
        return StoreError(c, name);
    return StoreError(c, name + QStringLiteral(": ") + text);
}

Outcome closedOutcome()
{
    return {grpc::StatusCode::UNAVAILABLE, "the document store is shut down", std::nullopt, {}};
}

} // namespace

FirestoreBackend::FirestoreBackend(const StoreSettings &settings)
    : m_deadline(settings.deadline)
    , m_stub(std::make_unique<Stub>())
    , m_calls(std::make_shared<Calls>())
{
    if (settings.project.isEmpty())
        throw StoreError(StoreError::Code::InvalidArgument, QStringLiteral("No Firestore project is set"));
    m_database = QStringLiteral("projects/%1/databases/(default)").arg(settings.project).toStdString();
    m_routingHeader = "database=" + QUrl::toPercentEncoding(QString::fromStdString(m_database), "()").toStdString();

    grpc::ChannelArguments args;
    // After an outage the channel must be back within a second, not after gRPC's two-minute backoff: a
    // refused connection is cheap to try again, and a game reads or writes only a few times a minute.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 100);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 800);
    args.SetString(GRPC_ARG_PRIMARY_USER_AGENT_STRING, "lakvora");
    if (!settings.emulatorHost.isEmpty()) {
        m_channel = grpc::CreateCustomChannel(settings.emulatorHost.toStdString(), grpc::InsecureChannelCredentials(), args);
    } else {
        m_channel = grpc::CreateCustomChannel("firestore.googleapis.com:443", grpc::SslCredentials({}), args);
    }
    m_stub->stub = fs::Firestore::NewStub(m_channel);
    // Blocking calls on threads of our own: gRPC then polls on the calling thread, which costs fewer
    // thread hand-overs than its callback API. Enough threads that a stalled call never queues others.
    m_pool = std::make_unique<QThreadPool>();
    m_pool->setMaxThreadCount(16);
    m_pool->setExpiryTimeout(-1);
    qCDebug(lcFirestore) << "database" << m_database.c_str() << "at"
                         << (settings.emulatorHost.isEmpty() ? QStringLiteral("the cloud service") : settings.emulatorHost);
}

FirestoreBackend::~FirestoreBackend()
{
    m_calls->cancelAndWait();
    m_pool->waitForDone();
}

void FirestoreBackend::prepare(grpc::ClientContext &context) const
{
    context.AddMetadata("google-cloud-resource-prefix", m_database);
    context.AddMetadata("x-goog-request-params", m_routingHeader);
    context.set_deadline(std::chrono::system_clock::now() + m_deadline);
}

std::string FirestoreBackend::documentName(const DocumentRef &doc) const
{
    return m_database + "/documents/" + doc.path().toStdString();
}

// Runs a blocking call on a worker thread and resumes the awaiting coroutine on the Qt thread with its
// outcome: one queued call back, no future, watcher or signal in between.
template<typename Call>
class FirestoreBackend::OnWorker {
public:
    OnWorker(FirestoreBackend &backend, std::shared_ptr<grpc::ClientContext> context, Call call)
        : m_pool(*backend.m_pool), m_calls(backend.m_calls), m_context(std::move(context)), m_call(std::move(call)) {}

    bool await_ready()
    {
        if (m_calls->begin(m_context.get()))
            return false;
        m_outcome = closedOutcome();
        return true;
    }
    void await_suspend(std::coroutine_handle<> caller)
    {
        m_pool.start([this, caller] {
            m_outcome = m_call(*m_context);
            m_calls->end(m_context.get());
            QMetaObject::invokeMethod(QCoreApplication::instance(), [caller] { caller.resume(); }, Qt::QueuedConnection);
        });
    }
    Outcome await_resume() { return std::move(m_outcome); }

private:
    QThreadPool &m_pool;
    std::shared_ptr<Calls> m_calls;
    std::shared_ptr<grpc::ClientContext> m_context;
    Call m_call;
    Outcome m_outcome;
};

template<typename Call>
FirestoreBackend::OnWorker<Call> FirestoreBackend::onWorker(std::shared_ptr<grpc::ClientContext> context, Call call)
{
    return OnWorker<Call>(*this, std::move(context), std::move(call));
}

QCoro::Task<std::optional<StoredDocument>> FirestoreBackend::fetch(DocumentRef doc)
{
    auto context = std::make_shared<grpc::ClientContext>();
    prepare(*context);
    fs::BatchGetDocumentsRequest request;
    request.set_database(m_database);
    request.add_documents(documentName(doc));
    fs::Firestore::Stub *stub = m_stub->stub.get();
    // The awaitable is a named local: GCC 12 mishandles temporaries with captures inside co_await.
    auto call = onWorker(context, [stub, request = std::move(request)](grpc::ClientContext &ctx) {
        Outcome out;
        auto reader = stub->BatchGetDocuments(&ctx, request);
        fs::BatchGetDocumentsResponse response;
        while (reader->Read(&response)) {
            if (response.has_found()) {
                const auto &updated = response.found().update_time();
                out.document = StoredDocument{firestore::fromProto(response.found().fields()), {updated.seconds(), updated.nanos()}};
            }
        }
        const grpc::Status status = reader->Finish();
        out.code = status.error_code();
        out.message = status.error_message();
        return out;
    });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    co_return std::move(outcome.document);
}

QCoro::Task<std::vector<Revision>> FirestoreBackend::commit(std::vector<Write> writes)
{
    auto context = std::make_shared<grpc::ClientContext>();
    prepare(*context);
    fs::CommitRequest request;
    request.set_database(m_database);
    for (const Write &write : writes) {
        fs::Write *w = request.add_writes();
        fs::Document *document = w->mutable_update();
        document->set_name(documentName(write.doc));
        firestore::toProto(write.fields, document->mutable_fields());
        if (write.kind == WriteKind::Update) {
            auto *mask = w->mutable_update_mask();
            for (const auto &entry : write.fields)
                mask->add_field_paths(firestore::maskFieldPath(entry.first));
            if (write.unchangedSince) {
                auto *time = w->mutable_current_document()->mutable_update_time();
                time->set_seconds(write.unchangedSince->seconds);
                time->set_nanos(write.unchangedSince->nanos);
            }
        } else if (write.kind == WriteKind::Create) {
            w->mutable_current_document()->set_exists(false);
        }
    }
    fs::Firestore::Stub *stub = m_stub->stub.get();
    auto call = onWorker(context, [stub, request = std::move(request)](grpc::ClientContext &ctx) {
        fs::CommitResponse response;
        const grpc::Status status = stub->Commit(&ctx, request, &response);
        Outcome out{status.error_code(), status.error_message(), std::nullopt, {}, {}};
        // A write without its own time was stored at the commit's.
        for (const fs::WriteResult &result : response.write_results()) {
            const auto &time = result.has_update_time() ? result.update_time() : response.commit_time();
            out.revisions.push_back({time.seconds(), time.nanos()});
        }
        return out;
    });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    co_return std::move(outcome.revisions);
}

QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> FirestoreBackend::list(CollectionRef collection, QString orderBy, int limit)
{
    auto context = std::make_shared<grpc::ClientContext>();
    prepare(*context);
    fs::RunQueryRequest request;
    const QStringList owner = collection.segments().mid(0, collection.segments().size() - 1);
    request.set_parent(owner.isEmpty() ? m_database + "/documents" : documentName(DocumentRef(owner)));
    fs::StructuredQuery *query = request.mutable_structured_query();
    query->add_from()->set_collection_id(collection.id().toStdString());
    fs::StructuredQuery::Order *order = query->add_order_by();
    order->mutable_field()->set_field_path(orderBy.isEmpty() ? std::string("__name__") : firestore::maskFieldPath(orderBy));
    order->set_direction(fs::StructuredQuery::DESCENDING);
    query->mutable_limit()->set_value(limit);
    fs::Firestore::Stub *stub = m_stub->stub.get();
    auto call = onWorker(context, [stub, request = std::move(request)](grpc::ClientContext &ctx) {
        Outcome out;
        auto reader = stub->RunQuery(&ctx, request);
        fs::RunQueryResponse response;
        while (reader->Read(&response)) {
            if (response.has_document())
                out.documents.emplace_back(response.document().name(), firestore::fromProto(response.document().fields()));
        }
        const grpc::Status status = reader->Finish();
        out.code = status.error_code();
        out.message = status.error_message();
        return out;
    });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    std::vector<std::pair<DocumentRef, Fields>> found;
    for (auto &[name, fields] : outcome.documents)
        found.emplace_back(collection.doc(QString::fromStdString(name.substr(name.rfind('/') + 1))), std::move(fields));
    // The service answers in this order already; the local emulator ignores "__name__" and keeps documents
    // without the field, so the order is made sure of here.
    orderNewestFirst(found, orderBy, limit);
    co_return found;
}

} // namespace lakvora::store
