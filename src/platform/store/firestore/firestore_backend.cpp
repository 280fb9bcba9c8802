#include "firestore_backend.h"

#include "../store_error.h"
#include "conversion.h"
#include "credentials.h"
#include "platform/system/log_text.h"

#include <google/firestore/v1/firestore.grpc.pb.h>
#include <grpcpp/grpcpp.h>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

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

// What a call ended with, as plain values made on the poller thread.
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
    // The service's own words, which may carry anything (a document name, a peer's text).
    const QString text = sys::forLog(QString::fromStdString(message), 300);
    if (text.isEmpty() || text.compare(name, Qt::CaseInsensitive) == 0)
        return StoreError(c, name);
    return StoreError(c, name + QStringLiteral(": ") + text);
}

Outcome closedOutcome()
{
    return {grpc::StatusCode::UNAVAILABLE, "the document store is shut down", std::nullopt, {}, {}};
}

} // namespace

// A call on the completion queue: started on the Qt thread without a thread hand-over, stepped on the
// poller thread, where its answer is turned into plain values, and ended by resuming the awaiting coroutine
// on the Qt thread with its outcome. It lives in the awaiting coroutine's frame, which outlasts the call.
class FirestoreBackend::Flight {
public:
    explicit Flight(FirestoreBackend &backend) : m_calls(backend.m_calls), m_queue(*backend.m_queue), m_stub(*backend.m_stub->stub)
    {
        backend.prepare(m_context);
    }
    Flight(const Flight &) = delete;
    Flight &operator=(const Flight &) = delete;
    virtual ~Flight() = default;

    // Awaited through a handle: the flight itself stays where it is, since the queue knows its address.
    struct Awaiter {
        Flight *flight;
        bool await_ready() { return flight->ready(); }
        void await_suspend(std::coroutine_handle<> caller)
        {
            flight->m_caller = caller;
            flight->start();
        }
        Outcome await_resume() { return std::move(flight->m_outcome); }
    };
    Awaiter operator co_await() & { return Awaiter{this}; }

    // The queue's next event for this call, on the poller thread.
    virtual void step(bool ok) = 0;

protected:
    bool ready()
    {
        if (m_calls->begin(&m_context))
            return false;
        m_outcome = closedOutcome();
        return true;
    }
    // Issues the call with this flight as its tag. Once it is issued, the poller thread owns the flight.
    virtual void start() = 0;

    void finish(const grpc::Status &status)
    {
        m_outcome.code = status.error_code();
        m_outcome.message = status.error_message();
        const std::coroutine_handle<> caller = m_caller;
        m_calls->end(&m_context);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [caller] { caller.resume(); }, Qt::QueuedConnection);
    }

    std::shared_ptr<Calls> m_calls;
    grpc::CompletionQueue &m_queue;
    fs::Firestore::Stub &m_stub;
    grpc::ClientContext m_context;
    Outcome m_outcome;
    std::coroutine_handle<> m_caller;
};

namespace {

using Flight = FirestoreBackend::Flight;

// A call answered by one message: Commit.
template<typename Request, typename Response, typename Begin, typename Take>
class Unary final : public Flight {
public:
    Unary(FirestoreBackend &backend, Request request, Begin begin, Take take)
        : Flight(backend), m_request(std::move(request)), m_begin(begin), m_take(take)
    {
    }
    void step(bool) override
    {
        if (m_status.ok())
            m_take(m_response, m_outcome);
        finish(m_status);
    }

private:
    void start() override
    {
        m_call = m_begin(m_stub, &m_context, m_request, &m_queue);
        m_call->Finish(&m_response, &m_status, this);
    }
    Request m_request;
    Begin m_begin;
    Take m_take;
    std::unique_ptr<grpc::ClientAsyncResponseReader<Response>> m_call;
    Response m_response;
    grpc::Status m_status;
};

// A call answered by a stream of messages: BatchGetDocuments, RunQuery.
template<typename Request, typename Response, typename Begin, typename Take>
class Streamed final : public Flight {
public:
    Streamed(FirestoreBackend &backend, Request request, Begin begin, Take take)
        : Flight(backend), m_request(std::move(request)), m_begin(begin), m_take(take)
    {
    }
    void step(bool ok) override
    {
        switch (m_stage) {
        case Stage::Starting:
        case Stage::Reading:
            if (ok) {
                if (m_stage == Stage::Reading)
                    m_take(m_response, m_outcome);
                m_stage = Stage::Reading;
                m_call->Read(&m_response, this);
                return;
            }
            // The stream ended, or never started: the status says which.
            m_stage = Stage::Finishing;
            m_call->Finish(&m_status, this);
            return;
        case Stage::Finishing: finish(m_status); return;
        }
    }

private:
    void start() override
    {
        m_call = m_begin(m_stub, &m_context, m_request, &m_queue);
        m_call->StartCall(this);
    }
    enum class Stage { Starting, Reading, Finishing };
    Request m_request;
    Begin m_begin;
    Take m_take;
    std::unique_ptr<grpc::ClientAsyncReader<Response>> m_call;
    Response m_response;
    grpc::Status m_status;
    Stage m_stage = Stage::Starting;
};

template<typename Response, typename Request, typename Begin, typename Take>
Unary<Request, Response, Begin, Take> unary(FirestoreBackend &backend, Request request, Begin begin, Take take)
{
    return {backend, std::move(request), begin, take};
}

template<typename Response, typename Request, typename Begin, typename Take>
Streamed<Request, Response, Begin, Take> streamed(FirestoreBackend &backend, Request request, Begin begin, Take take)
{
    return {backend, std::move(request), begin, take};
}

} // namespace

