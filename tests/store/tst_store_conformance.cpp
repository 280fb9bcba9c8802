// One suite for both backends: LAKVORA_TEST_BACKEND=local runs it on a fresh SQLite file,
// LAKVORA_TEST_BACKEND=firestore on the local emulator in a fresh project.
#include "engine/player_document.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/local_backend.h"
#include "support/emulator.h"
#include "support/task.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <limits>

using namespace lakvora;
using namespace lakvora::store;
using lakvora::test::await;
using lakvora::test::failure;

// Lets test tables carry these types: QTest::addColumn and QFETCH pass them through Qt's meta-type
// system. The macro has to stand outside every namespace, which is why the names are spelled in
// full.
Q_DECLARE_METATYPE(lakvora::store::Value)
Q_DECLARE_METATYPE(lakvora::store::DocumentRef)

namespace {

// Counts what reaches the backend, so a refused path can be shown never to touch the store.
class RecordingBackend : public StoreBackend {
public:
    // Takes ownership of the real backend and sits between it and the DocumentStore under test.
    explicit RecordingBackend(std::unique_ptr<StoreBackend> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<std::optional<StoredDocument>> fetch(DocumentRef doc) override
    {
        // None of these methods is a coroutine: each counts and then hands on the inner backend's
        // task. The call is therefore counted when it is made, even if its task fails later.
        ++calls;
        return m_inner->fetch(std::move(doc));
    }
    QCoro::Task<std::vector<Revision>> commit(std::vector<Write> writes) override
    {
        ++calls;
        return m_inner->commit(std::move(writes));
    }
    QCoro::Task<std::vector<std::pair<DocumentRef, Fields>>> list(CollectionRef collection, QString orderBy, int limit) override
    {
        ++calls;
        return m_inner->list(std::move(collection), std::move(orderBy), limit);
    }
    std::unique_ptr<ChangeFeed> watch(CollectionRef collection) override
    {
        ++calls;
        return m_inner->watch(std::move(collection));
    }
    int calls = 0;

private:
    std::unique_ptr<StoreBackend> m_inner;
};

// Wraps the fields in a Value to use its debug text, so that a failed comparison can print both
// sides.
QString describe(const Fields &fields)
{
    return Value(fields).debugText();
}

} // namespace

// All tests run against one store that is never emptied. They stay apart by using fresh document
// ids, so a test must not assume that a shared collection is empty or holds its own documents
// alone.
class StoreConformance : public QObject {
    Q_OBJECT

private:
    // Meaningful once initTestCase has set the backend name.
    bool onEmulator() const { return m_backendName == u"firestore"; }
    // The random part is 32 hexadecimal digits without braces or dashes, so the id contains no
    // slash and does not meet that of another test.
    DocumentRef freshDoc() const { return playerCollection().doc(QStringLiteral("p-") + QUuid::createUuid().toString(QUuid::Id128)); }
    // A failed check here returns from this helper and not from the test that called it: the test
    // is marked as failed but runs on.
    void compareFields(const Fields &actual, const Fields &expected)
    {
        QVERIFY2(actual == expected, qPrintable(describe(actual) + QStringLiteral("\n  expected ") + describe(expected)));
    }

