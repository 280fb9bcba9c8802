// Store outages, stalls, lost answers and late writes placed at every step of a running game, on virtual
// time against the embedded store: the clock keeps its rhythm, and every publication lands whole or not
// at all without erasing one made before.
#include "rig.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QTest>

#include <csignal>

using namespace lakvora;
using namespace lakvora::test;
using namespace std::chrono_literals;

namespace {

using Code = store::StoreError::Code;
using Kind = StoreFault::Kind;

// One fault: calls of `call` made while the countdown shows `countdown`, in the second cycle after
// opening, or every call during an outage of `outage` from the second cycle's countdown 56.
struct Scenario {
    const char *name;
    StoreCall call = StoreCall::Fetch;
    int countdown = 0;
    StoreFault fault;
    std::chrono::seconds outage{0};
    // The console lines the whole run writes, %1 standing for the player document's path.
    QStringList lines;
};

const QString unavailableRead = QStringLiteral("reading %1: unavailable");
const QString unavailableWrite = QStringLiteral("Error updating wheel number: writing %1: unavailable");
const QString lateWrite = QStringLiteral("Error updating wheel number: writing %1: deadline exceeded");

const Scenario scenarios[] = {
    {"read at 54 fails", StoreCall::Fetch, 54, {Kind::Fail, Code::Unavailable}, 0s, {unavailableRead}},
    {"read at 54 stalls 12 s", StoreCall::Fetch, 54, {Kind::Stall, Code::Unavailable, 12s}, 0s, {}},
    {"read at 54 stalls past the draw", StoreCall::Fetch, 54, {Kind::Stall, Code::Unavailable, 60s}, 0s, {}},
    {"draw at 51 fails", StoreCall::Commit, 51, {Kind::Fail, Code::Unavailable}, 0s, {unavailableWrite}},
    {"draw at 51 refused",
     StoreCall::Commit,
     51,
     {Kind::Fail, Code::PermissionDenied},
     0s,
     {QStringLiteral("Error updating wheel number: writing %1: permission denied")}},
    {"draw at 51 stalls 12 s", StoreCall::Commit, 51, {Kind::Stall, Code::Unavailable, 12s}, 0s, {}},
    {"draw at 51 applied, answer lost", StoreCall::Commit, 51, {Kind::Late, Code::DeadlineExceeded, 0s}, 0s, {lateWrite}},
    {"draw at 51 applied 10 s later", StoreCall::Commit, 51, {Kind::Late, Code::DeadlineExceeded, 10s}, 0s, {lateWrite}},
    {"draw at 51 applied after the round", StoreCall::Commit, 51, {Kind::Late, Code::DeadlineExceeded, 70s}, 0s, {lateWrite}},
    {"read-back at 3 fails", StoreCall::Fetch, 3, {Kind::Fail, Code::Unavailable}, 0s, {unavailableRead}},
    {"read-back at 3 stalls 12 s", StoreCall::Fetch, 3, {Kind::Stall, Code::Unavailable, 12s}, 0s, {}},
    // From 4 s after a restart: the read at 54 and the draw, retried until the store is back.
    {"store down 12 s around the draw", StoreCall::Fetch, 0, {Kind::Fail, Code::Unavailable}, 12s, {unavailableRead, unavailableWrite}},
    // The same, then the read-back at 3, both reads at 54 around the restart and the next draw.
    {"store down 90 s",
     StoreCall::Fetch,
     0,
     {Kind::Fail, Code::Unavailable},
     90s,
     {unavailableRead, unavailableWrite, unavailableRead, unavailableRead, unavailableRead, unavailableWrite}},
    {"store hangs 90 s", StoreCall::Fetch, 0, {Kind::Stall, Code::Unavailable, 90s}, 90s, {}},
};

const Scenario *scenario(const QString &name)
{
    for (const Scenario &s : scenarios) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}

// Placed on a rig: counts cycles by the draws and decides each call's fault.
struct Placement {
    Placement(Rig &rig, const Scenario &s) : rig(rig), s(s)
    {
        rig.fakes.backend->fault = [this](StoreCall call, const store::DocumentRef &) { return faultOf(call); };
    }

    std::optional<StoreFault> faultOf(StoreCall call)
    {
        const int countdown = rig.game->countdown();
        if (s.outage.count() > 0) {
            if (outageStart && rig.fakes.scheduler.now() < outageStart->addSecs(s.outage.count())) {
                placed = true;
                return s.fault;
            }
            return std::nullopt;
        }
        if (!placed && call == s.call && countdown == s.countdown && cycle() == 2) {
            placed = true;
            return s.fault;
        }
        return std::nullopt;
    }
    // Cycles begin at the restart at 53; the opening's first pass is cycle 0.
    int cycle() const { return restarts; }
    void ticked(int countdown)
    {
        if (s.outage.count() > 0 && !outageStart && cycle() == 2 && countdown == 56)
            outageStart = rig.fakes.scheduler.now();
    }