FirestoreBackend::FirestoreBackend(const StoreSettings &settings)
    : m_deadline(settings.deadline), m_stub(std::make_unique<Stub>()), m_calls(std::make_shared<Calls>())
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
        const firestore::CloudCredentials credentials = firestore::cloudCredentials(settings.credentialsFile, settings.trustedRoots);
        // The name the service's certificate and a self-signed token's audience are checked against,
        // wherever the address leads.
        args.SetString(GRPC_ARG_DEFAULT_AUTHORITY, "firestore.googleapis.com");
        m_channel = grpc::CreateCustomChannel(settings.serviceAddress.toStdString(), credentials.channel, args);
        if (credentials.who.isEmpty())
            qCWarning(lcFirestore).noquote() << "No Google credentials: the security rules of project" << settings.project
                                             << "are the only guard of its documents";
        else
            qCInfo(lcFirestore).noquote() << "Project" << settings.project << "is reached as" << credentials.who;
    }
    m_stub->stub = fs::Firestore::NewStub(m_channel);
    // One thread waits on the queue for every call: a call starts on the caller's thread without waking
    // another, and a stalled call holds up no other. gRPC's callback API costs more hand-overs.
    m_queue = std::make_unique<grpc::CompletionQueue>();
    m_poller = std::thread([queue = m_queue.get()] {
        void *tag = nullptr;
        bool ok = false;
        while (queue->Next(&tag, &ok))
            static_cast<Flight *>(tag)->step(ok);
    });
    qCDebug(lcFirestore) << "database" << m_database.c_str() << "at"
                         << (settings.emulatorHost.isEmpty() ? QStringLiteral("the cloud service") : settings.emulatorHost);
}