    QString m_backendName;
    // Members are destroyed in reverse order: the store goes first, then the emulator, then this
    // folder. Moving m_store above them would take away the file or the server while the backend
    // still uses it.
    QTemporaryDir m_dir;
    lakvora::test::Emulator m_emulator;
    std::unique_ptr<DocumentStore> m_store;
    // Not owned: it points at the backend inside m_store and is valid for as long as that store
    // lives.
    RecordingBackend *m_recorder = nullptr;

private slots:
    // Qt Test runs this once before the first test, and a failure here keeps the others from
    // running.
    void initTestCase()
    {
        // Without the variable the embedded store is tested; so it is for every value other than
        // "firestore".
        m_backendName = qEnvironmentVariable("LAKVORA_TEST_BACKEND", QStringLiteral("local"));
        std::unique_ptr<StoreBackend> backend;
        if (onEmulator()) {
            const QString error = m_emulator.start();
            QVERIFY2(error.isEmpty(), qPrintable(error));
            backend = std::make_unique<FirestoreBackend>(m_emulator.settings(lakvora::test::Emulator::freshProjectId()));
        } else {
            QVERIFY(m_dir.isValid());
            backend = LocalBackend::open(m_dir.filePath(QStringLiteral("store.sqlite3")));
        }
        auto recorder = std::make_unique<RecordingBackend>(std::move(backend));
        // Taken before the pointer is moved into the store. The move passes on ownership and
        // leaves the object where it is, so the address stays good.
        m_recorder = recorder.get();
        m_store = std::make_unique<DocumentStore>(std::move(recorder));
    }

    void valueRoundTrip_data()
    {
        QTest::addColumn<Value>("value");
        // The 123 milliseconds at the end would be lost by a store that keeps whole seconds.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1797500000123, Qt::LocalTime);
        QTest::newRow("null") << Value(Null{});
        QTest::newRow("true") << Value(true);
        QTest::newRow("false") << Value(false);
        QTest::newRow("zero") << Value(0);
        QTest::newRow("negative") << Value(qint64(-37));
        // 2^53 - 1 = 9007199254740991, the largest value below the emulator's limit, so this row
        // can run on both backends.
        QTest::newRow("largest exact double") << Value((qint64(1) << 53) - 1);
        QTest::newRow("real") << Value(1.5);
        // Has to come back as a real. Written as "10" and read again, it would turn into an
        // integer, which the comparison of kinds catches.
        QTest::newRow("whole real stays real") << Value(10.0);
        // The smallest positive double; a conversion that rounds it or drops it to zero is
        // noticed.
        QTest::newRow("tiny real") << Value(5e-324);
        QTest::newRow("empty text") << Value(QString());
        QTest::newRow("unicode text") << Value(QStringLiteral("Grüße ✓ 🎡 \"quoted\" \\ back"));
        QTest::newRow("timestamp") << Value(instant);
        // One day and one millisecond before the epoch, 1969-12-30 23:59:59.999 UTC. Split into
        // seconds and a fraction it is -86401 s plus 999 ms; rounding the seconds toward zero
        // would give another instant.
        QTest::newRow("timestamp before 1970") << Value(QDateTime::fromMSecsSinceEpoch(-86400001, Qt::LocalTime));
        // Unsorted, with 4, 7 and 9 appearing twice, so sorting the list or dropping duplicates
        // would show.
        QTest::newRow("history list keeps order") << Value(integerArray({8, 4, 5, 9, 4, 6, 7, 7, 9, 2}));
        QTest::newRow("empty list") << Value(Array{});
        QTest::newRow("mixed list") << Value(Array{Value(1), Value(2.5), Value("x"), Value(Null{}), Value(Array{Value(true)})});
        // The timestamp sits two maps deep, so the conversion has to work at every level and not
        // just for top-level fields.
        QTest::newRow("map") << Value(
            Map{{QStringLiteral("a"), Value(1)}, {QStringLiteral("b"), Value(Map{{QStringLiteral("c"), Value(instant)}})}});
    }

    void valueRoundTrip()
    {
        QFETCH(Value, value);
        const DocumentRef doc = freshDoc();
        await(m_store->set(doc, {{QStringLiteral("v"), value}}));
        const DocumentSnapshot snapshot = await(m_store->get(doc));
        const std::optional<Value> read = snapshot.field(QStringLiteral("v"));
        QVERIFY(read.has_value());
        // The kinds are compared by name first, so a value that changed its type is reported as
        // such before the contents are compared.
        QCOMPARE(Value::kindName(read->kind()), Value::kindName(value.kind()));
        QVERIFY2(*read == value, qPrintable(read->debugText() + QStringLiteral(" != ") + value.debugText()));
    }

