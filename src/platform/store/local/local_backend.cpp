#include "local_backend.h"

#include "../store_error.h"
#include "typed_json.h"
#include "platform/time/turn_end.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTimer>

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <coroutine>
#include <functional>

namespace lakvora::store {

Q_LOGGING_CATEGORY(lcLocalStore, "lakvora.store.local")

namespace {

// Numbered migrations: entry i brings the schema from version i to i + 1.
const char *const migrations[] = {
    R"sql(
CREATE TABLE documents (
  collection TEXT NOT NULL,      -- path of the parent collection, such as allPlayer/demo/timePlayed
  id         TEXT NOT NULL,
  fields     TEXT NOT NULL,      -- the fields as typed JSON
  created_ms INTEGER NOT NULL,   -- milliseconds since the epoch, UTC
  updated_ms INTEGER NOT NULL,
  PRIMARY KEY (collection, id)
) WITHOUT ROWID;
)sql",
};

// Must be called before anything else uses the connection, because sqlite3_errmsg describes the
// most recent call on it.
[[noreturn]] void fail(sqlite3 *db, const QString &what, StoreError::Code code = StoreError::Code::Internal)
{
    throw StoreError(code, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

StoreError::Code codeFor(int rc)
{
    // The low byte is the primary code, and extended codes carry detail above it:
    // SQLITE_IOERR_READ is 266, and 266 & 0xff gives 10, which is SQLITE_IOERR. Without the mask
    // an extended code would fall through to Internal.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
    case SQLITE_FULL: return StoreError::Code::Unavailable;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH: return StoreError::Code::PermissionDenied;
    case SQLITE_CONSTRAINT: return StoreError::Code::AlreadyExists;
    default: return StoreError::Code::Internal;
    }
}

} // namespace

// A prepared statement that finalises itself, or one of the backend's kept statements, which is only reset.
class LocalBackend::Statement {
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            fail(db, QStringLiteral("Embedded store query failed"));
    }
    // Borrows the statement: the backend still owns it and finalises it in finalizeKept. Two
    // Statement objects must not use the same kept statement at once, since they would share its
    // bindings and its position in the rows.
    Statement(sqlite3 *db, sqlite3_stmt *kept) : m_db(db), m_stmt(kept), m_kept(true) {}
    ~Statement()
    {
        if (m_kept) {
            // The reset ends the read that a half-stepped SELECT still holds open and makes the
            // statement ready for its next user. Bindings survive a reset, so they are cleared
            // separately.
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
        } else {
            sqlite3_finalize(m_stmt);
        }
    }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is destroyed when bind returns,
        // well before the statement is stepped.
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int i, const QByteArray &text) { sqlite3_bind_text(m_stmt, i, text.constData(), int(text.size()), SQLITE_TRANSIENT); }
    void bind(int i, qint64 value) { sqlite3_bind_int64(m_stmt, i, value); }

    // True while there is a row.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // Anything but a row or the end becomes an exception, so a loop over step() cannot mistake
        // a failed read for the end of the rows.
        throw StoreError(codeFor(rc), QStringLiteral("Embedded store: ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QByteArray text(int column) const
    {
        // The bytes are copied, because SQLite's pointer is valid only until the next step, reset
        // or finalise of the statement.
        return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column)), sqlite3_column_bytes(m_stmt, column));
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_kept = false;
};

namespace {

void exec(sqlite3 *db, const char *sql)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        // The text is copied before sqlite3_free releases the buffer. SQLite may leave message
        // null, for instance when memory runs out, and then the generic text for the code is used.
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        throw StoreError(codeFor(rc), QStringLiteral("Embedded store: ") + text);
    }
}

bool readOnlyCode(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM || primary == SQLITE_AUTH;
}

StoreError readOnly(const QString &path, const QString &detail)
{
    return StoreError(
        StoreError::Code::PermissionDenied,
        QStringLiteral("The embedded store %1 cannot be written (%2): Lakvora needs to write the file and its folder").arg(path, detail));
}

