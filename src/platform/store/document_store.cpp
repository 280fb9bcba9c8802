/*
 * Sits between the program and a StoreBackend: each operation checks its path, hands the work to
 * the backend and turns the answer into snapshots or revisions. Reads of one document go through
 * find() and writes through apply(), so the path check and the error text for each sort are in one
 * place. The coroutines take their arguments by value, so that these live in the coroutine's frame
 * while it waits. No document is kept between calls. orderNewestFirst() stands apart, as a helper
 * for backends.
 */
#include "document_store.h"

#include "platform/system/log_text.h"

#include <QRandomGenerator>

#include <algorithm>

namespace lakvora::store {

std::optional<Value> DocumentSnapshot::field(const QString &name) const
{
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        return std::nullopt;
    return it->second;
}

// Only this kind of write can carry a revision. The batch keeps the order of the calls, which is
// also the order of the revisions that commit() answers.
WriteBatch &WriteBatch::update(DocumentRef doc, Fields fields, std::optional<Revision> unchangedSince)
{
    m_writes.push_back({std::move(doc), std::move(fields), WriteKind::Update, unchangedSince});
    return *this;
}

WriteBatch &WriteBatch::set(DocumentRef doc, Fields fields)
{
    m_writes.push_back({std::move(doc), std::move(fields), WriteKind::Set, std::nullopt});
    return *this;
}

WriteBatch &WriteBatch::create(DocumentRef doc, Fields fields)
{
    m_writes.push_back({std::move(doc), std::move(fields), WriteKind::Create, std::nullopt});
    return *this;
}

WriteBatch &WriteBatch::remove(DocumentRef doc)
{
    m_writes.push_back({std::move(doc), {}, WriteKind::Delete, std::nullopt});
    return *this;
}

DocumentStore::DocumentStore(std::unique_ptr<StoreBackend> backend) : m_backend(std::move(backend)) {}

DocumentStore::~DocumentStore() = default;

QCoro::Task<std::optional<DocumentSnapshot>> DocumentStore::find(DocumentRef doc)
{
    doc.check();
    std::optional<StoredDocument> stored;
    try {
        // Passed as a copy, because the error text and the snapshot below still need the
        // reference.
        stored = co_await m_backend->fetch(doc);
    } catch (const StoreError &error) {
        throw error.during(QStringLiteral("reading ") + sys::forLog(doc.path()));
    }
    if (!stored)
        co_return std::nullopt;
    co_return DocumentSnapshot(doc, std::move(stored->fields), stored->revision);
}

QCoro::Task<DocumentSnapshot> DocumentStore::get(DocumentRef doc)
{
    std::optional<DocumentSnapshot> found = co_await find(doc);
    if (!found)
        throw StoreError(StoreError::Code::NotFound, QStringLiteral("reading %1: no such document").arg(sys::forLog(doc.path())));
    co_return std::move(*found);
}

QCoro::Task<bool> DocumentStore::exists(DocumentRef doc)
{
    std::optional<DocumentSnapshot> found = co_await find(std::move(doc));
    co_return found.has_value();
}

QCoro::Task<std::vector<Revision>> DocumentStore::apply(std::vector<Write> writes)
{
    // All paths are checked before anything is sent, so one bad path leaves every document as it
    // was.
    for (const Write &write : writes)
        write.doc.check();
    if (writes.empty())
        co_return {};
    // Named by the document that all of them belong to (a player and what lies under it), else the first.
    QStringList common = writes.front().doc.segments();
    for (const Write &write : writes) {
        const QStringList &segments = write.doc.segments();
        qsizetype same = 0;
        while (same < common.size() && same < segments.size() && common[same] == segments[same])
            ++same;
        // Paths alternate collection and document, so only an even number of segments names a
        // document. For allPlayer/ana and allPlayer/ana/games/g1 two segments agree and
        // allPlayer/ana remains. For allPlayer/ana and allPlayer/bob one agrees, 1 - 1 leaves
        // none, and the first write's path is used instead.
        common = common.mid(0, same - same % 2);
    }
    // Built before the commit, which moves the writes away and leaves no path for the error text.
    const QString what =
        QStringLiteral("writing ") + sys::forLog(common.isEmpty() ? writes.front().doc.path() : DocumentRef(common).path());
    try {
        co_return co_await m_backend->commit(std::move(writes));
    } catch (const StoreError &error) {
        throw error.during(what);
    }
}

// The batches are named locals: GCC 12 cannot keep a braced list alive across a suspension.
QCoro::Task<void> DocumentStore::update(DocumentRef doc, Fields fields)
{
    WriteBatch batch;
    batch.update(std::move(doc), std::move(fields));
    co_await apply(batch.take());
}

QCoro::Task<void> DocumentStore::set(DocumentRef doc, Fields fields)
{
    WriteBatch batch;
    batch.set(std::move(doc), std::move(fields));
    co_await apply(batch.take());
}

QCoro::Task<DocumentRef> DocumentStore::add(CollectionRef collection, Fields fields)
{
    collection.check();
    DocumentRef doc = collection.doc(newDocumentId());
    WriteBatch batch;
    // Created, not set: should the id be taken already, the call fails with AlreadyExists and the
    // existing document is not overwritten.
    batch.create(doc, std::move(fields));
    co_await apply(batch.take());
    co_return doc;
}

QCoro::Task<std::vector<Revision>> DocumentStore::commit(WriteBatch batch)
{
    co_return co_await apply(batch.take());
}

QCoro::Task<std::vector<DocumentSnapshot>> DocumentStore::list(CollectionRef collection, QString orderBy, int limit)
{
    collection.check();
    // This also guards the cast in orderNewestFirst(), where -1 would become a huge size_t and cut
    // nothing.
    if (limit < 1)
        throw StoreError(StoreError::Code::InvalidArgument, QStringLiteral("A listing needs a limit of at least 1"));
    std::vector<std::pair<DocumentRef, Fields>> found;
    try {
        found = co_await m_backend->list(collection, std::move(orderBy), limit);
    } catch (const StoreError &error) {
        throw error.during(QStringLiteral("listing ") + sys::forLog(collection.path()));
    }
    std::vector<DocumentSnapshot> snapshots;
    snapshots.reserve(found.size());
    // A listing brings no revisions, so these snapshots keep the default of 0 seconds and 0 nanos.
    // An update that requires an unchanged document needs the revision from find() or get().
    for (auto &[ref, fields] : found)
        snapshots.emplace_back(std::move(ref), std::move(fields));
    co_return snapshots;
}

std::unique_ptr<ChangeFeed> DocumentStore::watch(CollectionRef collection)
{
    // This is no coroutine, so a bad path throws at the call itself and not at a later co_await.
    collection.check();
    return m_backend->watch(std::move(collection));
}

void orderNewestFirst(std::vector<std::pair<DocumentRef, Fields>> &documents, const QString &orderBy, int limit)
{
    if (!orderBy.isEmpty()) {
        // Has to come before the sort, whose comparison reads the field with at() and needs it in
        // every document.
        std::erase_if(documents, [&orderBy](const auto &document) { return !document.second.count(orderBy); });
    }
    std::stable_sort(documents.begin(), documents.end(), [&orderBy](const auto &a, const auto &b) {
        const int order = orderBy.isEmpty() ? 0 : compareValues(a.second.at(orderBy), b.second.at(orderBy));
        // The ids are compared as UTF-8 because QString compares UTF-16 units, which order some
        // characters differently: U+1F600 starts with the unit D83D and sorts below U+FF01, but
        // its first UTF-8 byte F0 is above EF.
        return order != 0 ? order > 0 : a.first.id().toUtf8() > b.first.id().toUtf8();
    });
    // Cut only after the sort, so that the oldest documents are the ones dropped.
    if (documents.size() > size_t(limit))
        documents.resize(size_t(limit));
}

QString DocumentStore::newDocumentId()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // QRandomGenerator::system() draws from the operating system's CSPRNG.
    QRandomGenerator *rng = QRandomGenerator::system();
    // Twenty draws from 62 characters give about 119 random bits, so ids need no look-up before
    // use. The loop writes every character left uninitialized here.
    QString id(20, Qt::Uninitialized);
    for (QChar &c : id)
        c = QLatin1Char(alphabet[rng->bounded(62)]);
    return id;
}

} // namespace lakvora::store