    // The emulator fails a whole commit on integers of 2^53 or more; the cloud service and the embedded
    // store keep all 64 bits.
    void fullRangeIntegers()
    {
        if (onEmulator())
            QSKIP("the emulator refuses integers beyond 2^53; the request encoding is checked by the wire test");
        const DocumentRef doc = freshDoc();
        // The two ends of the 64-bit range. A detour through a double would show: 2^63 - 1 has no
        // exact double and rounds to 2^63.
        const Fields fields{{QStringLiteral("max"), std::numeric_limits<qint64>::max()},
                            {QStringLiteral("min"), std::numeric_limits<qint64>::min()}};
        await(m_store->set(doc, fields));
        compareFields(await(m_store->get(doc)).fields(), fields);
    }

    void fieldRead()
    {
        const DocumentRef doc = freshDoc();
        await(m_store->set(doc, {{QStringLiteral("nothing"), Null{}}, {QStringLiteral("count"), 7}, {QStringLiteral("text"), "7"}}));
        const DocumentSnapshot snapshot = await(m_store->get(doc));
        // An absent field and a field holding null are different answers: the first gives no value
        // at all, the second a value that is null.
        QVERIFY(!snapshot.field(QStringLiteral("absent")).has_value());
        QVERIFY(snapshot.field(QStringLiteral("nothing")).has_value());
        QVERIFY(snapshot.field(QStringLiteral("nothing"))->isNull());
        const Value count = *snapshot.field(QStringLiteral("count"));
        QCOMPARE(count.toInteger(), std::optional<qint64>(7));
        // An integer may be read as a real, but numbers and text are not converted into each
        // other: 7 gives no text and "7" gives no integer.
        QCOMPARE(count.toReal(), std::optional<double>(7.0));
        QVERIFY(!count.toText());
        QVERIFY(!snapshot.field(QStringLiteral("text"))->toInteger());
    }

    void updateWritesOnlyItsFields()
    {
        const DocumentRef doc = freshDoc();
        await(m_store->set(doc, {{QStringLiteral("username"), "ann"},
                                 {QStringLiteral("wheel_number"), 3},
                                 {QStringLiteral("last_ten_data"), integerArray({1, 2, 3})}}));
        // The list is replaced as a whole, not joined with the old one: {1, 2, 3} becomes {2, 3,
        // 4}. "username" is not named and has to stay.
        await(m_store->update(doc, {{QStringLiteral("wheel_number"), 4}, {QStringLiteral("last_ten_data"), integerArray({2, 3, 4})}}));
        compareFields(await(m_store->get(doc)).fields(), {{QStringLiteral("username"), "ann"},
                                                          {QStringLiteral("wheel_number"), 4},
                                                          {QStringLiteral("last_ten_data"), integerArray({2, 3, 4})}});
    }

    void updateCreatesMissingDocument()
    {
        // The player above this day is never written. A document in a sub-collection does not need
        // its parent to exist.
        const DocumentRef day = freshDoc().collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        QVERIFY(!await(m_store->exists(day)));
        await(m_store->update(day, {{QStringLiteral("timeCount"), 2}}));
        QVERIFY(await(m_store->exists(day)));
        compareFields(await(m_store->get(day)).fields(), {{QStringLiteral("timeCount"), 2}});
    }

