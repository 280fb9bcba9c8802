#pragma once

#include "paths.h"
#include "value.h"

#include <QCoroTask>

#include <optional>
#include <vector>

namespace lakvora::store {

// What a backend does; DocumentStore checks paths and shapes the operations on top of it.
class StoreBackend {
public:
    enum class WriteKind {
        Update, // the given fields only; creates a missing document
        Set,    // replaces every field; creates a missing document
        Create, // fails with AlreadyExists when the document exists
    };

    virtual ~StoreBackend() = default;

    // The document's fields, or nothing when it does not exist. Paths arrive checked.
    virtual QCoro::Task<std::optional<Fields>> fetch(DocumentRef doc) = 0;
    virtual QCoro::Task<void> write(DocumentRef doc, Fields fields, WriteKind kind) = 0;
    // At most `limit` documents of the collection, newest first: by `orderBy` descending (documents
    // without that field are left out, as the cloud store does), or by id when it is empty.
    virtual QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) = 0;
};

// The cloud store's listing order, for a backend that orders by itself: documents without `orderBy` left
// out, then newest first by that field (or by id when it is empty), ties by id as UTF-8 bytes, at most
// `limit` of them.
void orderNewestFirst(std::vector<std::pair<DocumentRef, Fields>> &documents, const QString &orderBy, int limit);

} // namespace lakvora::store
