#pragma once

#include "backend.h"
#include "store_error.h"

#include <memory>

namespace lakvora::store {

// One fetched copy of a document; every field is taken from it.
class DocumentSnapshot {
public:
    DocumentSnapshot() = default;
    DocumentSnapshot(DocumentRef ref, Fields fields, Revision revision = {})
        : m_ref(std::move(ref)), m_fields(std::move(fields)), m_revision(revision)
    {
    }

    const DocumentRef &ref() const { return m_ref; }
    const Fields &fields() const { return m_fields; }
    // The stored value, or nothing when the field is absent (a stored null is a value).
    std::optional<Value> field(const QString &name) const;
    // When this copy was written; a write may require that the document is still this copy.
    const Revision &revision() const { return m_revision; }

private:
    DocumentRef m_ref;
    Fields m_fields;
    Revision m_revision;
};

// Several writes that land together or not at all.
class WriteBatch {
public:
    // Only the given fields. With a revision, the document must still be that copy (and so exist).
    WriteBatch &update(DocumentRef doc, Fields fields, std::optional<Revision> unchangedSince = std::nullopt);
    WriteBatch &set(DocumentRef doc, Fields fields);
    // Fails the whole batch when the document exists.
    WriteBatch &create(DocumentRef doc, Fields fields);
    // The document alone: its sub-collections stay, as in the cloud store.
    WriteBatch &remove(DocumentRef doc);

    std::vector<Write> take() { return std::move(m_writes); }

private:
    std::vector<Write> m_writes;
};

// The document store that the rest of the program talks to. Every operation checks its path before the
// backend sees it and completes on the Qt thread; failures are thrown as StoreError, their text naming
// the operation and the document ("reading allPlayer/ana: unavailable").
class DocumentStore {
public:
    explicit DocumentStore(std::unique_ptr<StoreBackend> backend);
    ~DocumentStore();

    // A missing document is a NotFound error.
    QCoro::Task<DocumentSnapshot> get(DocumentRef doc);
    // The document, or nothing when it does not exist.
    QCoro::Task<std::optional<DocumentSnapshot>> find(DocumentRef doc);
    QCoro::Task<bool> exists(DocumentRef doc);
    QCoro::Task<void> update(DocumentRef doc, Fields fields);
    QCoro::Task<void> set(DocumentRef doc, Fields fields);
    // A new document under a random 20-character id.
    QCoro::Task<DocumentRef> add(CollectionRef collection, Fields fields);
    // Each written document's new revision, in the batch's order.
    QCoro::Task<std::vector<Revision>> commit(WriteBatch batch);
    // At most `limit` documents, newest first by the field `orderBy` (which they must have), or by id.
    QCoro::Task<std::vector<DocumentSnapshot>> list(CollectionRef collection, QString orderBy, int limit);
    // Tells when documents of the collection change, from now until the feed is destroyed; the feed must
    // not outlive the store.
    std::unique_ptr<ChangeFeed> watch(CollectionRef collection);

    StoreBackend &backend() { return *m_backend; }

    static QString newDocumentId();

private:
    QCoro::Task<std::vector<Revision>> apply(std::vector<Write> writes);

    std::unique_ptr<StoreBackend> m_backend;
};

} // namespace lakvora::store
