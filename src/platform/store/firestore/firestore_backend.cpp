#include "firestore_backend.h"

#include "../store_error.h"
#include "conversion.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QCoroFuture>
#include <QFuture>
#include <QLoggingCategory>
#include <QPromise>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <set>

Q_LOGGING_CATEGORY(lcFirestore, "lakvora.store.firestore")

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

namespace {

// What a call ended with, as plain values made on gRPC's thread.
struct Outcome {
    grpc::StatusCode code = grpc::StatusCode::OK;
    std::string message;
    std::optional<Fields> fields;
};

StoreError toStoreError(grpc::StatusCode code, const std::string &message)
{
    using C = StoreError::Code;
    C c = C::Internal;
    switch (code) {
    case grpc::StatusCode::NOT_FOUND: c = C::NotFound; break;
    case grpc::StatusCode::INVALID_ARGUMENT: c = C::InvalidArgument; break;
    case grpc::StatusCode::ALREADY_EXISTS: c = C::AlreadyExists; break;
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
    return {grpc::StatusCode::UNAVAILABLE, "the document store is shut down", std::nullopt};
}

QFuture<Outcome> readyFuture(Outcome outcome)
{
    QPromise<Outcome> promise;
    promise.start();
    promise.addResult(std::move(outcome));
    promise.finish();
    return promise.future();
}

class BatchGetCall : public grpc::ClientReadReactor<fs::BatchGetDocumentsResponse> {
public:
    BatchGetCall(std::shared_ptr<FirestoreBackend::Calls> calls)
        : m_calls(std::move(calls))
    {
        m_promise.start();
    }

    grpc::ClientContext context;
    fs::BatchGetDocumentsRequest request;

    QFuture<Outcome> start(fs::Firestore::Stub &stub)
    {
        QFuture<Outcome> future = m_promise.future();
        if (!m_calls->begin(&context)) {
            m_promise.addResult(closedOutcome());
            m_promise.finish();
            delete this;
            return future;
        }
        stub.async()->BatchGetDocuments(&context, &request, this);
        StartRead(&m_response);
        StartCall();
        return future;
    }

    void OnReadDone(bool ok) override
    {
        if (!ok)
            return;
        if (m_response.has_found())
            m_outcome.fields = firestore::fromProto(m_response.found().fields());
        StartRead(&m_response);
    }

    void OnDone(const grpc::Status &status) override
    {
        m_outcome.code = status.error_code();
        m_outcome.message = status.error_message();
        m_promise.addResult(std::move(m_outcome));
        m_promise.finish();
        // Leave the live set before going away, so that a concurrent shutdown never cancels a freed call.
        m_calls->end(&context);
        delete this;
    }

private:
    std::shared_ptr<FirestoreBackend::Calls> m_calls;
    QPromise<Outcome> m_promise;
    fs::BatchGetDocumentsResponse m_response;
    Outcome m_outcome;
};

struct CommitCall {
    grpc::ClientContext context;
    fs::CommitRequest request;
    fs::CommitResponse response;
    QPromise<Outcome> promise;
};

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
    // After an outage the channel must be back within seconds, not after gRPC's two-minute backoff.
    args.SetInt(GRPC_ARG_INITIAL_RECONNECT_BACKOFF_MS, 500);
    args.SetInt(GRPC_ARG_MAX_RECONNECT_BACKOFF_MS, 5000);
    args.SetString(GRPC_ARG_PRIMARY_USER_AGENT_STRING, "lakvora");
    if (!settings.emulatorHost.isEmpty()) {
        m_channel = grpc::CreateCustomChannel(settings.emulatorHost.toStdString(), grpc::InsecureChannelCredentials(), args);
    } else {
        m_channel = grpc::CreateCustomChannel("firestore.googleapis.com:443", grpc::SslCredentials({}), args);
    }
    m_stub->stub = fs::Firestore::NewStub(m_channel);
    qCDebug(lcFirestore) << "database" << m_database.c_str() << "at"
                         << (settings.emulatorHost.isEmpty() ? QStringLiteral("the cloud service") : settings.emulatorHost);
}

FirestoreBackend::~FirestoreBackend()
{
    m_calls->cancelAndWait();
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

QCoro::Task<std::optional<Fields>> FirestoreBackend::fetch(DocumentRef doc)
{
    auto *call = new BatchGetCall(m_calls);
    prepare(call->context);
    call->request.set_database(m_database);
    call->request.add_documents(documentName(doc));
    Outcome outcome = co_await call->start(*m_stub->stub);
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    co_return std::move(outcome.fields);
}

QCoro::Task<void> FirestoreBackend::write(DocumentRef doc, Fields fields, WriteKind kind)
{
    auto call = std::make_shared<CommitCall>();
    prepare(call->context);
    call->request.set_database(m_database);
    fs::Write *w = call->request.add_writes();
    fs::Document *document = w->mutable_update();
    document->set_name(documentName(doc));
    firestore::toProto(fields, document->mutable_fields());
    if (kind == WriteKind::Update) {
        auto *mask = w->mutable_update_mask();
        for (const auto &entry : fields)
            mask->add_field_paths(firestore::maskFieldPath(entry.first));
    } else if (kind == WriteKind::Create) {
        w->mutable_current_document()->set_exists(false);
    }

    call->promise.start();
    QFuture<Outcome> future = call->promise.future();
    if (!m_calls->begin(&call->context)) {
        future = readyFuture(closedOutcome());
    } else {
        auto calls = m_calls;
        m_stub->stub->async()->Commit(&call->context, &call->request, &call->response,
                                      [call, calls](grpc::Status status) {
                                          call->promise.addResult(Outcome{status.error_code(), status.error_message(), std::nullopt});
                                          call->promise.finish();
                                          calls->end(&call->context);
                                      });
    }
    Outcome outcome = co_await future;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
}

} // namespace lakvora::store
