#pragma once

#include "backend.h"
#include "store_error.h"

#include <memory>

namespace lakvora::store {

// One fetched copy of a document; every field is taken from it.
class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(DocumentRef ref, Fields fields) : m_ref(std::move(ref)), m_fields(std::move(fields)) {}

    const DocumentRef &ref() const { return m_ref; }
    const Fields &fields() const { return m_fields; }
    // The stored value, or nothing when the field is absent (a stored null is a value).
    std::optional<Value> field(const QString &name) const;

private:
    DocumentRef m_ref;
    Fields m_fields;
};

// The document store that the rest of the program talks to. Every operation checks its path before the
// backend sees it and completes on the Qt thread; failures are thrown as StoreError.
class DocumentStore {
public:
    explicit DocumentStore(std::unique_ptr<StoreBackend> backend);
    ~DocumentStore();

    // A missing document is a NotFound error.
    QCoro::Task<DocumentSnapshot> get(DocumentRef doc);
    QCoro::Task<bool> exists(DocumentRef doc);
    QCoro::Task<void> update(DocumentRef doc, Fields fields);
    QCoro::Task<void> set(DocumentRef doc, Fields fields);
    // A new document under a random 20-character id.
    QCoro::Task<DocumentRef> add(CollectionRef collection, Fields fields);
    // At most `limit` documents, newest first by the field `orderBy` (which they must have), or by id.
    QCoro::Task<std::vector<DocumentSnapshot>> list(CollectionRef collection, QString orderBy, int limit);

    StoreBackend &backend() { return *m_backend; }

    static QString newDocumentId();

private:
    std::unique_ptr<StoreBackend> m_backend;
};

} // namespace lakvora::store
