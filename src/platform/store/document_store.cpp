#include "document_store.h"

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

DocumentStore::DocumentStore(std::unique_ptr<StoreBackend> backend)
    : m_backend(std::move(backend))
{
}

DocumentStore::~DocumentStore() = default;

QCoro::Task<DocumentSnapshot> DocumentStore::get(DocumentRef doc)
{
    doc.check();
    std::optional<Fields> fields = co_await m_backend->fetch(doc);
    if (!fields)
        throw StoreError(StoreError::Code::NotFound, QStringLiteral("No document to get: ") + doc.path());
    co_return DocumentSnapshot(doc, std::move(*fields));
}

QCoro::Task<bool> DocumentStore::exists(DocumentRef doc)
{
    doc.check();
    std::optional<Fields> fields = co_await m_backend->fetch(doc);
    co_return fields.has_value();
}

QCoro::Task<void> DocumentStore::update(DocumentRef doc, Fields fields)
{
    doc.check();
    co_await m_backend->write(doc, std::move(fields), StoreBackend::WriteKind::Update);
}

QCoro::Task<void> DocumentStore::set(DocumentRef doc, Fields fields)
{
    doc.check();
    co_await m_backend->write(doc, std::move(fields), StoreBackend::WriteKind::Set);
}

QCoro::Task<DocumentRef> DocumentStore::add(CollectionRef collection, Fields fields)
{
    collection.check();
    DocumentRef doc = collection.doc(newDocumentId());
    co_await m_backend->write(doc, std::move(fields), StoreBackend::WriteKind::Create);
    co_return doc;
}

QCoro::Task<std::vector<DocumentSnapshot>> DocumentStore::list(CollectionRef collection, QString orderBy, int limit)
{
    collection.check();
    if (limit < 1)
        throw StoreError(StoreError::Code::InvalidArgument, QStringLiteral("A listing needs a limit of at least 1"));
    std::vector<std::pair<DocumentRef, Fields>> found = co_await m_backend->list(collection, std::move(orderBy), limit);
    std::vector<DocumentSnapshot> snapshots;
    snapshots.reserve(found.size());
    for (auto &[ref, fields] : found)
        snapshots.emplace_back(std::move(ref), std::move(fields));
    co_return snapshots;
}

void orderNewestFirst(std::vector<std::pair<DocumentRef, Fields>> &documents, const QString &orderBy, int limit)
{
    if (!orderBy.isEmpty()) {
        std::erase_if(documents, [&orderBy](const auto &document) { return !document.second.count(orderBy); });
    }
    std::stable_sort(documents.begin(), documents.end(), [&orderBy](const auto &a, const auto &b) {
        const int order = orderBy.isEmpty() ? 0 : compareValues(a.second.at(orderBy), b.second.at(orderBy));
        return order != 0 ? order > 0 : a.first.id().toUtf8() > b.first.id().toUtf8();
    });
    if (documents.size() > size_t(limit))
        documents.resize(size_t(limit));
}

QString DocumentStore::newDocumentId()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // QRandomGenerator::system() draws from the operating system's CSPRNG.
    QRandomGenerator *rng = QRandomGenerator::system();
    QString id(20, Qt::Uninitialized);
    for (QChar &c : id)
        c = QLatin1Char(alphabet[rng->bounded(62)]);
    return id;
}

} // namespace lakvora::store
