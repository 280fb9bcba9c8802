// One round of the green game against the local Firestore emulator, read back by the official Node client.
#include "rig.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <csignal>

using namespace lakvora;
using namespace lakvora::test;

namespace {

// The peer hands fields back in Firestore's typed JSON, where a value is an object whose one key
// names its type, as in {"integerValue": "7"}. That first key is the answer; a field that is
// absent gives an empty string, so the comparison fails with a readable difference.
QString typeOf(const QJsonObject &fields, const QString &name)
{
    const QJsonObject typed = fields.value(name).toObject();
    return typed.isEmpty() ? QString() : typed.keys().constFirst();
}

// Passes only for exactly `length` elements that are all integers. An absent field falls through
// the chain as an empty array and fails on its size; a single {"doubleValue": 5} among the ten
// fails too.
bool allIntegers(const QJsonObject &fields, const QString &name, int length)
{
    const QJsonArray values =
        fields.value(name).toObject().value(QStringLiteral("arrayValue")).toObject().value(QStringLiteral("values")).toArray();
    if (values.size() != length)
        return false;
    for (const QJsonValue value : values) {
        if (!value.toObject().contains(QStringLiteral("integerValue")))
            return false;
    }
    return true;
}

// The emulator holding the operator's document of "ana", written by the official client, our store on it,
// and every other component as a double; `problem` says what failed on the way, if anything.
struct EmulatorPlayer {
    // The steps depend on each other: the emulator's address goes into the settings, and the store
    // is built from those. If the emulator does not start, `firestore` stays null, so a test must
    // check `problem` before it calls services().
    explicit EmulatorPlayer(std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        problem = emulator.start();
        if (!problem.isEmpty())
            return;
        project = Emulator::freshProjectId();
        store::StoreSettings settings = emulator.settings(project);
        settings.deadline = deadline;
        firestore = std::make_unique<store::DocumentStore>(std::make_unique<store::FirestoreBackend>(settings));
        // The player is written by the official client and not by our store, so the game starts
        // from data that our own encoding to the wire had no part in.
        runPeer(emulator.host(), {QStringLiteral("write"), project, QStringLiteral("allPlayer/ana")},
                store::local::encodeFields(playerFields()), &problem);
        fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
    }
    Services services()
    {
        // The game borrows the store through a plain pointer, so this object has to outlive it.
        // Both tests declare the game after the player for that reason.
        Services s = fakes.services();
        s.store = firestore.get();
        return s;
    }
    // One virtual second, then some real time for the network.
    void tick(int realMs)
    {
        // The virtual clock moves first, which sends the calls due in that second; the real wait
        // then runs the event loop so that their answers can arrive.
        fakes.scheduler.advance(std::chrono::seconds(1));
        QTest::qWait(realMs);
    }
    // Ticks until `game` shows `countdown` (or gives up) and returns what it shows.
    int tickTo(const engine::GameState &game, int countdown)
    {
        // A countdown already showing costs no tick, so asking for the current number does not
        // play a whole round. The bound keeps a stuck clock from hanging the test, and the caller
        // compares the returned number.
        for (int i = 0; i < 140 && game.countdown() != countdown; ++i)
            tick(5);
        return game.countdown();
    }
    // The result records of "ana" as the official client lists them.
    QJsonArray peerRecords()
    {
        QString failure;
        const QByteArray json =
            runPeer(emulator.host(), {QStringLiteral("list"), project, QStringLiteral("allPlayer/ana/wheelNumber")}, {}, &failure);
        if (!failure.isEmpty())
            qWarning().noquote() << failure;
        // Output that is not a JSON array becomes an empty one, which the callers' size checks
        // then report.
        return QJsonDocument::fromJson(json).array();
    }

    // Declared first and so destroyed last, after the store and the fakes that were used with it.
    Emulator emulator;
    QString problem;
    QString project;
    std::unique_ptr<store::DocumentStore> firestore;
    Fakes fakes;
};

} // namespace