    void setReplacesEveryField()
    {
        const DocumentRef doc = freshDoc();
        await(m_store->set(doc, {{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}));
        await(m_store->set(doc, {{QStringLiteral("timeCount"), 1}}));
        const Fields fields = await(m_store->get(doc)).fields();
        // Three fields on the emulator: "a" and "b" from the first write and "timeCount" from the
        // second.
        if (onEmulator()) {
            // The emulator merges a write without mask; the real service replaces, and the wire test shows
            // that we send no mask.
            QCOMPARE(fields.size(), size_t(3));
            QCOMPARE(fields.at(QStringLiteral("timeCount")), Value(1));
            return;
        }
        compareFields(fields, {{QStringLiteral("timeCount"), 1}});
    }

    // What a game publishes: several documents in one commit, the first only on the copy it read.
    void aCommitLandsWhole()
    {
        const DocumentRef player = freshDoc();
        const DocumentRef day = player.collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        const DocumentRef record = player.collection(QStringLiteral("wheelNumber")).doc(DocumentStore::newDocumentId());
        await(m_store->set(player, {{QStringLiteral("wheel_number"), 3}, {QStringLiteral("status"), true}}));
        const DocumentSnapshot read = await(m_store->get(player));

        WriteBatch batch;
        // The three writes carry different conditions: the player must still have the revision
        // that was read, the day is created if it is missing, and the record must not exist yet.
        batch.update(player, {{QStringLiteral("wheel_number"), 4}}, read.revision())
            .update(day, {{QStringLiteral("timeCount"), 1}})
            .create(record, {{QStringLiteral("winNumber"), 4}});
        const std::vector<Revision> revisions = await(m_store->commit(std::move(batch)));
        // One revision for each write, in the order of the batch, so revisions[0] belongs to the
        // player.
        QCOMPARE(revisions.size(), size_t(3));
        const DocumentSnapshot after = await(m_store->get(player));
        compareFields(after.fields(), {{QStringLiteral("wheel_number"), 4}, {QStringLiteral("status"), true}});
        QCOMPARE(after.revision(), revisions[0]);
        // The revision has to change with the write; otherwise a later commit based on the old
        // copy would not be refused.
        QVERIFY(!(after.revision() == read.revision()));
        compareFields(await(m_store->get(day)).fields(), {{QStringLiteral("timeCount"), 1}});
        compareFields(await(m_store->get(record)).fields(), {{QStringLiteral("winNumber"), 4}});
    }

    // A commit whose precondition fails writes nothing: not the writes before it, not those after. The
    // local emulator checks no revisions and applies writes one by one; the fake service's wire test
    // shows what we send.
    void aRefusedCommitWritesNothing_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("written since read") << QStringLiteral("revision");
        QTest::newRow("record exists") << QStringLiteral("record");
        QTest::newRow("player deleted") << QStringLiteral("missing");
    }
    void aRefusedCommitWritesNothing()
    {
        QFETCH(QString, refusal);
        if (onEmulator())
            QSKIP("the local emulator neither checks revisions nor commits atomically");
        const DocumentRef player = freshDoc();
        const DocumentRef day = player.collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        const DocumentRef record = player.collection(QStringLiteral("wheelNumber")).doc(DocumentStore::newDocumentId());
        await(m_store->set(player, {{QStringLiteral("wheel_number"), 3}}));
        // Read before the interfering write below, so in the "revision" row it is out of date by
        // the time of the commit.
        const Revision revision = await(m_store->get(player)).revision();
        if (refusal == u"revision")
            await(m_store->update(player, {{QStringLiteral("wheel_number"), 5}}));
        if (refusal == u"record")
            await(m_store->set(record, {{QStringLiteral("winNumber"), 1}}));
        // Taken after the interference: "wheel_number" is 5 in the "revision" row and 3 in the
        // other two. The 4 from the batch must appear in none of them.
        const Fields playerBefore = await(m_store->get(player)).fields();

        WriteBatch batch;
        // "missing": the revision of a document that another one, never written, is required to have.
        const DocumentRef target = refusal == u"missing" ? playerCollection().doc(player.id() + QStringLiteral("-gone")) : player;
        // The same three writes in every row, but the failing one differs: the first for
        // "revision" and "missing", the last for "record". In that last case two writes that were
        // acceptable by themselves have to be dropped.
        batch.update(target, {{QStringLiteral("wheel_number"), 4}}, revision)
            .update(day, {{QStringLiteral("timeCount"), 1}})
            .create(record, {{QStringLiteral("winNumber"), 4}});
        const std::optional<StoreError> error = failure<StoreError>(m_store->commit(std::move(batch)));
        QVERIFY(error);
        QCOMPARE(error->code(), refusal == u"record" ? StoreError::Code::AlreadyExists : StoreError::Code::FailedPrecondition);
        compareFields(await(m_store->get(player)).fields(), playerBefore);
        QVERIFY(!await(m_store->exists(day)));
        // Matters for the "missing" row, where the target must not have been created. In the other
        // rows the target is the player, who does exist.
        QVERIFY(!await(m_store->exists(target)) || refusal != u"missing");
        // The record exists exactly in the row that wrote it beforehand.
        QCOMPARE(await(m_store->exists(record)), refusal == u"record");
    }