    Rig &rig;
    const Scenario &s;
    int restarts = 0;
    bool placed = false;
    std::optional<QDateTime> outageStart;
};

struct Run {
    QList<int> countdowns;
    // Virtual times of the draws, and whether each was published by the end.
    QList<QDateTime> draws;
};

// Opens the game and plays `cycles` whole cycles after the opening's first pass.
Run play(Rig &rig, Placement *placement, int cycles)
{
    Run run;
    rig.open();
    int restarts = 0;
    while (restarts <= cycles) {
        const int before = rig.game->countdown();
        const QList<Tick> ticks = rig.run(1);
        const int now = ticks.constLast().countdown;
        run.countdowns.append(now);
        if (now == 51)
            run.draws.append(rig.fakes.scheduler.now());
        if (now == 60 && before == 54)
            ++restarts;
        if (placement) {
            placement->restarts = restarts;
            placement->ticked(now);
        }
    }
    return run;
}

QStringList expectedLines(const Scenario &s, const QString &path)
{
    QStringList lines;
    for (const QString &line : s.lines)
        lines.append(line.arg(path));
    return lines;
}

// The child of the kill test: the green game on its own store file, publishing as fast as virtual time
// allows until it is killed, by the test or by itself right after its commit number `killAt`.
int publishUntilKilled(const QString &path, const QDateTime &start, int killAt)
{
    Fakes fakes(start, path);
    fakes.backend->committed = [killAt](int count) {
        if (count == killAt)
            ::raise(SIGKILL);
    };
    fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
    const store::DocumentRef player = playerCollection().doc(QStringLiteral("ana"));
    if (!await(fakes.store->exists(player)))
        await(fakes.store->set(player, playerFields()));
    std::unique_ptr<engine::GameState> game = gameKind(QStringLiteral("green")).make(fakes.services());
    game->startTimer();
    game->getDataFromSP();
    for (int i = 0; i < 68 * 25; ++i) {
        fakes.scheduler.advance(1s);
        settle();
    }
    return 0;
}

const char childStoreVariable[] = "LAKVORA_TEST_PUBLISHER_STORE";
const char childStartVariable[] = "LAKVORA_TEST_PUBLISHER_START";
const char childKillVariable[] = "LAKVORA_TEST_PUBLISHER_KILL_AT";

} // namespace