class EngineFlow : public QObject {
    Q_OBJECT

private slots:
    void aRoundIsStoredWithItsTypes()
    {
        EmulatorPlayer setup;
        QVERIFY2(setup.problem.isEmpty(), qPrintable(setup.problem));
        GameProvider game(setup.services());
        animation::StateMachineController controller(QStringLiteral("State Machine 1"));
        game.setWheelInput(controller.addInput(QStringLiteral("num"), 0));
        game.setSecondInput(controller.addInput(QStringLiteral("slide"), 0));

        game.startTimer();
        game.getDataFromSP();
        game.generateListX();
        QCOMPARE(setup.tickTo(game, 51), 51);
        const int drawn = game.previousDraw();
        QCOMPARE(setup.tickTo(game, 4), 4);
        // The clock stands at 4 until the draw is in the store, because the commit takes real
        // time. Going on sooner could let the game read back the earlier number.
        QTRY_VERIFY_WITH_TIMEOUT(
            *await(setup.firestore->get(playerCollection().doc(QStringLiteral("ana")))).field(QStringLiteral("wheel_number"))->toInteger()
                == drawn,
            10000);
        QCOMPARE(setup.tickTo(game, 0), 0);
        QTRY_COMPARE_WITH_TIMEOUT(game.wheelResult(), drawn, 10000);
        QCOMPARE(setup.tickTo(game, 54), 54);
        QTRY_COMPARE_WITH_TIMEOUT(game.recentResults().constLast(), drawn, 10000);
        QVERIFY(setup.fakes.console.lines.isEmpty());

        // QVERIFY2 returns without a value, which a lambda returning an object cannot do, so it
        // sits in a small void lambda. A failure is recorded there, yet the reading goes on to its
        // return.
        const auto read = [&](const QString &path) {
            QString failure;
            const QByteArray json = runPeer(setup.emulator.host(), {QStringLiteral("read"), setup.project, path}, {}, &failure);
            [&] { QVERIFY2(failure.isEmpty(), qPrintable(failure)); }();
            return QJsonDocument::fromJson(json).object();
        };
        const QJsonObject player = read(QStringLiteral("allPlayer/ana"));
        QCOMPARE(typeOf(player, QStringLiteral("wheel_number")), QStringLiteral("integerValue"));
        // Firestore's JSON carries 64-bit integers as strings, so the draw is compared as text.
        QCOMPARE(player.value(QStringLiteral("wheel_number")).toObject().value(QStringLiteral("integerValue")).toString(),
                 QString::number(drawn));
        QVERIFY(allIntegers(player, QStringLiteral("last_ten_data"), 10));
        QCOMPARE(typeOf(player, QStringLiteral("status")), QStringLiteral("booleanValue"));

        const QJsonObject day = read(QStringLiteral("allPlayer/ana/timePlayed/2026-12-17"));
        QCOMPARE(typeOf(day, QStringLiteral("timeCount")), QStringLiteral("integerValue"));
        QCOMPARE(day.value(QStringLiteral("timeCount")).toObject().value(QStringLiteral("integerValue")).toString(), QStringLiteral("1"));
        QCOMPARE(typeOf(day, QStringLiteral("createdOn")), QStringLiteral("timestampValue"));
        QCOMPARE(typeOf(day, QStringLiteral("updatedOn")), QStringLiteral("timestampValue"));

        const QJsonArray records = setup.peerRecords();
        // The clock stopped at 54, short of the next draw at 51, so one round means one record.
        QCOMPARE(records.size(), 1);
        const QJsonObject record = records.at(0).toObject().value(QStringLiteral("fields")).toObject();
        // Ids that Firestore clients generate for new documents have 20 characters.
        QCOMPARE(records.at(0).toObject().value(QStringLiteral("id")).toString().size(), 20);
        QCOMPARE(typeOf(record, QStringLiteral("createdDate")), QStringLiteral("timestampValue"));
        QCOMPARE(typeOf(record, QStringLiteral("winNumber")), QStringLiteral("integerValue"));
        QVERIFY(allIntegers(record, QStringLiteral("lasttendata"), 10));
        game.dispose();
    }

    // The emulator hung (SIGSTOP) from just before a draw for longer than the call deadline, then
    // resumed: the commits sent meanwhile may land late, yet the published state stays whole and the
    // game publishes again in the next round.
    void aHungServiceLosesNoPublication()
    {
        // The deadline is shorter than the 1800 ms ticks below, so a call sent at the start of
        // such a tick expires within it.
        EmulatorPlayer setup(std::chrono::milliseconds(1500));
        QVERIFY2(setup.problem.isEmpty(), qPrintable(setup.problem));
        store::DocumentStore &firestore = *setup.firestore;
        GoldenProvider game(setup.services());
        animation::StateMachineController controller(QStringLiteral("State Machine 1"));
        game.setWheelInput(controller.addInput(QStringLiteral("num"), 0));
        game.setSecondInput(controller.addInput(QStringLiteral("second"), 0));
        game.startTimer();
        game.getDataFromSP();
        QCOMPARE(setup.tickTo(game, 50), 50);
        // Passing 50 first puts the first draw behind, so this 52 belongs to the next pass, one
        // second before its draw.
        QCOMPARE(setup.tickTo(game, 52), 52);
        QTRY_COMPARE_WITH_TIMEOUT(publishedRecords(firestore, playerCollection().doc(QStringLiteral("ana"))).size(), size_t(1), 10000);

        // Hung for about 6 s of real time around the draw at 51 and two retries.
        QCOMPARE(::kill(pid_t(setup.emulator.pid()), SIGSTOP), 0);
        // This tick goes from 52 to 51 and makes the draw. A stopped process keeps its connections
        // open without answering, so the commit runs into its deadline instead of being refused.
        setup.tick(1800);
        setup.tick(300);
        setup.tick(1800);
        setup.tick(300);
        setup.tick(1800);
        QCOMPARE(::kill(pid_t(setup.emulator.pid()), SIGCONT), 0);
        QTest::qWait(1000);
        QCOMPARE(setup.tickTo(game, 52), 52);
        QCOMPARE(setup.tickTo(game, 40), 40);
        QTest::qWait(1000);
        game.dispose();

        const QString problem =
            publicationProblem(firestore, playerCollection().doc(QStringLiteral("ana")), game.rules(),
                               playerFields().at(QStringLiteral("last_ten_data")).toIntegerList().value(), QStringLiteral("2026-12-17"));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The hung round landed late or not at all; the next one landed.
        const std::vector<store::Fields> records = publishedRecords(firestore, playerCollection().doc(QStringLiteral("ana")));
        // The first round and the one after the hang make two records; the hung round adds a third
        // if its commit landed late.
        QVERIFY2(records.size() == 2 || records.size() == 3, qPrintable(QString::number(records.size())));
        const QStringList &lines = setup.fakes.console.lines;
        // One line for the whole hang: the retries that failed the same way add none.
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.constFirst().startsWith(QStringLiteral("Error updating wheel number: writing allPlayer/ana: deadline exceeded")),
                 qPrintable(lines.constFirst()));

        // The official client sees the same records.
        QCOMPARE(size_t(setup.peerRecords().size()), records.size());
    }
};

QTEST_GUILESS_MAIN(EngineFlow)
#include "tst_engine_flow.moc"