// Whether a file that SQLite cannot read was one of ours: our application id in an intact header, or the
// text of our table's schema on the first page when the header itself was overwritten.
bool damagedStoreOfOurs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // 65536 bytes is SQLite's largest page size, so the first page is covered whatever page size
    // the file has.
    const QByteArray head = file.read(65536);
    if (head.size() >= 72 && head.startsWith(QByteArrayLiteral("SQLite format 3\0"))) {
        // The application id is a big-endian 32-bit number at offset 68 of the header, hence the
        // minimum of 72 bytes above. Bytes 00 00 01 02 would read as 258.
        const auto *b = reinterpret_cast<const unsigned char *>(head.constData()) + 68;
        if (((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3])) == quint32(LocalBackend::applicationId))
            return true;
    }
    // This must match the opening of the first migration character for character, line break and
    // indentation included, because SQLite keeps the text of a CREATE TABLE as it was written.
    // Reformatting that migration would stop this test from recognising new files.
    return head.contains(QByteArrayLiteral("CREATE TABLE documents (\n  collection TEXT NOT NULL"));
}

StoreError damaged(const QString &path, const QString &detail)
{
    return StoreError(StoreError::Code::InvalidArgument,
                      QStringLiteral("The embedded store %1 is damaged (%2). It was left as it is: restore it from a backup, or move it "
                                     "aside to start with an empty store")
                          .arg(path, detail));
}

// Runs a query for a single integer and returns 0 when it yields no row. SQLite reads the file
// lazily, so the first call in open is where a foreign or broken file shows itself. Failures are
// sorted in order: no right to write, then a damaged store of ours, then everything else as not a
// store, except that busy or I/O trouble stays Unavailable so that it is not taken for a wrong
// file.
qint64 pragma(sqlite3 *db, const char *sql, const QString &path)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    qint64 value = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK && rc != SQLITE_DONE && readOnlyCode(rc))
        throw readOnly(path, QString::fromUtf8(sqlite3_errmsg(db)));
    const int primary = rc & 0xff;
    if ((primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT) && damagedStoreOfOurs(path))
        throw damaged(path, QString::fromUtf8(sqlite3_errmsg(db)));
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw StoreError(codeFor(rc) == StoreError::Code::Unavailable ? StoreError::Code::Unavailable : StoreError::Code::InvalidArgument,
                         QStringLiteral("Not a Lakvora store: %1: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db))));
    return value;
}

// SQLite's quick check reads every page once; damage anywhere in the file shows here, at opening, instead of
// as a failed read in the middle of a round.
void checkIntact(sqlite3 *db, const QString &path)
{
    sqlite3_stmt *stmt = nullptr;
    // The argument ends the check after three problems, which keeps the message short. An intact
    // file answers with the single row "ok", and any other list of rows is treated as damage
    // below.
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(3)", -1, &stmt, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            problems.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))));
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    // Read before the finalise, while the connection still describes the failed step.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) {
        const int primary = rc & 0xff;
        if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
            throw damaged(path, message);
        throw StoreError(codeFor(rc), QStringLiteral("Cannot check the embedded store %1: %2").arg(path, message));
    }
    if (problems != QStringList{QStringLiteral("ok")})
        throw damaged(path, problems.join(QStringLiteral("; ")).simplified());
}

sqlite3 *connect(const QString &path)
{
    sqlite3 *db = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // NOMUTEX drops SQLite's own locking, so the connection must not be used by two threads at the
    // same time.
    const int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails, and it has to be closed;
        // closing null does nothing.
        sqlite3_close(db);
        throw StoreError(StoreError::Code::Unavailable, QStringLiteral("Cannot open the embedded store %1: %2").arg(path, message));
    }
    // A lock held by another connection is waited for up to five seconds before SQLITE_BUSY is
    // reported. The work runs on the caller's thread, which is blocked for that long.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

void useLog(sqlite3 *db)
{
    exec(db, "PRAGMA journal_mode=WAL");
    // In WAL mode NORMAL stays consistent after a crash and spares an fsync per write.
    exec(db, "PRAGMA synchronous=NORMAL");
}

// Which file is at the path now, or nothing when none is.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Device and inode together tell a file from another one later created under the same path,
    // which comparing paths could not.
    return std::pair(st.st_dev, st.st_ino);
}

