// Documents written by the official Node client read back identically through our store, and the other
// way round, on one emulator.
#include "engine/player_document.h"
#include "platform/store/document_store.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"
#include "support/task.h"

#include <QTest>

using namespace lakvora;
using namespace lakvora::store;
using lakvora::test::await;

// Each direction writes one set of fields with one client and reads it with the other, so a kind
// of value that the two encode differently shows up as a mismatch. Typed JSON carries the fields
// to and from the Node script, while our side goes through the store itself. initTestCase runs
// first and fills the project id and store that both tests share; each test uses its own document
// id, so neither reads the other's data.
class StoreInterop : public QObject {
    Q_OBJECT

    lakvora::test::Emulator m_emulator;
    // Set in initTestCase, like the store below. Members are destroyed in reverse order, so the
    // store goes before the emulator process is stopped.
    QString m_project;
    std::unique_ptr<DocumentStore> m_store;

    // Every kind of value, as a player document holds them. The Node client writes whole numbers as
    // integers, so its reals carry a fraction.
    static Fields everyKind()
    {
        // The instant ends in 123 ms, so a path that cuts times to whole seconds would return a
        // different one.
        const QDateTime instant = QDateTime::fromMSecsSinceEpoch(1797500000123, Qt::LocalTime);
        // `big` is 2^53 - 1 = 9007199254740991, the largest integer a JavaScript number holds
        // without ambiguity. `last_ten_data` repeats 4, 7 and 9, so a list that was sorted or
        // stripped of duplicates would not match.
        return {
            {QStringLiteral("username"), "ann"},
            {QStringLiteral("status"), true},
            {QStringLiteral("off"), false},
            {QStringLiteral("soundStart"), 10},
            {QStringLiteral("big"), (qint64(1) << 53) - 1},
            {QStringLiteral("negative"), qint64(-42)},
            {QStringLiteral("real"), 2.75},
            {QStringLiteral("nothing"), Null{}},
            {QStringLiteral("createdOn"), instant},
            {QStringLiteral("last_ten_data"), integerArray({8, 4, 5, 9, 4, 6, 7, 7, 9, 2})},
            {QStringLiteral("gameNames"), Array{Value("Sorat"), Value("Roulette")}},
            {QStringLiteral("nested"), Map{{QStringLiteral("when"), instant}, {QStringLiteral("list"), Array{Value(1), Value(0.5)}}}},
            {QStringLiteral("text"), QStringLiteral("Grüße 🎡")},
        };
    }

    static QString describe(const Fields &fields) { return Value(fields).debugText(); }

private slots:
    void initTestCase()
    {
        const QString error = m_emulator.start();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_project = lakvora::test::Emulator::freshProjectId();
        m_store = m_emulator.store(m_project);
    }

    void writtenByNodeReadByUs()
    {
        QString error;
        lakvora::test::runPeer(m_emulator.host(), {QStringLiteral("write"), m_project, QStringLiteral("allPlayer/from-node")},
                               local::encodeFields(everyKind()), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const Fields read = await(m_store->get(playerCollection().doc(QStringLiteral("from-node")))).fields();
        QVERIFY2(read == everyKind(), qPrintable(describe(read)));
    }

    void writtenByUsReadByNode()
    {
        Fields fields = everyKind();
        fields.insert_or_assign(QStringLiteral("wholeReal"), 10.0);
        await(m_store->set(playerCollection().doc(QStringLiteral("from-us")), fields));
        QString error;
        const QByteArray json =
            lakvora::test::runPeer(m_emulator.host(), {QStringLiteral("read"), m_project, QStringLiteral("allPlayer/from-us")}, {}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The Node client cannot tell 10.0 from 10 once read; everything else keeps its type.
        Fields read = local::decodeFields(json);
        // Checked by value alone, then removed from both maps, so that the comparison below covers
        // the fields whose type must survive.
        QCOMPARE(read.at(QStringLiteral("wholeReal")).toReal(), std::optional<double>(10.0));
        read.erase(QStringLiteral("wholeReal"));
        fields.erase(QStringLiteral("wholeReal"));
        QVERIFY2(read == fields, qPrintable(describe(read) + QStringLiteral("\n  expected ") + describe(fields)));
    }
};

QTEST_GUILESS_MAIN(StoreInterop)
#include "tst_store_interop.moc"