class StoreFaults : public QObject {
    Q_OBJECT

private slots:
    // kill -9 of the program over and over on one store file, right after each of its writes in turn and
    // at random moments: every publication that landed is whole and builds on the one before.
    void aKilledProgramLeavesWholePublications()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.sqlite3"));
        QRandomGenerator delays(17);
        const QDateTime morning(QDate(2026, 12, 17), QTime(9, 0));
        // The day's count is there before the first run: an opening that finds none creates it with 1 before
        // its first draw, as the rules have it, so a run killed in between would leave it one ahead of the
        // records for every later run of the day.
        {
            store::DocumentStore store(store::LocalBackend::open(path));
            await(store.set(player::dayDocument(QStringLiteral("ana"), QStringLiteral("2026-12-17")),
                            {{player::day::count, 0}, {player::day::createdOn, morning}, {player::day::updatedOn, morning}}));
        }
        for (int run = 0; run < 24; ++run) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(childStoreVariable), path);
            environment.insert(QString::fromLatin1(childStartVariable), morning.addSecs(qint64(run) * 1800).toString(Qt::ISODate));
            // Even runs kill themselves after write 1, 2, 3 ...; odd ones are killed from outside.
            environment.insert(QString::fromLatin1(childKillVariable), QString::number(run % 2 == 0 ? run / 2 + 1 : 0));
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.setStandardOutputFile(QProcess::nullDevice());
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForStarted());
            if (run % 2 == 1) {
                // Some land before the first publication, most in the middle, a few after the child's end.
                QThread::msleep(delays.bounded(20, 200));
                ::kill(pid_t(child.processId()), SIGKILL);
            }
            QVERIFY(child.waitForFinished());
            if (run % 2 == 0)
                QVERIFY2(child.exitStatus() == QProcess::CrashExit,
                         qPrintable(QStringLiteral("run %1 ended by itself with %2").arg(run).arg(child.exitCode())));

            store::DocumentStore store(store::LocalBackend::open(path));
            const QString problem = publicationProblem(
                store, playerCollection().doc(QStringLiteral("ana")), gameKind(QStringLiteral("green")).make(Fakes().services())->rules(),
                *playerFields().at(QStringLiteral("last_ten_data")).toIntegerList(), QStringLiteral("2026-12-17"));
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after kill %1: ").arg(run) + problem));
        }
        store::DocumentStore store(store::LocalBackend::open(path));
        QVERIFY(publishedRecords(store, playerCollection().doc(QStringLiteral("ana"))).size() > 12);
    }

    // The publication on its own, without a game around it: the first attempt meets the fault, and the
    // draw lands exactly once, on the copy of the player document that it builds on.
    void thePublicationAloneLandsEachDrawOnce_data()
    {
        QTest::addColumn<int>("kind"); // a StoreFault::Kind, or -1 for none
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("otherDeviceFirst"); // another device publishes between the read and the write
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("line"); // %1: the player document's path
        QTest::newRow("clean") << -1 << 0 << false << 1 << QString();
        QTest::newRow("answer lost, applied") << int(Kind::Late) << int(Code::DeadlineExceeded) << false << 1 << lateWrite;
        QTest::newRow("unavailable, retried") << int(Kind::Fail) << int(Code::Unavailable) << false << 1 << unavailableWrite;
        QTest::newRow("refused") << int(Kind::Fail) << int(Code::PermissionDenied) << false << 0
                                 << QStringLiteral("Error updating wheel number: writing %1: permission denied");
        QTest::newRow("another device first") << -1 << 0 << true << 1 << QString();
    }
    void thePublicationAloneLandsEachDrawOnce()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(bool, otherDeviceFirst);
        QFETCH(int, records);
        QFETCH(QString, line);
        Fakes fakes;
        const store::DocumentRef player = player::document(QStringLiteral("ana"));
        await(fakes.store->set(player, playerFields()));
        QStringList problems, endings;
        int changes = 0;
        engine::Publication publication(engine::greenRules, fakes.services(),
                                        {.problem = [&](const QString &text) { problems.append(text); },
                                         .gone = [&](const QString &why) { endings.append(why); },
                                         .changed = [&] { ++changes; }});
        publication.setPlayer(QStringLiteral("ana"));
        await(publication.openDay());
        settle();
        QVERIFY(await(publication.ready()));

        std::vector<qint64> base = *playerFields().at(engine::greenRules.historyField).toIntegerList();
        if (otherDeviceFirst) {
            base.erase(base.begin());
            base.push_back(7);
            await(fakes.store->update(player,
                                      {{engine::greenRules.resultField, 7}, {engine::greenRules.historyField, store::integerArray(base)}}));
        }
        int commits = 0;
        fakes.backend->fault = [&](StoreCall call, const store::DocumentRef &) -> std::optional<StoreFault> {
            if (kind < 0 || call != StoreCall::Commit || commits++ > 0)
                return std::nullopt;
            return StoreFault{.kind = Kind(kind), .code = Code(code)};
        };
        QCoro::Task<void> publishing = publication.publish(5, [] { return true; });
        for (int i = 0; i < 10; ++i) {
            fakes.scheduler.advance(1s);
            settle();
        }
        await(std::move(publishing));

        QCOMPARE(publishedRecords(*fakes.store, player).size(), size_t(records));
        QCOMPARE(publication.playCount(), records);
        QCOMPARE(changes, records);
        const QString broken = publicationProblem(*fakes.store, player, engine::greenRules, base, QStringLiteral("2026-12-17"));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(fakes.console.lines, line.isEmpty() ? QStringList() : QStringList{line.arg(player.path())});
        QVERIFY(problems.isEmpty() && endings.isEmpty());
    }

    void everyFaultKeepsThePublicationsWhole_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("scenario");
        for (const Scenario &s : scenarios) {
            for (const GameKind &kind : gameKinds)
                QTest::addRow("%s, %s", s.name, kind.name) << QString::fromLatin1(kind.name) << QString::fromLatin1(s.name);
        }
    }
    void everyFaultKeepsThePublicationsWhole()
    {
        QFETCH(QString, game);
        QFETCH(QString, scenario);
        const Scenario &s = *::scenario(scenario);
        const int cycles = 5;

        Rig reference(game);
        const Run normal = play(reference, nullptr, cycles);

        Rig rig(game);
        const std::vector<qint64> initial = rig.list(rig.game->rules().historyField);
        Placement placement(rig, s);
        const Run faulty = play(rig, &placement, cycles);
        // The clock stops, answers still on their way arrive.
        rig.game->cancelRoundTimer();
        rig.fakes.backend->fault = nullptr;
        rig.fakes.scheduler.advance(90s);
        settle();

        QVERIFY2(placement.placed, "the fault met no call");
        QCOMPARE(faulty.countdowns, normal.countdowns);
        const QString broken = publicationProblem(*rig.fakes.store, rig.player(), rig.game->rules(), initial, QStringLiteral("2026-12-17"));
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(rig.fakes.console.lines.join(u'\n'), expectedLines(s, rig.player().path()).join(u'\n'));

        // Every draw before the fault and from the round after it on is published.
        const std::vector<store::Fields> records = publishedRecords(*rig.fakes.store, rig.player());
        QVERIFY(records.size() >= size_t(faulty.draws.size() - 2));
        QCOMPARE(*records.back().at(QStringLiteral("createdDate")).toTimestamp(), faulty.draws.constLast());
        QCOMPARE(*records.front().at(QStringLiteral("createdDate")).toTimestamp(), faulty.draws.constFirst());
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(childStoreVariable)) {
        return publishUntilKilled(qEnvironmentVariable(childStoreVariable),
                                  QDateTime::fromString(qEnvironmentVariable(childStartVariable), Qt::ISODate),
                                  qEnvironmentVariableIntValue(childKillVariable));
    }
    StoreFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_store_faults.moc"