FirestoreBackend::~FirestoreBackend()
{
    m_calls->cancelAndWait();
    m_queue->Shutdown();
    m_poller.join();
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

QCoro::Task<std::optional<StoredDocument>> FirestoreBackend::fetch(DocumentRef doc)
{
    fs::BatchGetDocumentsRequest request;
    request.set_database(m_database);
    request.add_documents(documentName(doc));
    // The awaitable is a named local: GCC 12 mishandles temporaries with captures inside co_await.
    auto call = streamed<fs::BatchGetDocumentsResponse>(
        *this, std::move(request),
        [](fs::Firestore::Stub &stub, grpc::ClientContext *context, const fs::BatchGetDocumentsRequest &r, grpc::CompletionQueue *queue) {
            return stub.PrepareAsyncBatchGetDocuments(context, r, queue);
        },
        [](const fs::BatchGetDocumentsResponse &response, Outcome &out) {
            if (response.has_found()) {
                const auto &updated = response.found().update_time();
                out.document = StoredDocument{firestore::fromProto(response.found().fields()), {updated.seconds(), updated.nanos()}};
            }
        });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    co_return std::move(outcome.document);
}

QCoro::Task<std::vector<Revision>> FirestoreBackend::commit(std::vector<Write> writes)
{
    fs::CommitRequest request;
    request.set_database(m_database);
    for (const Write &write : writes) {
        fs::Write *w = request.add_writes();
        if (write.kind == WriteKind::Delete) {
            w->set_delete_(documentName(write.doc));
            continue;
        }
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
    auto call = unary<fs::CommitResponse>(
        *this, std::move(request),
        [](fs::Firestore::Stub &stub, grpc::ClientContext *context, const fs::CommitRequest &r, grpc::CompletionQueue *queue) {
            return stub.AsyncCommit(context, r, queue);
        },
        [](const fs::CommitResponse &response, Outcome &out) {
            // A write without its own time was stored at the commit's.
            for (const fs::WriteResult &result : response.write_results()) {
                const auto &time = result.has_update_time() ? result.update_time() : response.commit_time();
                out.revisions.push_back({time.seconds(), time.nanos()});
            }
        });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    co_return std::move(outcome.revisions);
}

QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> FirestoreBackend::list(CollectionRef collection, QString orderBy, int limit)
{
    fs::RunQueryRequest request;
    const QStringList owner = collection.segments().mid(0, collection.segments().size() - 1);
    request.set_parent(owner.isEmpty() ? m_database + "/documents" : documentName(DocumentRef(owner)));
    fs::StructuredQuery *query = request.mutable_structured_query();
    query->add_from()->set_collection_id(collection.id().toStdString());
    fs::StructuredQuery::Order *order = query->add_order_by();
    order->mutable_field()->set_field_path(orderBy.isEmpty() ? std::string("__name__") : firestore::maskFieldPath(orderBy));
    order->set_direction(fs::StructuredQuery::DESCENDING);
    query->mutable_limit()->set_value(limit);
    auto call = streamed<fs::RunQueryResponse>(
        *this, std::move(request),
        [](fs::Firestore::Stub &stub, grpc::ClientContext *context, const fs::RunQueryRequest &r, grpc::CompletionQueue *queue) {
            return stub.PrepareAsyncRunQuery(context, r, queue);
        },
        [](const fs::RunQueryResponse &response, Outcome &out) {
            if (response.has_document())
                out.documents.emplace_back(response.document().name(), firestore::fromProto(response.document().fields()));
        });
    Outcome outcome = co_await call;
    if (outcome.code != grpc::StatusCode::OK)
        throw toStoreError(outcome.code, outcome.message);
    std::vector<std::pair<DocumentRef, Fields>> found;
    found.reserve(outcome.documents.size());
    for (auto &[name, fields] : outcome.documents)
        found.emplace_back(collection.doc(QString::fromStdString(name.substr(name.rfind('/') + 1))), std::move(fields));
    // The service answers in this order already; the local emulator ignores "__name__" and keeps documents
    // without the field, so the order is made sure of here.
    orderNewestFirst(found, orderBy, limit);
    co_return found;
}

} // namespace lakvora::store

namespace lakvora::store {

// What links a feed on the Qt thread with its stream on the poller thread: either may end first.
struct ListenLink {
    std::mutex mutex;
    ChangeFeed *feed = nullptr;            // null once the feed is gone
    grpc::ClientContext *stream = nullptr; // the stream in flight, for the feed to cancel

    // Runs `what` on the feed's thread, unless the feed is gone by then.
    template<typename F>
    void post(F what)
    {
        std::lock_guard lock(mutex);
        if (feed)
            QMetaObject::invokeMethod(feed, std::move(what), Qt::QueuedConnection);
    }
};

// One Listen stream: started and stepped like every call of the queue, it reports to its feed and deletes
// itself when gRPC is done with it.
class FirestoreBackend::Listener final : public Flight {
public:
    Listener(FirestoreBackend &backend, fs::ListenRequest request, std::shared_ptr<ListenLink> link,
             std::function<void(const QString &)> changed, std::function<void(grpc::StatusCode, std::string)> ended)
        : Flight(backend), m_request(std::move(request)), m_link(std::move(link)), m_changed(std::move(changed)), m_ended(std::move(ended))
    {
        // A stream stays open for as long as it is watched.
        m_context.set_deadline(std::chrono::system_clock::time_point::max());
    }

    // Issues the stream, or answers false when the backend is shutting down.
    bool open()
    {
        if (!m_calls->begin(&m_context))
            return false;
        {
            std::lock_guard lock(m_link->mutex);
            m_link->stream = &m_context;
        }
        m_call = m_stub.PrepareAsyncListen(&m_context, &m_queue);
        m_call->StartCall(this);
        return true;
    }

    void step(bool ok) override
    {
        switch (m_stage) {
        case Stage::Starting:
            if (!ok)
                break;
            m_stage = Stage::Asking;
            m_call->Write(m_request, this);
            return;
        case Stage::Asking:
        case Stage::Reading:
            if (!ok)
                break;
            if (m_stage == Stage::Reading) {
                // The first answer of a stream is a change of anything; after it, every document written,
                // deleted or gone from the collection is a change of that one.
                const bool first = !m_answered;
                m_answered = true;
                std::optional<std::string> name;
                if (first)
                    name = std::string();
                else if (m_response.has_document_change())
                    name = m_response.document_change().document().name();
                else if (m_response.has_document_delete())
                    name = m_response.document_delete().document();
                else if (m_response.has_document_remove())
                    name = m_response.document_remove().document();
                if (name) {
                    const QString id = QString::fromStdString(name->substr(name->rfind('/') + 1));
                    auto changed = m_changed;
                    m_link->post([changed, id] { changed(id); });
                }
            }
            m_stage = Stage::Reading;
            m_call->Read(&m_response, this);
            return;
        case Stage::Finishing: {
            {
                std::lock_guard lock(m_link->mutex);
                m_link->stream = nullptr;
            }
            m_calls->end(&m_context);
            auto ended = m_ended;
            const grpc::StatusCode code = m_status.error_code();
            std::string message = m_status.error_message();
            m_link->post([ended, code, message] { ended(code, message); });
            delete this;
            return;
        }
        }
        // The stream ended, or never started: the status says which.
        m_stage = Stage::Finishing;
        m_call->Finish(&m_status, this);
    }

private:
    void start() override {}

    enum class Stage { Starting, Asking, Reading, Finishing };
    fs::ListenRequest m_request;
    std::shared_ptr<ListenLink> m_link;
    std::function<void(const QString &)> m_changed;
    std::function<void(grpc::StatusCode, std::string)> m_ended;
    std::unique_ptr<grpc::ClientAsyncReaderWriter<fs::ListenRequest, fs::ListenResponse>> m_call;
    fs::ListenResponse m_response;
    grpc::Status m_status;
    Stage m_stage = Stage::Starting;
    bool m_answered = false;
};

class FirestoreBackend::ListenFeed final : public ChangeFeed {
public:
    ListenFeed(FirestoreBackend &backend, fs::ListenRequest request) : m_backend(backend), m_request(std::move(request))
    {
        m_link->feed = this;
        m_retry.setSingleShot(true);
        QObject::connect(&m_retry, &QTimer::timeout, this, [this] { open(); });
        open();
    }
    ~ListenFeed() override
    {
        // The stream ends on its own thread after this; what it still posts finds no feed.
        std::lock_guard lock(m_link->mutex);
        m_link->feed = nullptr;
        if (m_link->stream)
            m_link->stream->TryCancel();
    }

private:
    void open()
    {
        auto *listener = new Listener(
            m_backend, m_request, m_link,
            [this](const QString &id) {
                m_backoff = std::chrono::seconds(1);
                emit changed(id);
            },
            [this](grpc::StatusCode code, const std::string &message) { lost(code, message); });
        if (!listener->open())
            delete listener; // the backend is closing: nothing more to watch
    }
    void lost(grpc::StatusCode code, const std::string &message)
    {
        if (code == grpc::StatusCode::CANCELLED)
            return;
        const StoreError error = toStoreError(code, message.empty() ? std::string("the stream ended") : message);
        qCInfo(lcFirestore).noquote()
            << QStringLiteral("The change stream was lost (%1); trying again in %2 s").arg(error.message()).arg(m_backoff.count());
        emit interrupted(error.message());
        m_retry.start(m_backoff);
        m_backoff = std::min(m_backoff * 2, std::chrono::seconds(16));
    }

    FirestoreBackend &m_backend;
    fs::ListenRequest m_request;
    std::shared_ptr<ListenLink> m_link = std::make_shared<ListenLink>();
    QTimer m_retry;
    std::chrono::seconds m_backoff{1};
};

std::unique_ptr<ChangeFeed> FirestoreBackend::watch(CollectionRef collection)
{
    fs::ListenRequest request;
    request.set_database(m_database);
    fs::Target *target = request.mutable_add_target();
    target->set_target_id(1);
    fs::Target::QueryTarget *query = target->mutable_query();
    const QStringList owner = collection.segments().mid(0, collection.segments().size() - 1);
    query->set_parent(owner.isEmpty() ? m_database + "/documents" : documentName(DocumentRef(owner)));
    query->mutable_structured_query()->add_from()->set_collection_id(collection.id().toStdString());
    return std::make_unique<ListenFeed>(*this, std::move(request));
}

} // namespace lakvora::store

// What a program that loads this library calls (see store::makeBackend); errors of the making are thrown
// as they are.
extern "C" Q_DECL_EXPORT lakvora::store::StoreBackend *lakvora_firestore_backend(const lakvora::store::StoreSettings &settings)
{
    return new lakvora::store::FirestoreBackend(settings);
}
