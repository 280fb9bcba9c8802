#pragma once

#include "../backend.h"
#include "../store_settings.h"

#include <memory>
#include <string>

class QThreadPool;

namespace grpc {
class Channel;
class ClientContext;
}

namespace lakvora::store {

// Cloud Firestore over gRPC: BatchGetDocuments for reads, Commit for writes. Calls run on worker threads,
// their answers are turned into plain values there and resume the caller on the Qt thread.
class FirestoreBackend : public StoreBackend {
public:
    explicit FirestoreBackend(const StoreSettings &settings);
    // Cancels the calls still running and waits for them before the channel goes.
    ~FirestoreBackend() override;

    QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) override;
    QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) override;
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) override;

    const std::string &databaseName() const { return m_database; }

    struct Calls;
    struct Outcome;

private:
    void prepare(grpc::ClientContext &context) const;
    std::string documentName(const DocumentRef &doc) const;

    std::string m_database;
    std::string m_routingHeader;
    std::chrono::milliseconds m_deadline;
    std::shared_ptr<grpc::Channel> m_channel;
    struct Stub;
    std::unique_ptr<Stub> m_stub;
    std::shared_ptr<Calls> m_calls;
    std::unique_ptr<QThreadPool> m_pool;

    template<typename Call>
    class OnWorker;
    template<typename Call>
    OnWorker<Call> onWorker(std::shared_ptr<grpc::ClientContext> context, Call call);
};

} // namespace lakvora::store