// Undoes an open transaction unless it was committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at the start. What is read inside the transaction therefore
    // cannot be changed by another connection before the writes that depend on it, and waiting for
    // the lock happens here, not halfway through.
    explicit Transaction(sqlite3 *db) : m_db(db) { exec(db, "BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        // Calls sqlite3_exec directly because exec can throw, which a destructor running during
        // unwinding must not do.
        if (!m_done)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit()
    {
        exec(m_db, "COMMIT");
        // Set only after COMMIT went through; if it throws, the destructor still rolls back.
        m_done = true;
    }

private:
    sqlite3 *m_db;
    bool m_done = false;
};

QString collectionOf(const DocumentRef &doc)
{
    return doc.parent().path();
}

// Resumes the caller on a later turn of the event loop.
struct NextTurn {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) const
    {
        // The handle is resumed from the event loop, never from inside this call, so a caller sees
        // the same order of events whether the work was quick or slow.
        time::atTurnEnd(nullptr, [caller] { caller.resume(); });
    }
    void await_resume() const noexcept {}
};

// The work is done at once, in call order; the caller resumes on a later turn of the event loop, as it
// would with the cloud store, and receives the work's result or its error there.
template<typename T>
QCoro::Task<T> resumeLater(std::function<T()> work)
{
    std::optional<T> result;
    std::exception_ptr error;
    try {
        result = work();
    } catch (...) {
        // The error is stored and rethrown after the suspension, since co_await is not allowed
        // inside a catch block. When error is empty, result is certain to hold a value.
        error = std::current_exception();
    }
    co_await NextTurn{};
    if (error)
        std::rethrow_exception(error);
    co_return std::move(*result);
}

} // namespace

int LocalBackend::schemaVersion()
{
    return int(std::size(migrations));
}

std::unique_ptr<LocalBackend> LocalBackend::open(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() && !QDir().mkpath(info.absolutePath()))
        throw StoreError(StoreError::Code::Unavailable,
                         QStringLiteral("Cannot create the folder of the embedded store: ") + info.absolutePath());

    sqlite3 *db = connect(path);
    // From here the backend owns the connection, so each throw below closes it through the
    // destructor.
    std::unique_ptr<LocalBackend> backend(new LocalBackend(db, path));

    // Look before writing anything: a file that is not ours must stay untouched.
    const qint64 appId = pragma(db, "PRAGMA application_id", path);
    const qint64 version = pragma(db, "PRAGMA user_version", path);
    const qint64 objects = pragma(db, "SELECT count(*) FROM sqlite_schema", path);
    // All three must be zero: a new or empty file qualifies, while a database with tables but no
    // application id does not and is refused below.
    const bool fresh = appId == 0 && version == 0 && objects == 0;
    if (sqlite3_db_readonly(db, "main") == 1)
        throw readOnly(path, QStringLiteral("it is read-only"));
    if (!fresh && appId != applicationId)
        throw StoreError(StoreError::Code::InvalidArgument,
                         QStringLiteral("Not a Lakvora store: %1: it is another program's database").arg(path));
    if (!fresh)
        checkIntact(db, path);
    if (version > schemaVersion())
        throw StoreError(StoreError::Code::InvalidArgument,
                         QStringLiteral("The embedded store %1 was written by a newer version (schema %2, this program knows %3)")
                             .arg(path)
                             .arg(version)
                             .arg(schemaVersion()));

    // Comes after all the refusals because it changes the file, and before the transaction because
    // SQLite cannot switch the journal mode inside one.
    useLog(db);
    if (version < schemaVersion()) {
        Transaction transaction(db);
        // Another process may have migrated between our look and the lock.
        const qint64 current = pragma(db, "PRAGMA user_version", path);
        // Starts from the version read under the lock. A fresh file has 0, so entry 0 runs; if
        // another process has already brought it to 1, the loop does nothing, where running entry
        // 0 again would fail on the existing table.
        for (qint64 v = current; v < schemaVersion(); ++v)
            exec(db, migrations[v]);
        // Both numbers live in the file header and are written in the same transaction as the
        // tables, so a crash cannot leave a new schema with an old version number.
        exec(db, QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2")
                     .arg(applicationId)
                     .arg(schemaVersion())
                     .toUtf8()
                     .constData());
        transaction.commit();
    }
    // Has to follow the migration: preparing a statement fails while the documents table does not
    // exist.
    backend->prepareKept();
    backend->m_logFile = fileIdentity(backend->logPath());
    backend->m_logCheckedAt = std::chrono::steady_clock::now();
    return backend;
}

