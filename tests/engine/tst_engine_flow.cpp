// One round of the green game against the local Firestore emulator, read back by the official Node client.
#include "rig.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lakvora;
using namespace lakvora::test;

namespace {

QString typeOf(const QJsonObject &fields, const QString &name)
{
    const QJsonObject typed = fields.value(name).toObject();
    return typed.isEmpty() ? QString() : typed.keys().constFirst();
}

bool allIntegers(const QJsonObject &fields, const QString &name, int length)
{
    const QJsonArray values = fields.value(name).toObject().value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray();
    if (values.size() != length)
        return false;
    for (const QJsonValue &value : values) {
        if (!value.toObject().contains(QStringLiteral("integerValue")))
            return false;
    }
    return true;
}

} // namespace

class EngineFlow : public QObject {
    Q_OBJECT

private slots:
    void aRoundIsStoredWithItsTypes()
    {
        Emulator emulator;
        const QString started = emulator.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString project = Emulator::freshProjectId();
        const std::unique_ptr<store::DocumentStore> cloud = emulator.store(project);
        store::DocumentStore &firestore = *cloud;

        // The operator's document, written by the official client.
        QString error;
        runPeer(emulator.host(), {QStringLiteral("write"), project, QStringLiteral("allPlayer/ana")},
                store::local::encodeFields(playerFields()), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        Fakes fakes;
        fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        Services services = fakes.services();
        services.store = &firestore;
        GameProvider game(services);
        animation::StateMachineController controller(QStringLiteral("State Machine 1"));
        game.setWheelInput(controller.addInput(QStringLiteral("num"), 0));
        game.setSliderInput(controller.addInput(QStringLiteral("slide"), 0));

        game.startTimer();
        game.getDataFromSP();
        game.generateListX();
        // Virtual seconds; real time only for the network.
        const auto tickTo = [&](int countdown) {
            for (int i = 0; i < 140 && game.countdown() != countdown; ++i) {
                fakes.scheduler.advance(std::chrono::seconds(1));
                QTest::qWait(5);
            }
            QCOMPARE(game.countdown(), countdown);
        };
        tickTo(51);
        const int drawn = game.previousDraw();
        tickTo(4);
        QTRY_VERIFY_WITH_TIMEOUT(
            *await(firestore.get(playerCollection().doc(QStringLiteral("ana")))).field(QStringLiteral("wheel_number"))->toInteger() == drawn,
            10000);
        tickTo(0);
        QTRY_COMPARE_WITH_TIMEOUT(game.wheelResult(), drawn, 10000);
        tickTo(54);
        QTRY_COMPARE_WITH_TIMEOUT(game.recentResults().constLast(), drawn, 10000);
        QVERIFY(fakes.console.lines.isEmpty());

        const auto read = [&](const QString &path) {
            QString failure;
            const QByteArray json = runPeer(emulator.host(), {QStringLiteral("read"), project, path}, {}, &failure);
            [&] { QVERIFY2(failure.isEmpty(), qPrintable(failure)); }();
            return QJsonDocument::fromJson(json).object();
        };
        const QJsonObject player = read(QStringLiteral("allPlayer/ana"));
        QCOMPARE(typeOf(player, QStringLiteral("wheel_number")), QStringLiteral("integerValue"));
        QCOMPARE(player.value(QStringLiteral("wheel_number")).toObject().value(QStringLiteral("integerValue")).toString(), QString::number(drawn));
        QVERIFY(allIntegers(player, QStringLiteral("last_ten_data"), 10));
        QCOMPARE(typeOf(player, QStringLiteral("status")), QStringLiteral("booleanValue"));

        const QJsonObject day = read(QStringLiteral("allPlayer/ana/timePlayed/2026-12-17"));
        QCOMPARE(typeOf(day, QStringLiteral("timeCount")), QStringLiteral("integerValue"));
        QCOMPARE(day.value(QStringLiteral("timeCount")).toObject().value(QStringLiteral("integerValue")).toString(), QStringLiteral("1"));
        QCOMPARE(typeOf(day, QStringLiteral("createdOn")), QStringLiteral("timestampValue"));
        QCOMPARE(typeOf(day, QStringLiteral("updatedOn")), QStringLiteral("timestampValue"));

        QString failure;
        const QJsonArray records = QJsonDocument::fromJson(runPeer(emulator.host(), {QStringLiteral("list"), project, QStringLiteral("allPlayer/ana/wheelNumber")}, {}, &failure)).array();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.at(0).toObject().value(QStringLiteral("fields")).toObject();
        QCOMPARE(records.at(0).toObject().value(QStringLiteral("id")).toString().size(), 20);
        QCOMPARE(typeOf(record, QStringLiteral("createdDate")), QStringLiteral("timestampValue"));
        QCOMPARE(typeOf(record, QStringLiteral("winNumber")), QStringLiteral("integerValue"));
        QVERIFY(allIntegers(record, QStringLiteral("lasttendata"), 10));
        game.dispose();
    }
};

QTEST_GUILESS_MAIN(EngineFlow)
#include "tst_engine_flow.moc"
