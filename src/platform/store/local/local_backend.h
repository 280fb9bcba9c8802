#pragma once

#include "../backend.h"

#include <map>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace lakvora::store {

// The embedded store: one SQLite file, one row per document with its fields as typed JSON. Each commit is
// one transaction; a document's revision is its update time in milliseconds, made to grow with every write; WAL and a busy timeout let the application and the operator tool share the file.
class LocalBackend : public StoreBackend {
public:
    // Opens or creates the store. A file that is not a store of ours (corrupt, or another program's
    // database) fails with a StoreError and is left exactly as it was.
    static std::unique_ptr<LocalBackend> open(const QString &path);
    ~LocalBackend() override;

    QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) override;
    QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) override;
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) override;

    const QString &path() const { return m_path; }

    static constexpr int applicationId = 0x4c4b5641; // "LKVA"
    static int schemaVersion();

private:
    class Statement;
    LocalBackend(sqlite3 *db, QString path);
    void prepareKept();
    void dropStaleCache();
    void remember(const DocumentRef &doc, const StoredDocument &document);
    std::optional<StoredDocument> lookUp(const DocumentRef &doc);
    std::optional<StoredDocument> fetchNow(const DocumentRef &doc);
    std::vector<Revision> commitNow(const std::vector<Write> &writes);
    std::vector<std::pair<DocumentRef, Fields>> listNow(const CollectionRef &collection, const QString &orderBy, int limit);

    sqlite3 *m_db;
    QString m_path;
    sqlite3_stmt *m_select = nullptr;
    sqlite3_stmt *m_upsert = nullptr;
    sqlite3_stmt *m_dataVersion = nullptr;
    // Decoded documents by path, valid while no other connection has committed.
    std::map<QString, StoredDocument> m_cache;
    qint64 m_cachedVersion = -1;
};

} // namespace lakvora::store