    // A deleted document is gone, from reads and listings alike; its sub-collections stay, as in the cloud
    // store; a missing one deletes without error.
    void deleteRemovesTheDocumentAlone()
    {
        const DocumentRef player = freshDoc();
        const DocumentRef day = player.collection(QStringLiteral("timePlayed")).doc(QStringLiteral("2026-12-17"));
        await(m_store->set(player, {{QStringLiteral("status"), true}}));
        await(m_store->set(day, {{QStringLiteral("timeCount"), 3}}));
        QVERIFY(await(m_store->exists(player)));

        WriteBatch batch;
        batch.remove(player).remove(player.collection(QStringLiteral("wheelNumber")).doc(QStringLiteral("never-written")));
        // Removing the document that was never written also counts as a write and gets its own
        // entry, hence two.
        QCOMPARE(await(m_store->commit(std::move(batch))).size(), size_t(2));
        QVERIFY(!await(m_store->exists(player)));
        // For a missing document find gives an empty result, whereas get fails with NotFound.
        QVERIFY(!await(m_store->find(player)));
        // The collection also holds players of other tests, so the list is searched for this path
        // and not expected to be empty.
        for (const DocumentSnapshot &listed : await(m_store->list(player.parent(), {}, 1000)))
            QVERIFY(listed.ref().path() != player.path());
        compareFields(await(m_store->get(day)).fields(), {{QStringLiteral("timeCount"), 3}});

        // Made anew in one commit with its removal: the new copy counts.
        await(m_store->set(player, {{QStringLiteral("status"), true}}));
        WriteBatch again;
        // The order matters: create demands that the document is missing, which holds here because
        // the removal comes first in the same batch. The status false tells the new copy from the
        // old one.
        again.remove(player).create(player, {{QStringLiteral("status"), false}});
        await(m_store->commit(std::move(again)));
        compareFields(await(m_store->get(player)).fields(), {{QStringLiteral("status"), false}});
    }

    void addMakesDistinctDocuments()
    {
        const CollectionRef records = freshDoc().collection(QStringLiteral("wheelNumber"));
        QSet<QString> ids;
        for (int i = 0; i < 5; ++i) {
            const DocumentRef doc = await(m_store->add(records, {{QStringLiteral("winNumber"), i}}));
            // A generated id has 20 letters and digits, so it never contains a slash or anything
            // else a path would refuse.
            QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{20}$")).match(doc.id()).hasMatch(), qPrintable(doc.id()));
            QCOMPARE(doc.parent(), records);
            ids.insert(doc.id());
            compareFields(await(m_store->get(doc)).fields(), {{QStringLiteral("winNumber"), i}});
        }
        // The set drops duplicates, so five entries mean five different ids.
        QCOMPARE(ids.size(), 5);
    }