QString LocalBackend::logPath() const
{
    return m_path + QStringLiteral("-wal");
}

void LocalBackend::checkpoint()
{
    // Passive: it waits for nobody, and what a reader still needs is copied on a later commit.
    sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

// Runs after a commit, and at most once per m_logCheckEvery. The log must still be the very file
// noted at opening or at the last reconnect; for the -shm file it is enough that one exists.
void LocalBackend::watchLog()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - m_logCheckedAt < m_logCheckEvery)
        return;
    m_logCheckedAt = now;
    if (m_logFile && fileIdentity(logPath()) == m_logFile && fileIdentity(m_path + QStringLiteral("-shm")))
        return;
    qCWarning(lcLocalStore).noquote()
        << QStringLiteral("The write-ahead log of the embedded store %1 was deleted or replaced while in use; what it held is in the "
                          "store file, and the store is opened again. Leave %1-wal and %1-shm alone while Lakvora runs")
               .arg(m_path);
    reconnect();
}

void LocalBackend::reconnect()
{
    // Whatever the lost log still holds goes into the store file first.
    sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    sqlite3 *fresh = nullptr;
    try {
        // The replacement is opened completely before the old connection is given up, so a failure
        // leaves m_db and its statements as they were.
        fresh = connect(m_path);
        useLog(fresh);
    } catch (const StoreError &error) {
        // The old connection still works for this process; the next look tries again.
        sqlite3_close_v2(fresh);
        qCWarning(lcLocalStore).noquote() << error.message();
        return;
    }
    // The log is kept on close, so that closing cannot remove the one the new connection has just made.
    int keep = 1;
    sqlite3_file_control(m_db, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    // The kept statements belong to the old connection and cannot run on the new one; they go
    // before it is closed and are prepared again below.
    finalizeKept();
    sqlite3_close_v2(m_db);
    m_db = fresh;
    m_cache.clear();
    // data_version values can be compared only within one connection. With -1 the next
    // dropStaleCache sees a difference and starts from an empty cache.
    m_cachedVersion = -1;
    prepareKept();
    m_logFile = fileIdentity(logPath());
}

void LocalBackend::prepareKept()
{
    const auto prepare = [this](const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            fail(m_db, QStringLiteral("Embedded store query failed"));
        return stmt;
    };
    m_select = prepare("SELECT fields, updated_ms FROM documents WHERE collection = ?1 AND id = ?2");
    // On a conflict only fields and updated_ms are replaced, so created_ms keeps the time of the
    // first insert.
    m_upsert = prepare("INSERT INTO documents (collection, id, fields, created_ms, updated_ms) VALUES (?1, ?2, ?3, ?4, ?5) "
                       "ON CONFLICT (collection, id) DO UPDATE SET fields = excluded.fields, updated_ms = excluded.updated_ms");
    m_dataVersion = prepare("PRAGMA data_version");
}

// The number changes when another connection commits and stays put for commits on this one.
// Reading it consumes nothing: the cache and every feed compare it with a value they remember
// themselves.
qint64 LocalBackend::dataVersion()
{
    Statement version(m_db, m_dataVersion);
    version.step();
    return version.integer(0);
}

// The collection is not looked at: a commit by another connection anywhere in the store raises
// changed, and this backend's own commits raise nothing. The timer is a child of the feed and ends
// with it, but its handler uses this backend, which must outlive the feed.
std::unique_ptr<ChangeFeed> LocalBackend::watch(CollectionRef)
{
    auto feed = std::make_unique<ChangeFeed>();
    auto *poll = new QTimer(feed.get());
    // The starting value is taken now, so a commit that lands before the first tick is still
    // reported.
    QObject::connect(poll, &QTimer::timeout, feed.get(), [this, feed = feed.get(), seen = dataVersion()]() mutable {
        try {
            const qint64 now = dataVersion();
            if (now != seen) {
                seen = now;
                emit feed->changed(QString());
            }
        } catch (const StoreError &error) {
            emit feed->interrupted(error.message());
        }
    });
    poll->start(std::chrono::seconds(1));
    return feed;
}

void LocalBackend::dropStaleCache()
{
    // Another connection (the operator tool, a second window) committed since we last looked: what we
    // remember may be out of date.
    const qint64 current = dataVersion();
    if (current != m_cachedVersion) {
        m_cache.clear();
        m_cachedVersion = current;
    }
}

void LocalBackend::remember(const DocumentRef &doc, const StoredDocument &document)
{
    // Bounded: the documents read again and again are a handful per player.
    if (m_cache.size() >= 256)
        m_cache.clear();
    m_cache.insert_or_assign(doc.path(), document);
}

LocalBackend::LocalBackend(sqlite3 *db, QString path) : m_db(db), m_path(std::move(path)) {}

LocalBackend::~LocalBackend()
{
    finalizeKept();
    sqlite3_close_v2(m_db);
}

void LocalBackend::finalizeKept()
{
    for (sqlite3_stmt **stmt : {&m_select, &m_upsert, &m_dataVersion}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
}

std::optional<StoredDocument> LocalBackend::fetchNow(const DocumentRef &doc)
{
    dropStaleCache();
    return lookUp(doc);
}

namespace {

Revision revisionAt(qint64 ms)
{
    // 5123 ms becomes 5 seconds and 123000000 nanoseconds, and millisecondsOf turns that back into
    // 5123. Stored times are whole milliseconds, so the round trip loses nothing and revisions can
    // be compared for equality.
    return {ms / 1000, qint32(ms % 1000) * 1000000};
}

qint64 millisecondsOf(const Revision &revision)
{
    return revision.seconds * 1000 + revision.nanos / 1000000;
}

} // namespace

// Expects dropStaleCache to have been called just before; it does not check the cache's age
// itself. A missing document is not remembered, so asking for it again runs the query again.
std::optional<StoredDocument> LocalBackend::lookUp(const DocumentRef &doc)
{
    const auto cached = m_cache.find(doc.path());
    if (cached != m_cache.end())
        return cached->second;
    Statement select(m_db, m_select);
    select.bind(1, collectionOf(doc));
    select.bind(2, doc.id());
    if (!select.step())
        return std::nullopt;
    StoredDocument document{local::decodeFields(select.text(0)), revisionAt(select.integer(1))};
    remember(doc, document);
    return document;
}

// Applies the writes in order, all or none: any throw unwinds the transaction, which rolls back.
// The result has one revision per write, at the same index.
std::vector<Revision> LocalBackend::commitNow(const std::vector<Write> &writes)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Transaction transaction(m_db);
    // Done under the write lock, so no other connection can commit between this check and the
    // lookups below.
    dropStaleCache();
    // What this commit wrote so far: a later write of the same document builds on it, and only a
    // committed transaction may reach the cache.
    std::map<QString, StoredDocument> written;
    // Documents only ever created (result records) are not kept in the cache.
    std::vector<DocumentRef> kept;
    std::vector<QString> gone;
    std::vector<Revision> revisions;
    for (const Write &write : writes) {
        const QString path = write.doc.path();
        std::optional<StoredDocument> existing;
        // The order matters: a document deleted and then created again in this commit is in both
        // written and gone, and its new content counts. One that is only in gone must not be
        // looked up, because the cache may still hold its old copy.
        if (auto it = written.find(path); it != written.end())
            existing = it->second;
        else if (std::find(gone.begin(), gone.end(), path) == gone.end())
            existing = lookUp(write.doc);
        if (write.kind == WriteKind::Delete) {
            Statement remove(m_db, "DELETE FROM documents WHERE collection = ?1 AND id = ?2");
            remove.bind(1, collectionOf(write.doc));
            remove.bind(2, write.doc.id());
            remove.step();
            written.erase(path);
            gone.push_back(path);
            // A deleted document has no revision; the cloud store answers none either.
            revisions.push_back({});
            continue;
        }
        if (existing && write.kind == WriteKind::Create)
            throw StoreError(StoreError::Code::AlreadyExists, QStringLiteral("Document already exists: ") + path);
        if (write.unchangedSince) {
            if (!existing)
                throw StoreError(StoreError::Code::FailedPrecondition, QStringLiteral("the document does not exist"));
            if (!(existing->revision == *write.unchangedSince))
                throw StoreError(StoreError::Code::FailedPrecondition, QStringLiteral("the document was written since it was read"));
        }
        StoredDocument stored{write.fields, {}};
        // An update merges: with {a:1, b:2} stored and {b:3} written, the result is {a:1, b:3}.
        // Fields it does not name stay, whereas other kinds replace the whole set.
        if (existing && write.kind == WriteKind::Update) {
            stored.fields = existing->fields;
            for (const auto &[name, value] : write.fields)
                stored.fields.insert_or_assign(name, value);
        }
        // Two writes within one millisecond still get distinct revisions.
        const qint64 updated = existing ? std::max(now, millisecondsOf(existing->revision) + 1) : now;
        stored.revision = revisionAt(updated);
        Statement upsert(m_db, m_upsert);
        upsert.bind(1, collectionOf(write.doc));
        upsert.bind(2, write.doc.id());
        upsert.bind(3, local::encodeFields(stored.fields));
        upsert.bind(4, now);
        upsert.bind(5, updated);
        upsert.step();
        // lookUp has put an existing document into the cache, so overwriting it lands here and its
        // old copy is replaced after the commit.
        if (m_cache.count(path) || write.kind == WriteKind::Update)
            kept.push_back(write.doc);
        revisions.push_back(stored.revision);
        written.insert_or_assign(path, std::move(stored));
    }
    transaction.commit();
    checkpoint();
    // Must come after the commit: reconnect may close the connection that transaction still points
    // to, and only because it is marked done does its destructor leave that handle alone.
    watchLog();
    // Our own commit leaves data_version as it is, so these copies stay right.
    for (const QString &path : gone)
        m_cache.erase(path);
    for (const DocumentRef &doc : kept) {
        // A document written and later deleted in the same commit is in kept but no longer in
        // written, and so stays out of the cache.
        if (const auto it = written.find(doc.path()); it != written.end())
            remember(doc, it->second);
    }
    return revisions;
}

// The tasks are named locals: GCC 12 mishandles lambdas built inside a co_await expression.
QCoro::Task<std::optional<StoredDocument>> LocalBackend::fetch(DocumentRef doc)
{
    // Capturing doc by reference works because it lives in this coroutine's frame, which stays
    // alive while it awaits done.
    QCoro::Task<std::optional<StoredDocument>> done = resumeLater<std::optional<StoredDocument>>([this, &doc] { return fetchNow(doc); });
    co_return co_await std::move(done);
}

QCoro::Task<std::vector<Revision>> LocalBackend::commit(std::vector<Write> writes)
{
    QCoro::Task<std::vector<Revision>> done = resumeLater<std::vector<Revision>>([&, this] { return commitNow(writes); });
    co_return co_await std::move(done);
}

std::vector<std::pair<DocumentRef, Fields>> LocalBackend::listNow(const CollectionRef &collection, const QString &orderBy, int limit)
{
    std::vector<std::pair<DocumentRef, Fields>> found;
    if (orderBy.isEmpty()) {
        // SQLite compares text as UTF-8 bytes, as the cloud store orders ids.
        Statement select(m_db, "SELECT id, fields FROM documents WHERE collection = ?1 ORDER BY id DESC LIMIT ?2");
        select.bind(1, collection.path());
        select.bind(2, qint64(limit));
        while (select.step())
            found.emplace_back(collection.doc(QString::fromUtf8(select.text(0))), local::decodeFields(select.text(1)));
        return found;
    }
    // The field to sort by is inside the JSON text, so SQL can neither order nor limit here. Each
    // call reads and decodes the entire collection, and its cost grows with the collection, not
    // with limit.
    Statement select(m_db, "SELECT id, fields FROM documents WHERE collection = ?1");
    select.bind(1, collection.path());
    while (select.step())
        found.emplace_back(collection.doc(QString::fromUtf8(select.text(0))), local::decodeFields(select.text(1)));
    orderNewestFirst(found, orderBy, limit);
    return found;
}

QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> LocalBackend::list(CollectionRef collection, QString orderBy, int limit)
{
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> done =
        resumeLater<std::vector<std::pair<DocumentRef, Fields>>>([&, this] { return listNow(collection, orderBy, limit); });
    co_return co_await std::move(done);
}

} // namespace lakvora::store
