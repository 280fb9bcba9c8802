// Store outages, stalls, lost answers and late writes placed at every step of a running game, on virtual
// time against the embedded store: the clock keeps its rhythm, and every publication lands whole or not
// at all without erasing one made before.
#include "rig.h"

#include <QTest>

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
    {"draw at 51 refused", StoreCall::Commit, 51, {Kind::Fail, Code::PermissionDenied}, 0s,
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
    {"store down 90 s", StoreCall::Fetch, 0, {Kind::Fail, Code::Unavailable}, 90s,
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

std::vector<store::Fields> recordsByTime(Rig &rig)
{
    std::vector<store::Fields> records = resultRecords(rig);
    std::stable_sort(records.begin(), records.end(), [](const store::Fields &a, const store::Fields &b) {
        return *a.at(QStringLiteral("createdDate")).toTimestamp() < *b.at(QStringLiteral("createdDate")).toTimestamp();
    });
    return records;
}

std::vector<qint64> integers(const store::Value &value)
{
    return value.toIntegerList().value_or(std::vector<qint64>{});
}

// The published state agrees with itself: each record's history is the one before it with one result
// added (nothing erased, nothing published twice), the player document shows the newest record, and the
// day count counts the records. Empty when it does.
QString inconsistency(Rig &rig, const std::vector<qint64> &initialHistory)
{
    const engine::GameRules &rules = rig.game->rules();
    const std::vector<store::Fields> records = recordsByTime(rig);
    std::vector<qint64> history = initialHistory;
    for (size_t i = 0; i < records.size(); ++i) {
        const qint64 n = *records[i].at(QStringLiteral("winNumber")).toInteger();
        history.erase(history.begin());
        history.push_back(n);
        if (integers(records[i].at(QStringLiteral("lasttendata"))) != history)
            return QStringLiteral("record %1 (%2) does not build on the one before: %3")
                .arg(i).arg(n).arg(records[i].at(QStringLiteral("lasttendata")).debugText());
    }
    const store::DocumentSnapshot player = rig.read(rig.player());
    if (integers(*player.field(rules.historyField)) != history)
        return QStringLiteral("the history %1 is not the newest record's").arg(player.field(rules.historyField)->debugText());
    if (!records.empty() && player.field(rules.resultField)->toInteger() != records.back().at(QStringLiteral("winNumber")).toInteger())
        return QStringLiteral("the result %1 is not the newest record's").arg(player.field(rules.resultField)->debugText());
    const qint64 count = rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger().value_or(-1);
    if (count != qint64(records.size()))
        return QStringLiteral("the day count %1 is not the %2 records").arg(count).arg(records.size());
    return {};
}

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

} // namespace

class StoreFaults : public QObject {
    Q_OBJECT

private slots:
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
        const QString broken = inconsistency(rig, initial);
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
        QCOMPARE(rig.fakes.console.lines.join(u'\n'), expectedLines(s, rig.player().path()).join(u'\n'));

        // Every draw before the fault and from the round after it on is published.
        const std::vector<store::Fields> records = recordsByTime(rig);
        QVERIFY(records.size() >= size_t(faulty.draws.size() - 2));
        QCOMPARE(*records.back().at(QStringLiteral("createdDate")).toTimestamp(), faulty.draws.constLast());
        QCOMPARE(*records.front().at(QStringLiteral("createdDate")).toTimestamp(), faulty.draws.constFirst());
    }
};

QTEST_GUILESS_MAIN(StoreFaults)
#include "tst_store_faults.moc"