    void listNewestFirst()
    {
        const DocumentRef player = freshDoc();
        const CollectionRef days = player.collection(QStringLiteral("timePlayed"));
        // Written in an order that is neither rising nor falling, so returning them as written
        // would fail. ISO dates sort as text just as they do by time, and 2025-01-31 is the one
        // that a limit of 3 leaves out.
        for (const char *day : {"2026-12-15", "2026-12-17", "2026-12-16", "2025-01-31"})
            await(m_store->set(days.doc(QString::fromLatin1(day)), {{QStringLiteral("timeCount"), 1}}));
        QStringList ids;
        // The emulator applies the limit before it orders by id; the service orders first.
        for (const DocumentSnapshot &doc : await(m_store->list(days, QString(), onEmulator() ? 10 : 3)))
            ids.append(doc.ref().id());
        // Cut to three because the emulator was asked for up to ten and returns all four days.
        QCOMPARE(ids.mid(0, 3), (QStringList{QStringLiteral("2026-12-17"), QStringLiteral("2026-12-16"), QStringLiteral("2026-12-15")}));

        // By a timestamp field; a document without it is left out.
        const CollectionRef records = player.collection(QStringLiteral("wheelNumber"));
        const QDateTime start(QDate(2026, 12, 17), QTime(9, 0));
        // The times are 68 seconds apart: 0 stands for 09:00:00, 1 for 09:01:08, 2 for 09:02:16
        // and 3 for 09:03:24. The ids are random and the records are added out of order, so the
        // expected 3, 2, 1, 0 has to come from the field.
        for (int n : {2, 0, 3, 1})
            await(
                m_store->add(records, {{QStringLiteral("createdDate"), start.addSecs(qint64(68) * n)}, {QStringLiteral("winNumber"), n}}));
        await(m_store->add(records, {{QStringLiteral("winNumber"), 99}}));
        QList<qint64> numbers;
        for (const DocumentSnapshot &doc : await(m_store->list(records, QStringLiteral("createdDate"), 10)))
            numbers.append(*doc.field(QStringLiteral("winNumber"))->toInteger());
        QCOMPARE(numbers, (QList<qint64>{3, 2, 1, 0}));
        // A collection that was never written lists as empty and is not an error.
        QVERIFY(await(m_store->list(player.collection(QStringLiteral("none")), QString(), 5)).empty());
    }

    void missingDocument()
    {
        // A missing document is an ordinary answer for exists and an error for get.
        const DocumentRef doc = freshDoc();
        QVERIFY(!await(m_store->exists(doc)));
        const auto error = failure<StoreError>(m_store->get(doc));
        QVERIFY(error.has_value());
        QCOMPARE(error->code(), StoreError::Code::NotFound);
    }

    void refusedPaths_data()
    {
        QTest::addColumn<DocumentRef>("doc");
        QTest::addColumn<QString>("path");
        // Building a reference checks nothing, so these rows can hold impossible paths; the
        // refusal comes when the store is asked to use one.
        const CollectionRef &players = playerCollection();
        QTest::newRow("id with slash") << players.doc(QStringLiteral("a/b")) << QStringLiteral("allPlayer/a/b");
        // Joined with slashes this has four parts, just like a real document in a sub-collection.
        // Counting the parts of the joined text would accept it, so each id has to be checked by
        // itself.
        QTest::newRow("id naming a sub-collection") << players.doc(QStringLiteral("a/b/c")) << QStringLiteral("allPlayer/a/b/c");
        QTest::newRow("empty id") << players.doc(QString()) << QStringLiteral("allPlayer/");
        QTest::newRow("dot") << players.doc(QStringLiteral(".")) << QStringLiteral("allPlayer/.");
        QTest::newRow("dot dot") << players.doc(QStringLiteral("..")) << QStringLiteral("allPlayer/..");
        QTest::newRow("reserved name") << players.doc(QStringLiteral("__x__")) << QStringLiteral("allPlayer/__x__");
        // The refused path goes to the console log: escaped, and cut with a mark when it is long.
        QTest::newRow("control character") << players.doc(QStringLiteral("ann\n")) << QStringLiteral("allPlayer/ann\\n");
        // One byte more than the 1500 that acceptedIds lets through. The message keeps 200
        // characters, 10 of "allPlayer/" and 190 of the id, and gives the full length as 10 + 1501
        // = 1511.
        const QString tooLong(1501, u'a');
        QTest::newRow("1501 bytes") << players.doc(tooLong)
                                    << QStringLiteral("allPlayer/") + tooLong.left(190) + QStringLiteral("…[cut, 1511 characters in all]");
        // Just 751 characters, but over the limit, which shows that it counts bytes. The length in
        // the message counts characters: 10 + 751 = 761.
        const QString tooLongUtf8(751, QChar(0xe9)); // 1502 bytes of UTF-8
        QTest::newRow("751 two-byte characters")
            << players.doc(tooLongUtf8)
            << QStringLiteral("allPlayer/") + tooLongUtf8.left(190) + QStringLiteral("…[cut, 761 characters in all]");
        // A document path has an even number of parts, collection and id in turn; a single part
        // names a collection.
        QTest::newRow("collection") << DocumentRef({QStringLiteral("allPlayer")}) << QStringLiteral("allPlayer");
        QTest::newRow("sub-collection")
            << players.doc(QStringLiteral("ann")).collection(QStringLiteral("timePlayed")).doc(QStringLiteral("x/y"))
            << QStringLiteral("allPlayer/ann/timePlayed/x/y");
        QTest::newRow("nothing") << DocumentRef() << QString();
    }

