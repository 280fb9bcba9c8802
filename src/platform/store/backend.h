#pragma once

#include "paths.h"
#include "value.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>
#include <vector>

namespace lakvora::store {

// When a document was last written, as its store tells it: only ever compared, so that a write can
// require that nobody wrote the document since it was read.
struct Revision {
    qint64 seconds = 0;
    qint32 nanos = 0;
    bool operator==(const Revision &) const = default;
};

struct StoredDocument {
    Fields fields;
    Revision revision;
};

enum class WriteKind {
    Update, // the given fields only; creates a missing document unless a revision is required
    Set,    // replaces every field; creates a missing document
    Create, // fails with AlreadyExists when the document exists
    Delete, // removes the document (not its sub-collections); a missing one is no error
};

struct Write {
    DocumentRef doc;
    Fields fields;
    WriteKind kind = WriteKind::Update;
    // For an update: the document must exist with exactly this revision, else the whole commit fails
    // with FailedPrecondition.
    std::optional<Revision> unchangedSince = std::nullopt;
};

// Tells, on the Qt thread, that documents of one collection changed. Made by StoreBackend::watch; it
// watches from its making until it is destroyed, and must not outlive its backend.
class ChangeFeed : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // The document of that id was written or deleted; an empty id: any document may have changed (after a
    // lost connection the feed cannot know what it missed, and the embedded store does not say which).
    void changed(const QString &id);
    // The feed lost its source and is trying again; `reason` says why.
    void interrupted(const QString &reason);
};

// What a backend does; DocumentStore checks paths and shapes the operations on top of it.
class StoreBackend {
public:
    virtual ~StoreBackend() = default;

    // The document, or nothing when it does not exist. Paths arrive checked.
    virtual QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) = 0;
    // Applies every write or none of them, in order; answers each document's new revision.
    virtual QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) = 0;
    // At most `limit` documents of the collection, newest first: by `orderBy` descending (documents
    // without that field are left out, as the cloud store does), or by id when it is empty.
    virtual QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) = 0;
    // A feed of the collection's changes (its documents, not their sub-collections).
    virtual std::unique_ptr<ChangeFeed> watch(CollectionRef collection) = 0;
};

// The cloud store's listing order, for a backend that orders by itself: documents without `orderBy` left
// out, then newest first by that field (or by id when it is empty), ties by id as UTF-8 bytes, at most
// `limit` of them.
void orderNewestFirst(std::vector<std::pair<DocumentRef, Fields>> &documents, const QString &orderBy, int limit);

} // namespace lakvora::store
