#pragma once

#include "../backend.h"
#include "../store_settings.h"

#include <memory>
#include <string>
#include <thread>

namespace grpc {
class Channel;
class ClientContext;
class CompletionQueue;
}

namespace lakvora::store {

// Cloud Firestore over gRPC: BatchGetDocuments for reads, Commit for writes. Calls start on the caller's
// thread; one poller thread turns their answers into plain values and resumes the caller on the Qt thread.
class FirestoreBackend : public StoreBackend {
public:
    explicit FirestoreBackend(const StoreSettings &settings);
    // Cancels the calls still running and waits for them before the channel goes.
    ~FirestoreBackend() override;

    QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) override;
    QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) override;
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) override;
    // The service's Listen stream on the collection, opened again after a lost connection (1 s, then
    // longer up to 16 s between tries); nothing is polled.
    std::unique_ptr<ChangeFeed> watch(CollectionRef collection) override;

    const std::string &databaseName() const { return m_database; }

    struct Calls;
    struct Outcome;
    class Flight;
    class Listener;
    class ListenFeed;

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
    std::unique_ptr<grpc::CompletionQueue> m_queue;
    std::thread m_poller;
};

} // namespace lakvora::store