    void refusedPaths()
    {
        QFETCH(DocumentRef, doc);
        QFETCH(QString, path);
        const int before = m_recorder->calls;
        const QString expected = QStringLiteral("Path is not a document: ") + path;
        // All four calls run while this list is built, before the first check in the loop, so the
        // count compared below covers reads and writes alike.
        for (const auto &error : {failure<StoreError>(m_store->get(doc)), failure<StoreError>(m_store->exists(doc)),
                                  failure<StoreError>(m_store->update(doc, {{QStringLiteral("a"), 1}})),
                                  failure<StoreError>(m_store->set(doc, {{QStringLiteral("a"), 1}}))}) {
            QVERIFY(error.has_value());
            QCOMPARE(error->code(), StoreError::Code::InvalidArgument);
            QCOMPARE(error->message(), expected);
        }
        // An unchanged count shows that the path was refused before the backend was asked.
        QCOMPARE(m_recorder->calls, before);
    }

    void refusedCollection()
    {
        const int before = m_recorder->calls;
        // The opposite case: two parts name a document, so nothing can be added to it as to a
        // collection.
        const auto error = failure<StoreError>(m_store->add(CollectionRef({QStringLiteral("allPlayer"), QStringLiteral("ann")}), {}));
        QVERIFY(error.has_value());
        QCOMPARE(error->message(), QStringLiteral("Path is not a collection: allPlayer/ann"));
        QCOMPARE(m_recorder->calls, before);
    }

    // Ids that look odd but are legal reach the store.
    void acceptedIds_data()
    {
        QTest::addColumn<QString>("id");
        // A path part is refused when it is exactly "." or ".."; dots within a longer id are fine.
        QTest::newRow("dots inside") << QStringLiteral("a.b..c");
        // Refused as reserved is "__x__", with underscores at both ends; leading ones alone are
        // allowed.
        QTest::newRow("underscores") << QStringLiteral("__x");
        QTest::newRow("accents") << QStringLiteral("Zoë Ñandú");
        // Exactly at the limit, as each of these characters takes one byte in UTF-8.
        QTest::newRow("1500 bytes") << QString(1500, u'z');
    }

    void acceptedIds()
    {
        QFETCH(QString, id);
        const DocumentRef doc = playerCollection().doc(id);
        // The id is stored as a field as well, so reading it back shows that the document found is
        // the one written under that id, with accents and length intact.
        await(m_store->set(doc, {{QStringLiteral("username"), id}}));
        QCOMPARE(await(m_store->get(doc)).field(QStringLiteral("username"))->toText(), std::optional<QString>(id));
    }
};

QTEST_GUILESS_MAIN(StoreConformance)
#include "tst_store_conformance.moc"
