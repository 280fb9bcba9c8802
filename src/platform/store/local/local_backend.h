#pragma once

#include "../backend.h"

#include <chrono>
#include <map>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace lakvora::store {

// The embedded store: one SQLite file, one row per document with its fields as typed JSON. Each commit is
// one transaction; a document's revision is its update time in milliseconds, made to grow with every write; WAL and a busy timeout let the application and the operator tool share the file.
// Each commit is checkpointed into the store file at once, so that a lost log loses nothing.
class LocalBackend : public StoreBackend {
public:
    // Opens or creates the store. A file that is not a store of ours, or one of ours that is damaged, fails
    // with a StoreError that says which, and is left exactly as it was.
    static std::unique_ptr<LocalBackend> open(const QString &path);
    ~LocalBackend() override;

    QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) override;
    QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) override;
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) override;
    // Looks once a second whether another connection has committed (the file's data version), and reads
    // nothing while none has. Any commit counts, whatever it wrote.
    std::unique_ptr<ChangeFeed> watch(CollectionRef collection) override;

    const QString &path() const { return m_path; }
    // Grows whenever another connection commits to the file.
    qint64 dataVersion();
    // How often a commit looks whether the write-ahead log is still the file it writes to (tests shorten it).
    void setLogCheckInterval(std::chrono::milliseconds every) { m_logCheckEvery = every; }

    static constexpr int applicationId = 0x4c4b5641; // "LKVA"
    static int schemaVersion();

private:
    class Statement;
    LocalBackend(sqlite3 *db, QString path);
    void prepareKept();
    void finalizeKept();
    QString logPath() const;
    void checkpoint();
    void watchLog();
    void reconnect();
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
    // The log file this connection writes to, as it was when the store was opened.
    std::optional<std::pair<dev_t, ino_t>> m_logFile;
    std::chrono::steady_clock::time_point m_logCheckedAt;
    std::chrono::milliseconds m_logCheckEvery{std::chrono::minutes(1)};
};

} // namespace lakvora::store
