// The embedded store's file: creation, reopening, sharing between processes, and refusing files that
// are not ours without touching them.
#include "engine/player_document.h"
#include "platform/store/document_store.h"
#include "platform/store/local/local_backend.h"
#include "platform/store/store_instance.h"
#include "support/task.h"

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

using namespace lakvora;
using namespace lakvora::store;
using lakvora::test::await;

namespace {

// Hashes the whole file, so that two digests taken around an opening attempt show whether a byte
// changed. A file that cannot be read gives an empty array, which no real digest equals: SHA-256
// yields 32 bytes even for an empty file.
QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Builds a database with plain SQLite, past LocalBackend; sqlite3_open creates the file if it is
// missing. The function returns void because QCOMPARE leaves it with a bare return on failure.
void runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    QCOMPARE(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

// Reads one number through a connection of its own, so the answer comes from the file and not from
// anything LocalBackend remembers. Opened read-only, it never creates the file; -1 means that no
// row came back.
qint64 pragmaOf(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    qint64 value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

// Runs `work` in a child process, which then ends without closing anything, as a killed one would; returns
// what the work returned and sets the child's exit status.
QByteArray inChild(const std::function<QByteArray()> &work, int *exitStatus)
{
    int channel[2];
    // When the pipe fails, *exitStatus keeps what the caller put there. Callers start it at -1, so
    // their comparison with 0 fails.
    if (::pipe(channel) != 0)
        return {};
    // The child gets a copy of the parent's memory, so `work` can use its captures, but nothing it
    // changes there is seen by the parent. The bytes sent through the pipe and the exit status are
    // all that come back.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // `work` may call _exit itself; the parent then reads no output and gets that exit code.
        const QByteArray out = work();
        // The _exit that follows runs no destructors and no atexit handlers, so a database left
        // open in the child is not closed or checkpointed on the way out.
        [[maybe_unused]] const ssize_t written = ::write(channel[1], out.constData(), size_t(out.size()));
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray out;
    char buffer[1024];
    // The parent has closed its own writing end above; otherwise this loop would never see the end
    // of the data. Reading comes before waitpid because a child with more output than the pipe
    // holds would block in write and never exit.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    *exitStatus = WEXITSTATUS(status);
    return out;
}

} // namespace

// The tests share one temporary folder and stay apart by using different file names in it. The
// test that takes write permission from its folder makes a folder of its own.
class LocalStoreFile : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString file(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void createsFolderAndKeepsDataAcrossReopening()
    {
        // Neither "deep" nor "er" exists yet, so opening has to make both levels.
        const QString path = file(QStringLiteral("deep/er/store.sqlite3"));
        const DocumentRef ann = playerCollection().doc(QStringLiteral("ann"));
        {
            // The inner scope closes the store before the file is looked at, so the checks below
            // cannot be answered by a connection that is still open.
            DocumentStore s(LocalBackend::open(path));
            await(s.set(ann, {{QStringLiteral("soundStart"), 10}, {QStringLiteral("status"), true}}));
        }
        QCOMPARE(pragmaOf(path, "PRAGMA user_version"), qint64(LocalBackend::schemaVersion()));
        QCOMPARE(pragmaOf(path, "PRAGMA application_id"), qint64(LocalBackend::applicationId));
        DocumentStore again(LocalBackend::open(path));
        const DocumentSnapshot snapshot = await(again.get(ann));
        // The kinds have to survive as well as the values: 10 reads back as an integer and true as
        // a boolean.
        QCOMPARE(snapshot.field(QStringLiteral("soundStart"))->toInteger(), std::optional<qint64>(10));
        QCOMPARE(snapshot.field(QStringLiteral("status"))->toBool(), std::optional<bool>(true));
    }

    void usesWriteAheadLog()
    {
        const QString path = file(QStringLiteral("wal.sqlite3"));
        auto backend = LocalBackend::open(path);
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
        QCOMPARE(sqlite3_step(stmt), SQLITE_ROW);
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // into a QByteArray first.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0))), QByteArray("wal"));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }

    // A file of zero bytes holds nothing of another program, so it is taken over, unlike the files
    // in refusesFilesThatAreNotOurs. The lookup has to answer "no such document" and not fail.
    void emptyFileBecomesAStore()
    {
        const QString path = file(QStringLiteral("empty.sqlite3"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DocumentStore s(LocalBackend::open(path));
        QVERIFY(!await(s.exists(playerCollection().doc(QStringLiteral("ann")))));
    }

    // The application and the operator tool open the same file side by side.
    void twoConnectionsShareOneFile()
    {
        const QString path = file(QStringLiteral("shared.sqlite3"));
        DocumentStore app(LocalBackend::open(path));
        DocumentStore tool(LocalBackend::open(path));
        const DocumentRef ann = playerCollection().doc(QStringLiteral("ann"));
        await(tool.set(ann, {{QStringLiteral("status"), true}}));
        QCOMPARE(await(app.get(ann)).field(QStringLiteral("status"))->toBool(), std::optional<bool>(true));
        await(app.update(ann, {{QStringLiteral("loginSession"), ""}}));
        // An update merges: "status" from the tool and "loginSession" from the application make
        // two fields.
        QCOMPARE(await(tool.get(ann)).fields().size(), size_t(2));

        // Both remember what they read; a change by the other one is seen all the same, on reads and on
        // the merge of an update.
        await(tool.update(ann, {{QStringLiteral("status"), false}}));
        QCOMPARE(await(app.get(ann)).field(QStringLiteral("status"))->toBool(), std::optional<bool>(false));
        await(tool.update(ann, {{QStringLiteral("soundStart"), 12}}));
        // The application last read the document before "soundStart" was written. Merging into
        // that remembered copy would write the document back without the 12, so the update has to
        // start from what the file holds now.
        await(app.update(ann, {{QStringLiteral("loginSession"), "x"}}));
        const Fields seen = await(tool.get(ann)).fields();
        QCOMPARE(seen.at(QStringLiteral("soundStart")).toInteger(), std::optional<qint64>(12));
        QCOMPARE(seen.at(QStringLiteral("status")).toBool(), std::optional<bool>(false));
        QCOMPARE(seen.at(QStringLiteral("loginSession")).toText(), std::optional<QString>(QStringLiteral("x")));
    }

    void refusesFilesThatAreNotOurs_data()
    {
        // Each row fills either "content", written as raw bytes, or "sql", run by SQLite to make a
        // real database; the other stays empty. "message" is the part of the error that tells the
        // cases apart.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("garbage") << QStringLiteral("garbage.db") << QByteArray(8192, 'x') << QByteArray()
                                 << QStringLiteral("Not a Lakvora store");
        // The length is given because the literal contains a zero byte, where a plain C string
        // would end. 15 characters, the zero, 7 characters and the closing zero make 24 bytes: a
        // correct signature, but far short of SQLite's 100-byte header.
        QTest::newRow("truncated header") << QStringLiteral("header.db") << QByteArray("SQLite format 3\0garbage", 24) << QByteArray()
                                          << QStringLiteral("Not a Lakvora store");
        QTest::newRow("another program's database")
            << QStringLiteral("other.db") << QByteArray() << QByteArray("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES ('x');")
            << QStringLiteral("Not a Lakvora store");
        // This one carries an application id and a "documents" table, and is expected to be
        // refused for its version 99 and not as a foreign file.
        QTest::newRow("newer schema") << QStringLiteral("newer.db") << QByteArray()
                                      << QByteArray("PRAGMA application_id=1280005697; PRAGMA user_version=99; CREATE TABLE documents(x);")
                                      << QStringLiteral("written by a newer version");
    }

    void refusesFilesThatAreNotOurs()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, sql);
        QFETCH(QString, message);
        const QString path = file(name);
        if (!sql.isEmpty()) {
            runSql(path, sql.constData());
        } else {
            // The file is closed at the end of this block, which flushes it before the digest
            // below is taken.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        const QByteArray before = digest(path);
        try {
            LocalBackend::open(path);
            QFAIL("the file was accepted");
        } catch (const StoreError &error) {
            // The path must be in the message too, so that the user learns which file was refused.
            QVERIFY2(error.message().contains(message) && error.message().contains(path), error.what());
        }
        QCOMPARE(digest(path), before);
        // Write-ahead logging keeps a "-wal" file beside the database; a refused file must not be
        // left with one.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
    }

    // A store of ours that was damaged (a cut copy, an overwritten header, bad bytes in a page) is named as
    // damaged with the way out, at opening, and left as it is; it used to be called another program's file,
    // or to open and then fail every read of a round.
    void aDamagedStoreIsNamedAtOpening_data()
    {
        // The word picks the kind of damage and also goes into the file name, so each row damages
        // a store of its own.
        QTest::addColumn<QString>("damage");
        QTest::newRow("cut to half its length") << QStringLiteral("truncate");
        QTest::newRow("header zeroed") << QStringLiteral("header");
        QTest::newRow("random bytes in a data page") << QStringLiteral("page");
        QTest::newRow("random bytes in the last page") << QStringLiteral("last");
    }
    void aDamagedStoreIsNamedAtOpening()
    {
        QFETCH(QString, damage);
        const QString path = file(QStringLiteral("damaged-%1.sqlite3").arg(damage));
        {
            DocumentStore s(LocalBackend::open(path));
            // 300 notes of 600 characters are at least 180,000 bytes, more than the 40 * 4096 =
            // 163,840 required below.
            for (int i = 0; i < 300; ++i)
                await(s.set(playerCollection().doc(QStringLiteral("p%1").arg(i)),
                            {{QStringLiteral("note"), QString(600, QLatin1Char(char('a' + i % 26)))}}));
        }
        // Closing the last connection moves the log into the database and removes it. With a log
        // left over, pages could be read from there and the damage to the main file might not
        // show.
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        QVERIFY(size > qint64(40) * 4096);
        QByteArray noise(4096, '\0');
        // The noise follows a formula, so a failure can be repeated: the first bytes are 13, 151
        // and 38.
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        if (damage == u"truncate") {
            // The header stays intact but still gives the page count of the full file.
            QVERIFY(f.resize(size / 2));
        } else if (damage == u"header") {
            // The file was just opened and stands at position 0, so this wipes exactly the
            // 100-byte SQLite header, signature and application id included. The store must still
            // be called damaged, not foreign.
            f.write(QByteArray(100, '\0'));
        } else {
            // Byte 40960 starts the eleventh page of 4096 bytes, well inside the file; the other
            // offset covers its last 4096 bytes.
            QVERIFY(f.seek(damage == u"page" ? qint64(10) * 4096 : size - 4096));
            f.write(noise);
        }
        f.close();
        const QByteArray before = digest(path);
        try {
            LocalBackend::open(path);
            QFAIL("the damaged file was accepted");
        } catch (const StoreError &error) {
            // The reason inside the brackets is left open; the path before it and the advice after
            // it are fixed.
            QVERIFY2(error.message().startsWith(QStringLiteral("The embedded store %1 is damaged (").arg(path)), error.what());
            QVERIFY2(error.message().endsWith(QStringLiteral("restore it from a backup, or move it aside to start with an empty store")),
                     error.what());
        }
        QCOMPARE(digest(path), before);
    }

    // Timestamps are instants: a change of the machine's zone between reading a document and writing it
    // again moves none of them (a day document's "createdOn" moved by the difference of the two zones).
    void aZoneChangeMovesNoStoredTimestamp()
    {
        const QString path = file(QStringLiteral("zone.sqlite3"));
        const DocumentRef day =
            playerCollection().doc(QStringLiteral("ann")).collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        const QDateTime created(QDate(2026, 12, 17), QTime(8, 30), Qt::UTC);
        const QByteArray zone = qgetenv("TZ");
        // Runs on every way out, also when a failed check returns early. A null value means TZ was
        // not set at all, which is restored by unsetting it and not by setting it to nothing.
        const auto restore = qScopeGuard([&] { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); });
        // In POSIX zone strings the sign is reversed: this zone is 14 hours ahead of UTC, the
        // later one 12 hours behind. 08:30 UTC is 22:30 on the 17th in the first and 20:30 on the
        // 16th in the second.
        qputenv("TZ", "<+14>-14");
        {
            DocumentStore writer(LocalBackend::open(path));
            await(writer.set(day, {{QStringLiteral("timeCount"), 1}, {QStringLiteral("createdOn"), created}}));
        }
        DocumentStore kiosk(LocalBackend::open(path));
        // This read comes before the zone change and the update after it. The update names
        // "timeCount" alone, so "createdOn" has to come through the merge unmoved.
        QCOMPARE(await(kiosk.get(day)).field(QStringLiteral("createdOn"))->toTimestamp(), std::optional<QDateTime>(created));
        qputenv("TZ", "<-12>12");
        await(kiosk.update(day, {{QStringLiteral("timeCount"), 2}}));
        DocumentStore reader(LocalBackend::open(path));
        const std::optional<QDateTime> stored = await(reader.get(day)).field(QStringLiteral("createdOn"))->toTimestamp();
        QVERIFY(stored);
        QCOMPARE(stored->toMSecsSinceEpoch(), created.toMSecsSinceEpoch());
        // Checked separately, because comparing two QDateTime values compares instants and ignores
        // the zone they are expressed in.
        QCOMPARE(stored->timeSpec(), Qt::UTC);
    }

    // A careless clean-up deletes the write-ahead log and its index under a running kiosk, which is then
    // killed: every write up to the kill is in the store file, and the deletion was named. The kiosk used to
    // go on writing into the deleted log, and what it held was gone with the process.
    void aDeletedLogLosesNothing()
    {
        const QString path = file(QStringLiteral("cleaned.sqlite3"));
        const auto doc = [](const char *id) { return playerCollection().doc(QString::fromLatin1(id)); };
        int status = -1;
        const QByteArray said = inChild(
            [&] {
                // Static, because a message handler is a plain function pointer and its lambda
                // cannot capture. It is installed in the child alone, so the parent's test output
                // is not affected.
                static QByteArray warnings;
                qInstallMessageHandler(
                    [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings += message.toUtf8() + '\n'; });
                // Never closed: the process ends as if killed.
                LocalBackend *kiosk = LocalBackend::open(path).release();
                // The commits below follow each other at once; with a longer interval they could
                // all pass before the log is looked at again.
                kiosk->setLogCheckInterval(std::chrono::milliseconds(0));
                // Applied at once, answered on a turn that never runs.
                static std::vector<QCoro::Task<std::vector<Revision>>> answers;
                answers.push_back(kiosk->commit({Write{doc("before"), {{QStringLiteral("n"), 1}}}}));
                // Removing an open file takes away just its name. The process can go on writing to
                // it without an error, but nobody else can find those bytes.
                QFile::remove(path + QStringLiteral("-wal"));
                QFile::remove(path + QStringLiteral("-shm"));
                answers.push_back(kiosk->commit({Write{doc("noticed"), {{QStringLiteral("n"), 2}}}}));
                answers.push_back(kiosk->commit({Write{doc("after"), {{QStringLiteral("n"), 3}}}}));
                return warnings;
            },
            &status);
        QCOMPARE(status, 0);
        // Opened after the child has ended, so it sees what reached the files and nothing the
        // child held in memory.
        DocumentStore reader(LocalBackend::open(path));
        for (const char *id : {"before", "noticed", "after"})
            QVERIFY2(await(reader.exists(doc(id))), id);
        QVERIFY2(
            said.contains("The write-ahead log of the embedded store " + QFile::encodeName(path) + " was deleted or replaced while in use"),
            said.constData());
    }

    // A store the desktop user may not write is named as such, not as another program's file.
    void aReadOnlyStoreSaysSo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite3"));
        {
            auto backend = LocalBackend::open(path);
            DocumentStore s(std::move(backend));
            await(s.set(DocumentRef({QStringLiteral("allPlayer"), QStringLiteral("ana")}), {{QStringLiteral("status"), true}}));
        }
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        // The folder is closed to writing too, since SQLite creates its log files there. Others
        // keep the right to read and enter it because the child may run as a user who does not own
        // it.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther);
        const QByteArray before = digest(path);

        // Tried by a plain user: the permission bits do not bind the superuser.
        int status = -1;
        const QByteArray message = inChild(
            [&] {
                // The group goes first: once the user id is given up, the process may no longer
                // change its group. Exit code 3 sets a failed switch apart from an answer about
                // the store.
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(3);
                try {
                    LocalBackend::open(path);
                } catch (const StoreError &error) {
                    return error.message().toUtf8();
                }
                return QByteArray("opened");
            },
            &status);
        // Restored before the checks, as a failed one returns at once and the temporary folder
        // could then not be emptied.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(status, 0);
        QVERIFY2(message.startsWith("The embedded store " + QFile::encodeName(path) + " cannot be written ("), message.constData());
        QVERIFY2(message.endsWith("): Lakvora needs to write the file and its folder"), message.constData());
        QCOMPARE(digest(path), before);
    }

    void processWideStoreIsMadeOnce()
    {
        StoreSettings settings;
        settings.localPath = file(QStringLiteral("process.sqlite3"));
        // The store is shared by the whole process, so this holds as long as no earlier test has
        // initialised it.
        QVERIFY(!isInitialised());
        initialise(settings);
        QVERIFY(isInitialised());
        try {
            initialise(settings);
            QFAIL("a second initialisation was accepted");
        } catch (const StoreError &error) {
            QCOMPARE(error.message(), QStringLiteral("Firestore instance was already initialized"));
        }
        QVERIFY(!await(instance().exists(playerCollection().doc(QStringLiteral("ann")))));
        // The store's file lies in m_dir, so the store is shut down while that folder still
        // exists.
        shutdown();
    }
};

QTEST_GUILESS_MAIN(LocalStoreFile)
#include "tst_local_store_file.moc"
