// The round engine of the four games on virtual time against the embedded store.
#include "rig.h"

#include <QSignalSpy>
#include <QTest>

using namespace lakvora;
using namespace lakvora::test;
using namespace std::chrono_literals;

// Lets a stored value serve as a column of a test table, as the tests of unusable histories need.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(lakvora::store::Value)

namespace {

QList<int> countdowns(const QList<Tick> &ticks)
{
    QList<int> values;
    for (const Tick &tick : ticks)
        values.append(tick.countdown);
    return values;
}

// Gives one row per entry of gameKinds, with the row's name equal to the game's name that the test
// fetches.
void addGameRows()
{
    QTest::addColumn<QString>("game");
    for (const GameKind &kind : gameKinds)
        QTest::newRow(kind.name) << QString::fromLatin1(kind.name);
}

// Looks up a cue by its role. A game without a win cue yields an empty string.
QString cue(const engine::GameRules &rules, const char *which)
{
    const QByteArray name(which);
    if (name == "timer")
        return rules.timerCue;
    if (name == "wheel")
        return rules.wheelCue;
    return rules.winCue.value_or(QString());
}

// Gives a braced list the same type as Rig::list() returns, which QCOMPARE demands. Inside the
// call's parentheses the commas also do not split the macro's arguments.
std::vector<qint64> toVector(std::initializer_list<qint64> values)
{
    return std::vector<qint64>(values);
}

} // namespace

// Most expectations rest on the rhythm of the clock. A new object counts down from its start value
// to 0, wraps to 60 and draws at 51. After a draw it runs to 0, shows 60 to 54, and then restarts
// at 60 instead of going to 53: 7 seconds and 61 seconds make a cycle of 68. The values 60 to 54
// thus appear twice a cycle. The result is read back at 3, the wheel turns at 0, and the player
// document is read at 54. Tests pass 51 once before going to a lower value, to leave the shortened
// first pass behind.
class EngineTest : public QObject {
    Q_OBJECT

private slots:
    // --- the round clock ------------------------------------------------------------------------------

    void firstPassOfANewObject_data() { addGameRows(); }
    void firstPassOfANewObject()
    {
        QFETCH(QString, game);
        Rig rig(game);
        const int start = rig.game->rules().startCountdown;
        QCOMPARE(rig.game->countdown(), start);
        rig.open();
        // For a start of 5 the expected values are 4, 3, 2, 1, 0, 60, 59, which are start + 2
        // seconds.
        QList<int> expected;
        for (int c = start - 1; c >= 0; --c)
            expected.append(c);
        expected << 60 << 59;
        QCOMPARE(countdowns(rig.run(start + 2)), expected);

        // 53 passes without a restart and without a win cue: nothing has been drawn yet.
        rig.runTo(54);
        const QList<Tick> pass = rig.run(3);
        // Going on to 53 shows that the restart depends on a draw having taken place: with one
        // behind it, the clock would jump from 54 to 60.
        QCOMPARE(countdowns(pass), (QList<int>{53, 52, 51}));
        QVERIFY(!pass[0].cues.contains(cue(rig.game->rules(), "win")) || !rig.game->rules().winCue);
        QVERIFY(rig.game->resultDrawn());
    }

    void countdownAroundADraw_data() { addGameRows(); }
    void countdownAroundADraw()
    {
        QFETCH(QString, game);
        Rig rig(game);
        rig.open();
        rig.runTo(51);
        rig.runTo(3);
        // After the draw the step from 54 leads to 60. The restart also clears the drawn flag, so
        // the next arrival at 51 will draw again.
        QCOMPARE(countdowns(rig.run(13)), (QList<int>{2, 1, 0, 60, 59, 58, 57, 56, 55, 54, 60, 59, 58}));
        QVERIFY(!rig.game->resultDrawn());

        // From one turn of the wheel to the next: 68 seconds.
        rig.runTo(0);
        // The first of these 68 values follows 0, so the next 0 is the last one, at index 67. Both
        // 60s, the wrap and the restart, lie in between.
        const QList<int> cycle = countdowns(rig.run(68));
        QCOMPARE(cycle.indexOf(0), 67);
        QCOMPARE(cycle.count(60), 2);
        QVERIFY(!cycle.contains(53) || cycle.indexOf(53) > cycle.indexOf(60, 8));
    }

    void clockResumesWhereItStopped()
    {
        Rig rig(QStringLiteral("golden"));
        rig.open();
        rig.runTo(51);
        rig.runTo(30);
        rig.game->cancelRoundTimer();
        QVERIFY(!rig.game->running());
        // A whole minute passes on the scheduler while the clock is cancelled, and the countdown
        // must not move.
        rig.fakes.scheduler.advance(60s);
        settle();
        QCOMPARE(rig.game->countdown(), 30);

        rig.game->startTimer();
        QCOMPARE(countdowns(rig.run(2)), (QList<int>{29, 28}));
        // The draw of this round was made before the stop, and the flag must survive it. Otherwise
        // the clock would not restart after 54.
        QVERIFY(rig.game->resultDrawn());
        // Starting an already running clock does not make it run twice as fast.
        rig.game->startTimer();
        QCOMPARE(countdowns(rig.run(1)), QList<int>{27});
    }

    void cuesAndOperationsByTick_data() { addGameRows(); }
    // Checks the complete list of cues for each second of a cycle, so an extra cue fails just as a
    // missing one does.
    void cuesAndOperationsByTick()
    {
        QFETCH(QString, game);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        rig.open();
        rig.runTo(51);
        rig.runTo(1);
        // Starts with 1 showing, so index 0 is the tick to 0, index 7 shows 54 and index 8 is the
        // restart.
        const QList<Tick> cycle = rig.run(68);
        for (int i = 0; i < cycle.size(); ++i) {
            const Tick &tick = cycle[i];
            QStringList expected;
            if (i == 0)
                expected << cue(rules, "wheel");
            if (i == 8 && rules.winCue) // the restart, shown as 60
                expected << cue(rules, "win");
            if (tick.countdown == 11) // "soundStart" 10
                expected << cue(rules, "timer");
            QCOMPARE(tick.cues, expected);
        }
        QCOMPARE(cycle[8].countdown, 60);
        QCOMPARE(cycle[7].countdown, 54);
    }

    // The timer cue sounds while the countdown shows one more than "soundStart". A setting of 59
    // therefore falls on 60, shown twice a cycle, and 52 falls on 53, shown once.
    void timerCueSecond_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("soundStart");
        QTest::addColumn<int>("timesPerCycle");
        for (const GameKind &kind : gameKinds) {
            QTest::addRow("%s 59", kind.name) << QString::fromLatin1(kind.name) << 59 << 2;
            QTest::addRow("%s 52", kind.name) << QString::fromLatin1(kind.name) << 52 << 1;
        }
    }
    void timerCueSecond()
    {
        QFETCH(QString, game);
        QFETCH(int, soundStart);
        QFETCH(int, timesPerCycle);
        Rig rig(game);
        // Written before the game opens, so that the first read already picks it up.
        rig.updatePlayer({{QStringLiteral("soundStart"), soundStart}});
        rig.open();
        rig.runTo(51);
        rig.runTo(0);
        int times = 0;
        // One full cycle from 0 to 0, whatever the setting is, so the number of cues does not
        // depend on where the count began.
        for (const Tick &tick : rig.run(68))
            times += int(tick.cues.count(rig.game->rules().timerCue));
        QCOMPARE(times, timesPerCycle);
    }

    void boardAlertAndWinHighlight_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("green") << QStringLiteral("green");
        QTest::newRow("golden") << QStringLiteral("golden");
    }
    // Both flags are read as Qt properties by name, since they belong to the particular games and
    // not to their common type. Each one is true for nine shown values, and a whole cycle is
    // walked so that both edges are met.
    void boardAlertAndWinHighlight()
    {
        QFETCH(QString, game);
        Rig rig(game);
        rig.open();
        rig.runTo(51);
        for (int i = 0; i < 68; ++i) {
            rig.run(1);
            const int c = rig.game->countdown();
            QCOMPARE(rig.game->property("boardAlert").toBool(), c >= 11 && c <= 19);
            // The span of the highlight begins with the draw: it is on from 51 down to 43, and off
            // while 60 to 52 are shown.
            if (game == QLatin1String("golden"))
                QCOMPARE(rig.game->property("winHighlight").toBool(), c >= 43 && c <= 51);
        }
    }

    void restartDropsOneMultiplier_data()
    {
        QTest::addColumn<bool>("winCueFails");
        QTest::newRow("win cue plays") << false;
        QTest::newRow("win cue fails") << true;
    }
    // The first multiplier is dropped by the restart, but after the win cue has played: when that
    // cue fails, the list stays whole for the round.
    void restartDropsOneMultiplier()
    {
        QFETCH(bool, winCueFails);
        Rig rig(QStringLiteral("green"));
        auto *green = qobject_cast<GameProvider *>(rig.game.get());
        rig.open();
        const QList<int> before = green->multipliers();
        QCOMPARE(before.size(), 1800);
        // One sixth of the 1800 entries are twos. The order is left open, which is why the list
        // before the restart is kept for comparison.
        QCOMPARE(before.count(2), 300);
        if (winCueFails)
            rig.fakes.cues.failing.insert(*rig.game->rules().winCue);
        rig.runTo(51);
        // The first 54 after a draw is the one before the restart, so a single further second
        // brings the drop.
        rig.runTo(54);
        rig.run(1); // the restart
        QCOMPARE(rig.game->countdown(), 60);
        QCOMPARE(green->multipliers(), winCueFails ? before : before.mid(1));

        // Opening the screen again makes 1800 fresh ones.
        green->generateListX();
        QCOMPARE(green->multipliers().size(), 1800);
    }

    // --- the draw -------------------------------------------------------------------------------------

    void drawNeverRepeats_data() { addGameRows(); }
    // Calls the draw directly, without the clock, so 60 draws need no rounds. Each one is read
    // back from the store, not just from the object.
    void drawNeverRepeats()
    {
        QFETCH(QString, game);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        rig.game->getDataFromSP();
        settle();
        // The object too starts with 0 as its previous draw, so the first comparison already
        // applies.
        int previous = 0;
        for (int i = 0; i < 60; ++i) {
            await(rig.game->setNumber());
            const int n = int(*rig.field(rig.player(), rules.resultField).toInteger());
            // A draw is a number below the bound with the offset added. With a bound of 10 and an
            // offset of 1, for example, 1 to 10 would be allowed.
            QVERIFY(n >= rules.drawOffset && n < rules.drawBound + rules.drawOffset);
            QVERIFY2(n != previous, qPrintable(QStringLiteral("draw %1 repeated %2").arg(i).arg(n)));
            QCOMPARE(rig.game->previousDraw(), n);
            previous = n;
        }
        QCOMPARE(rig.game->playCount(), 60);
    }

    void firstDrawIsNeverZero_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("green") << QStringLiteral("green");
        QTest::newRow("golden") << QStringLiteral("golden");
        QTest::newRow("roulette") << QStringLiteral("roulette");
    }
    // The previous draw starts at 0, so a first 0 counts as a repetition and is drawn again.
    void firstDrawIsNeverZero()
    {
        QFETCH(QString, game);
        // A seed whose first draw is 0: the object must draw again.
        const int bound = gameKind(game).make(Fakes().services())->rules().drawBound;
        // The generator gives the same numbers for the same seed, so searching upwards finds a
        // seed whose first draw is 0 and sets up the rare case on purpose.
        quint32 seed = 1;
        while (time::Random(seed).below(bound) != 0)
            ++seed;
        Rig rig(game);
        rig.fakes.nextSeed = seed;
        // The rig has already built a game with its own seed. This replaces it by one made after
        // the chosen seed was put in place. It has no wheel attached, which a bare draw does not
        // need.
        rig.game = rig.kind.make(rig.fakes.services());
        rig.game->getDataFromSP();
        settle();
        await(rig.game->setNumber());
        QVERIFY(rig.game->previousDraw() != 0);
    }

    // Looks at everything one publication leaves behind: result and history in the player
    // document, the count in the day document, and a new record.
    void drawShiftsTheHistoryAndWritesThreeDocuments()
    {
        Rig rig(QStringLiteral("green"));
        rig.game->getDataFromSP();
        settle();
        const QList<int> history{3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
        QCOMPARE(rig.game->recentResults(), history);
        await(rig.game->setNumber());
        const int n = rig.game->previousDraw();
        // The oldest value, 3, falls out at the front and the draw is added at the back, so the
        // length stays 10.
        const std::vector<qint64> shifted{1, 4, 1, 5, 9, 2, 6, 5, 3, n};
        QCOMPARE(*rig.field(rig.player(), QStringLiteral("wheel_number")).toInteger(), n);
        QCOMPARE(rig.list(QStringLiteral("last_ten_data")), shifted);
        // The object's own history waits for the next read.
        QCOMPARE(rig.game->recentResults(), history);
        // Other fields stay as they were.
        QCOMPARE(rig.list(QStringLiteral("last_five_data")), toVector({10, 20, 30, 0, 36}));

        // The virtual clock stands still during the test, so the stored times can be compared for
        // equality.
        const store::DocumentSnapshot day = rig.read(rig.day(QStringLiteral("2026-12-17")));
        QCOMPARE(*day.field(QStringLiteral("timeCount"))->toInteger(), 1);
        QCOMPARE(*day.field(QStringLiteral("updatedOn"))->toTimestamp(), rig.fakes.scheduler.now());

        const auto records = resultRecords(rig);
        QCOMPARE(records.size(), size_t(1));
        QCOMPARE(*records[0].at(QStringLiteral("winNumber")).toInteger(), n);
        QCOMPARE(*records[0].at(QStringLiteral("lasttendata")).toIntegerList(), shifted);
        QCOMPARE(*records[0].at(QStringLiteral("createdDate")).toTimestamp(), rig.fakes.scheduler.now());
        // The exact number of fields is pinned, so a field added to the records shows up here.
        QCOMPARE(records[0].size(), size_t(3));
        QVERIFY(rig.fakes.console.lines.isEmpty());
    }

    // Result, history, day count and result record are one commit: a failure at any of them writes none,
    // and the publication is tried again within the round.
    void aFailedPublicationWritesNothingAndIsRetried_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("player document") << QStringLiteral("allPlayer");
        QTest::newRow("day document") << QStringLiteral("timePlayed");
        QTest::newRow("result record") << QStringLiteral("wheelNumber");
    }
    // Each row makes the write to one of the three documents fail. What is checked afterwards is
    // the same in all rows, because the commit stands or falls as a whole.
    void aFailedPublicationWritesNothingAndIsRetried()
    {
        QFETCH(QString, failing);
        Rig rig(QStringLiteral("roulette"));
        // An existing count of 7 makes a half-done publication visible: it would show as 8 without
        // a record beside it.
        await(rig.fakes.store->set(rig.day(QStringLiteral("2026-12-17")), {{QStringLiteral("timeCount"), 7}}));
        rig.open();
        QCOMPARE(rig.game->playCount(), 7);
        rig.runTo(52);
        // The fault is chosen by the collection that holds the document. It is placed at 52, so
        // the publication at 51 is the first to meet it.
        rig.fakes.backend->failWrite = [&](const store::DocumentRef &doc) { return doc.parent().id() == failing; };
        rig.run(1);

        // The message names the player document in all three rows, whichever of the documents was
        // refused.
        QCOMPARE(rig.fakes.console.lines,
                 QStringList{QStringLiteral("Error updating wheel number: writing allPlayer/ana: The service is currently unavailable.")});
        QCOMPARE(rig.game->playCount(), 7);
        QCOMPARE(*rig.field(rig.player(), QStringLiteral("wheel_roullet")).toInteger(), 36);
        QCOMPARE(rig.list(QStringLiteral("last_five_data")), toVector({10, 20, 30, 0, 36}));
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 7);
        QCOMPARE(resultRecords(rig).size(), size_t(0));

        // Back two seconds later: the same draw lands whole, and only once.
        rig.fakes.backend->failWrite = nullptr;
        rig.run(3);
        const qint64 drawn = rig.game->previousDraw();
        QCOMPARE(*rig.field(rig.player(), QStringLiteral("wheel_roullet")).toInteger(), drawn);
        // The 10 has left and the draw has come in exactly once, although it took more than one
        // attempt.
        QCOMPARE(rig.list(QStringLiteral("last_five_data")), toVector({20, 30, 0, 36, drawn}));
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 8);
        QCOMPARE(resultRecords(rig).size(), size_t(1));
        QCOMPARE(rig.game->playCount(), 8);
        QCOMPARE(rig.fakes.console.lines.size(), 1);
    }

    // A result another device published after our read is kept: the draw goes on the fresh history.
    void aResultPublishedMeanwhileIsKept_data() { addGameRows(); }
    // The draw must build on the history as stored at the moment of publishing, not on the copy
    // the game read earlier.
    void aResultPublishedMeanwhileIsKept()
    {
        QFETCH(QString, game);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        rig.open();
        rig.runTo(52);
        // Plays the other device: shifts the history by one and adds the smallest number the game
        // can draw, in the last second before our own draw.
        std::vector<qint64> theirs = rig.list(rules.historyField);
        theirs.erase(theirs.begin());
        theirs.push_back(rules.drawOffset);
        rig.updatePlayer({{rules.resultField, rules.drawOffset}, {rules.historyField, store::integerArray(theirs)}});
        rig.run(1);

        // Two results have now been added since the game's last read, so the two oldest values are
        // gone and the other device's result stands next to last.
        std::vector<qint64> expected(theirs.begin() + 1, theirs.end());
        expected.push_back(rig.game->previousDraw());
        QCOMPARE(rig.list(rules.historyField), expected);
        QCOMPARE(resultRecords(rig).size(), size_t(1));
        QVERIFY(rig.fakes.console.lines.isEmpty());
    }

    // A history that cannot take a result is named once a round, and the game plays on.
    void aHistoryThatCannotTakeAResultIsNamedEveryRound_data()
    {
        // A null value in the history column stands for a field to be taken out altogether.
        QTest::addColumn<QString>("game");
        QTest::addColumn<store::Value>("history");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty, green")
            << QStringLiteral("green") << store::Value(store::Array{})
            << QStringLiteral(
                   "Error updating wheel number: field \"last_ten_data\" in allPlayer/ana is an empty list, so no result can be published");
        QTest::newRow("empty, Sorat") << QStringLiteral("Sorat") << store::Value(store::Array{})
                                      << QStringLiteral("Error updating wheel number: field \"last_ten_data12\" in allPlayer/ana is an "
                                                        "empty list, so no result can be published");
        QTest::newRow("text, golden") << QStringLiteral("golden") << store::Value(QStringLiteral("none"))
                                      << QStringLiteral("Field \"last_ten_data\" in allPlayer/ana is not a list of integers: \"none\"");
        QTest::newRow("missing, roulette") << QStringLiteral("roulette") << store::Value()
                                           << QStringLiteral("Field \"last_five_data\" is missing in allPlayer/ana");
        // It used to be named "not a list of integers", which it is.
        QTest::newRow("a value out of range, green")
            << QStringLiteral("green") << store::Value(store::integerArray({1, 2, 3, 4, 5, 6, 7, 8, 9, qint64(1) << 40}))
            << QStringLiteral("Field \"last_ten_data\" in allPlayer/ana holds 1099511627776, which is out of range");
    }
    // The line expected depends on what is wrong: an empty list is a list and is refused at
    // publication, whereas text, a missing field or a number beyond the range of int cannot be
    // read as a history.
    void aHistoryThatCannotTakeAResultIsNamedEveryRound()
    {
        QFETCH(QString, game);
        QFETCH(store::Value, history);
        QFETCH(QString, line);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        store::Fields fields = playerFields();
        if (history.isNull())
            fields.erase(rules.historyField);
        else
            fields.insert_or_assign(rules.historyField, history);
        // The whole document is written afresh, so a field that was erased is really absent. An
        // update would have left it in place.
        rig.writePlayer(fields);
        rig.open();
        // Going past 51 puts the first round's messages behind, so that the lines cleared next are
        // those of the opening and the first draw.
        rig.runTo(50);
        rig.fakes.console.lines.clear();
        // Three whole cycles hold three draws and all the reads between them, yet a line may
        // appear once per round.
        rig.run(68 * 3);
        QCOMPARE(rig.fakes.console.lines, (QStringList{line, line, line}));
        QVERIFY(rig.game->running());
        QCOMPARE(resultRecords(rig).size(), size_t(0));
        // Refusing the history must hold back the result as well, so the result field still has
        // the value it started with.
        QCOMPARE(rig.field(rig.player(), rules.resultField), playerFields().at(rules.resultField));
    }

    // The operator deleted the player document: the game never writes it back, and ends when it sees it gone.
    void aDeletedPlayerDocumentEndsTheGame_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("deletedAt");
        for (const GameKind &kind : gameKinds) {
            // Each moment comes shortly before a different access to the document: 52 before the
            // draw at 51, 5 before the read-back at 3, and 56 before the read at 54.
            for (int at : {52, 5, 56})
                QTest::addRow("%s, deleted at %d", kind.name, at) << QString::fromLatin1(kind.name) << at;
        }
    }
    void aDeletedPlayerDocumentEndsTheGame()
    {
        QFETCH(QString, game);
        QFETCH(int, deletedAt);
        Rig rig(game);
        rig.open();
        rig.runTo(50);
        rig.runTo(deletedAt);
        deleteDocument(rig, rig.player());
        // One loop with its own limit instead of runTo(), which would end the process once the
        // clock has stopped. Seventy seconds are enough for a full cycle and thus for the next
        // access, wherever the deletion fell.
        for (int i = 0; i < 70 && rig.game->running(); ++i)
            rig.run(1);

        QVERIFY(!rig.game->running());
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        QCOMPARE(rig.fakes.console.lines, QStringList{QStringLiteral("allPlayer/ana no longer exists: the game ends")});
        QVERIFY(!await(rig.fakes.store->exists(rig.player())));
        // The first pass's publication only.
        QCOMPARE(resultRecords(rig).size(), size_t(1));
    }

    // --- the sync -------------------------------------------------------------------------------------

    void anotherWritersResultWinsAtThree_data()
    {
        // The last column says whether the game also corrects the stored history. The green game
        // and the roulette replace its newest entry by the result read back; the other two leave
        // it.
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("written");
        QTest::addColumn<bool>("repairs");
        QTest::newRow("green") << QStringLiteral("green") << 7 << true;
        QTest::newRow("golden") << QStringLiteral("golden") << 7 << false;
        QTest::newRow("roulette") << QStringLiteral("roulette") << 17 << true;
        QTest::newRow("Sorat") << QStringLiteral("Sorat") << 11 << false;
    }
    // The result found in the store at 3 decides where the wheel stops, even if this game drew
    // something else at 51.
    void anotherWritersResultWinsAtThree()
    {
        QFETCH(QString, game);
        QFETCH(int, written);
        QFETCH(bool, repairs);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        // Both lists end in 5, which none of the written results equals, so a correction is
        // visible.
        const std::vector<qint64> stored =
            rules.historyField == QLatin1String("last_five_data") ? toVector({1, 2, 3, 4, 5}) : toVector({1, 2, 3, 4, 5, 6, 7, 8, 9, 5});
        // Having the same result in place at the opening makes the wheel turn to it in the first
        // pass already. The later turn is then a repetition.
        rig.updatePlayer({{rules.historyField, store::integerArray(stored)}, {rules.resultField, written}});
        rig.open();
        rig.runTo(51);
        rig.runTo(4);
        // Someone else writes the result after our draw.
        rig.updatePlayer({{rules.historyField, store::integerArray(stored)}, {rules.resultField, written}});
        rig.run(5); // 3: read back; 0: the wheel turns (the same result as last time: by way of one more)
        QCOMPARE(rig.game->wheelResult(), written);
        QCOMPARE(rig.wheel->value(), double(written));
        // Example for the green game: the stored list ends in 5 and the result is 7, so the list
        // must end in 7 afterwards, with the other nine values untouched.
        std::vector<qint64> expected = stored;
        if (repairs)
            expected.back() = written;
        QCOMPARE(rig.list(rules.historyField), expected);
    }

    // The history goes wrong again after the correction at 3. The read at 54 must notice and put
    // it right with the result read back earlier in the same cycle.
    void rouletteRepairAtFiftyFour()
    {
        Rig rig(QStringLiteral("roulette"));
        rig.open();
        rig.runTo(51);
        rig.runTo(4);
        rig.updatePlayer({{QStringLiteral("wheel_roullet"), 17}});
        rig.run(3); // read back 17 at 3
        QCOMPARE(rig.game->wheelResult(), 17);
        // Puts back a history ending in 36 while the result stays 17, as if the first correction
        // had been overwritten.
        rig.updatePlayer(
            {{QStringLiteral("last_five_data"), store::integerArray({10, 20, 30, 0, 36})}, {QStringLiteral("wheel_roullet"), 17}});
        rig.runTo(54);
        auto *roulette = qobject_cast<RoulletProvider *>(rig.game.get());
        QCOMPARE(rig.game->recentResults(), (QList<int>{10, 20, 30, 0, 17}));
        QCOMPARE(rig.list(QStringLiteral("last_five_data")), toVector({10, 20, 30, 0, 17}));
        // The text keeps the 36 as it was read, although the list and the store already end in 17.
        QCOMPARE(roulette->recentResultsText(), QStringLiteral("10   20   30   0   36"));
    }

    void onlyAResultReadBackThisCycleRepairs_data()
    {
        QTest::addColumn<QString>("game");
        QTest::newRow("green") << QStringLiteral("green");
        QTest::newRow("roulette") << QStringLiteral("roulette");
    }
    // A correction is allowed only with a result confirmed by this cycle's read-back. Otherwise an
    // old result could replace a newer one that was published in between.
    void onlyAResultReadBackThisCycleRepairs()
    {
        QFETCH(QString, game);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        // The read at opening knows no result of this run: the stored history is left alone.
        rig.updatePlayer({{rules.resultField, 8}});
        // Result and history disagree from the start: the result is 8, while the history ends in 3
        // for the green game and in 36 for the roulette.
        const std::vector<qint64> before = rig.list(rules.historyField);
        rig.open();
        QCOMPARE(rig.list(rules.historyField), before);
        QCOMPARE(rig.game->recentResults().constLast(), int(before.back()));

        rig.runTo(51);
        rig.runTo(4);
        // The read-back at 3 fails: the wheel keeps the old result, which must not overwrite the newest one.
        rig.fakes.backend->failFetch = [](const store::DocumentRef &) { return true; };
        rig.run(1);
        rig.fakes.backend->failFetch = nullptr;
        // The fetch fault has just been lifted, so the list below can be read from the store
        // again.
        const int stale = rig.game->wheelResult();
        const std::vector<qint64> newest = rig.list(rules.historyField);
        // Makes sure that the case is real: if both were equal, a wrong correction would leave no
        // trace.
        QVERIFY(newest.back() != stale);
        rig.runTo(54);
        rig.run(7); // both reads at 54
        QCOMPARE(rig.list(rules.historyField), newest);
        QCOMPARE(rig.game->recentResults().constLast(), int(newest.back()));
    }

    // A cue sounds on after its tick: no player is destroyed while the game lives, the restart's win cue
    // and a wheel cue still turning included, and no round adds players.
    void cuesSoundToTheirEnd_data() { addGameRows(); }
    // The fake cue player counts the players it hands out and lists those destroyed. The test
    // crosses several restarts, because that is where a game might drop a player that is still
    // sounding.
    void cuesSoundToTheirEnd()
    {
        QFETCH(QString, game);
        Rig rig(game);
        rig.open();
        rig.runTo(51);
        rig.runTo(53); // through the restart
        rig.run(68 * 2);
        QVERIFY(rig.fakes.cues.plays.size() > 6);
        QCOMPARE(rig.fakes.cues.silenced, QStringList());
        // One player for each cue the game has, so two where there is no win cue.
        const int players = rig.game->rules().winCue ? 3 : 2;
        QCOMPARE(rig.fakes.cues.created, players);
        // Leaving and opening the game again keeps them too.
        rig.game->cancelRoundTimer();
        rig.open();
        QCOMPARE(rig.fakes.cues.created, players);
        QCOMPARE(rig.fakes.cues.silenced, QStringList());
    }

    // The cue files of each game, written out rather than taken from the engine's own table.
    void cuePaths_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QStringList>("cues");
        QTest::newRow("green") << QStringLiteral("green")
                               << QStringList{QStringLiteral("green_game/mp3/timer.mp3"), QStringLiteral("green_game/mp3/wheel.mp3"),
                                              QStringLiteral("green_game/mp3/wina.mp3")};
        QTest::newRow("golden") << QStringLiteral("golden")
                                << QStringList{QStringLiteral("golden_game/mp3/timer.mp3"),
                                               QStringLiteral("golden_game/mp3/wheelStart.wav"), QStringLiteral("golden_game/mp3/win.WAV")};
        QTest::newRow("roulette") << QStringLiteral(
            "roulette") << QStringList{QStringLiteral("green_game/mp3/timer.mp3"), QStringLiteral("roullet/rive/rollet_audio.mp3")};
        QTest::newRow("Sorat") << QStringLiteral("Sorat")
                               << QStringList{QStringLiteral("sorat_game/mp3/nomore.mp3"), QStringLiteral("sorat_game/mp3/sorat.mp3"),
                                              QStringLiteral("sorat_game/mp3/win.mp3")};
    }
    void cuePaths()
    {
        QFETCH(QString, game);
        QFETCH(QStringList, cues);
        Rig rig(game);
        rig.open();
        // Two cycles and five seconds more take in the short first pass, so each cue of the game
        // comes up at least once.
        rig.run(68 * 2 + 5);
        QStringList played = rig.fakes.cues.plays;
        // Order and repetition do not matter here; a file that is missing or one that should not
        // be there does.
        played.removeDuplicates();
        played.sort();
        cues.sort();
        QCOMPARE(played, cues);
    }

    // Leaving between the read-back at 3 and the next 54, while another game publishes into the shared
    // fields, and opening again: the new clock knows no read-back, so the other game's result stays.
    void leavingForgetsTheReadBack()
    {
        // Two games work on the same store, cues and scheduler. Advancing the green rig therefore
        // moves the golden clock as well, while the green one stands still.
        Rig green(QStringLiteral("green"));
        green.open();
        green.runTo(51);
        green.runTo(2); // read back at 3
        const int stale = green.game->wheelResult();
        green.game->cancelRoundTimer(); // Exit

        auto golden = gameKind(QStringLiteral("golden")).make(green.fakes.services());
        // The golden game is given no wheel, and it does not need one to draw and publish.
        golden->startTimer();
        golden->getDataFromSP();
        // Golden may draw the same number once; its next draw never repeats it.
        for (int i = 0; i < 16 + 68 && green.list(QStringLiteral("last_ten_data")).back() == stale; ++i)
            green.run(1);
        // Stopped before the green game opens again, so nothing but the green game could change
        // the published list from here on.
        golden->cancelRoundTimer();
        const std::vector<qint64> published = green.list(QStringLiteral("last_ten_data"));
        QVERIFY(published.back() != stale);

        // The green clock goes on from 2, so it reaches 54 without a new read-back at 3. That
        // leaves the result from before the break as the one thing it could wrongly write.
        green.open();
        green.runTo(54);
        green.run(7); // both reads at 54
        QCOMPARE(green.list(QStringLiteral("last_ten_data")), published);
        QCOMPARE(green.game->recentResults().constLast(), int(published.back()));
    }

    // A timer cue that cannot play at 54 ends its tick, but the account has been checked by then.
    void theAccountCheckDoesNotWaitForTheSound_data() { addGameRows(); }
    // Puts the cue and the account check on the same tick and makes the cue fail, to pin their
    // order.
    void theAccountCheckDoesNotWaitForTheSound()
    {
        QFETCH(QString, game);
        Rig rig(game);
        // The cue sounds one above the setting, so 53 places it on the tick that shows 54.
        rig.updatePlayer({{QStringLiteral("soundStart"), 53}});
        rig.fakes.cues.failing.insert(rig.game->rules().timerCue);
        rig.open();
        rig.runTo(51);
        // Switched off after the first pass has gone by, so the next look at the account is the
        // read at 54.
        rig.updatePlayer({{QStringLiteral("status"), false}});
        rig.runTo(55);
        QVERIFY(!rig.fakes.exit.status);
        rig.run(1);
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        QVERIFY(!rig.game->running());
        QCOMPARE(rig.fakes.console.lines.constLast(), QStringLiteral("allPlayer/ana is switched off (\"status\" is false): the game ends"));
    }

    // Ticks delivered 7 ms late all day long: the restart keeps the one-second grid, so an hour of play is
    // 52.94 cycles to the millisecond (a restart timed from its late tick would lose 7 ms every cycle).
    void theRoundClockDoesNotDrift_data() { addGameRows(); }
    // A restart is checked to the millisecond: one millisecond before it the clock still shows 54,
    // then 60.
    void theRoundClockDoesNotDrift()
    {
        QFETCH(QString, game);
        Rig rig(game);
        rig.fakes.scheduler.setLateness(7ms);
        rig.game->startTimer();
        // A new object's first restart comes at 5 (roulette 4) + 1 + 68 seconds: 0, the wrap, the pass down
        // to the draw at 51 and on round to 53.
        const std::chrono::milliseconds first = std::chrono::seconds(rig.game->countdown() + 1 + 60 - 53 + 61);
        // A game that starts at 5 has its first restart after 74 seconds. The checks then fall at
        // 74.007, 142.007 and, 52 cycles on, 3610.007 seconds. Were 7 ms lost in each cycle, the
        // last restart would come 364 ms later.
        for (int cycle : {0, 1, 52}) {
            const std::chrono::milliseconds restart = first + cycle * 68s + 7ms;
            // advance() takes a span, so the time already elapsed is taken off the target.
            rig.fakes.scheduler.advance(restart - 1ms - rig.fakes.scheduler.elapsed());
            QCOMPARE(rig.game->countdown(), 54);
            rig.fakes.scheduler.advance(1ms);
            QCOMPARE(rig.game->countdown(), 60);
        }
    }

    // Exit from a game and opening it again: the clock runs again and it publishes again.
    void leavingAndReopeningPublishesAgain()
    {
        Rig rig(QStringLiteral("golden"));
        rig.open();
        rig.runTo(50);
        QCOMPARE(resultRecords(rig).size(), size_t(1));
        rig.game->cancelRoundTimer();
        // Thirty seconds on a cancelled clock must publish nothing.
        rig.run(30);
        QCOMPARE(resultRecords(rig).size(), size_t(1));
        rig.open();
        // A full cycle beginning at 50 passes 51 once, so one more record is expected.
        rig.run(68);
        QCOMPARE(resultRecords(rig).size(), size_t(2));
        QCOMPARE(rig.list(QStringLiteral("last_ten_data")).back(), *rig.field(rig.player(), QStringLiteral("wheel_number")).toInteger());
    }

    // The troubles are faults that could end the read at 54 before it gets to the account. A
    // refused correction is tried for the green game and the roulette, the two that correct a
    // history.
    void aSwitchedOffAccountEndsTheProgram_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("trouble");
        for (const GameKind &kind : gameKinds) {
            QTest::addRow("%s", kind.name) << QString::fromLatin1(kind.name) << QString();
            QTest::addRow("%s, soundStart 10.0", kind.name) << QString::fromLatin1(kind.name) << QStringLiteral("soundStart");
            QTest::addRow("%s, no history", kind.name) << QString::fromLatin1(kind.name) << QStringLiteral("history");
        }
        QTest::addRow("green, repair refused") << QStringLiteral("green") << QStringLiteral("repair");
        QTest::addRow("roulette, repair refused") << QStringLiteral("roulette") << QStringLiteral("repair");
    }
    // A switched-off account must end the program at 54, whatever else is wrong with the document
    // at the same time.
    void aSwitchedOffAccountEndsTheProgram()
    {
        QFETCH(QString, game);
        QFETCH(QString, trouble);
        Rig rig(game);
        const engine::GameRules &rules = rig.game->rules();
        rig.open();
        rig.runTo(51);
        rig.runTo(1);
        QVERIFY(!rig.fakes.exit.status);

        // The switch and the trouble go into one update, so the game cannot see one without the
        // other.
        store::Fields change{{QStringLiteral("status"), false}};
        // A real number where an integer is expected, although its value is the usual one.
        if (trouble == QLatin1String("soundStart"))
            change.emplace(QStringLiteral("soundStart"), 10.0);
        if (trouble == QLatin1String("history"))
            change.emplace(rules.historyField, QStringLiteral("none"));
        // Replaces the history by one ending in 5, in the length this game uses, so that the read
        // has something to compare with its own result.
        if (trouble == QLatin1String("repair")) {
            change.emplace(rules.historyField, store::integerArray(rules.historyField == QLatin1String("last_five_data")
                                                                       ? std::vector<qint64>{1, 2, 3, 4, 5}
                                                                       : std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9, 5}));
        }
        rig.updatePlayer(change);
        // Set after the update above, which is itself a write and would otherwise be refused.
        if (trouble == QLatin1String("repair"))
            rig.fakes.backend->failWrite = [](const store::DocumentRef &) { return true; };
        QVERIFY(!rig.fakes.exit.status);
        // The clock stops on this very tick, with 54 still showing, so the wait for 54 ends
        // normally.
        rig.runTo(54);
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        QVERIFY(!rig.game->running());
        QVERIFY(!rig.game->accountActive());
        // Nothing else is written: the session token stays.
        QCOMPARE(*rig.field(rig.player(), QStringLiteral("loginSession")).toText(), QString());
    }

    // The opening's own read is enough to end the program. No second of the clock has passed, so
    // the wheel has not been given a number.
    void aSwitchedOffAccountAtOpeningEndsTheProgramBeforeTheWheelTurns()
    {
        Rig rig(QStringLiteral("Sorat"));
        rig.updatePlayer({{QStringLiteral("status"), false}});
        rig.open();
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        QVERIFY(!rig.game->running());
        QVERIFY(rig.wheelValues.isEmpty());
    }

    void malformedFieldsEndTheReadAtTheirStep_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // invalid: removed
        QTest::addColumn<int>("wheelResult");
        QTest::addColumn<int>("soundStartSecond");
        QTest::newRow("status as text") << QStringLiteral("status") << QVariant(QStringLiteral("true")) << 3 << 10;
        QTest::newRow("soundStart real") << QStringLiteral("soundStart") << QVariant(10.0) << 3 << 0;
        QTest::newRow("soundEnd missing") << QStringLiteral("soundEnd") << QVariant() << 3 << 10;
        QTest::newRow("result as text") << QStringLiteral("wheel_number") << QVariant(QStringLiteral("3")) << 0 << 10;
    }
    // Each row breaks one field, and the test shows how far each read got: values taken before the
    // broken field are kept, and a read that breaks off sends no change signal.
    void malformedFieldsEndTheReadAtTheirStep()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(int, wheelResult);
        QFETCH(int, soundStartSecond);
        Rig rig(QStringLiteral("golden"));
        store::Fields fields = playerFields();
        // An invalid variant removes the field. The branch for doubles keeps 10.0 a real number,
        // since turning it into text would test a different fault.
        if (!value.isValid())
            fields.erase(field);
        else if (value.typeId() == QMetaType::Double)
            fields.insert_or_assign(field, value.toDouble());
        else
            fields.insert_or_assign(field, value.toString());
        rig.writePlayer(fields);
        rig.game->getDataFromSP();
        settle();

        // Created after the opening has settled, so signals from that first read are not counted.
        QSignalSpy changed(rig.game.get(), &engine::GameState::changed);
        await(rig.game->getFirebaseTime());
        settle();
        QCOMPARE(rig.game->wheelResult(), wheelResult);
        QCOMPARE(rig.game->soundStartSecond(), soundStartSecond);
        // getFirebaseTime reads no account switch: only a complete read signals.
        const bool complete = field == QLatin1String("status");
        QCOMPARE(changed.count(), complete ? 1 : 0);

        changed.clear();
        await(rig.game->getLastNumbers());
        settle();
        // This read stops at a bad "status" or "soundStart" but finishes when "soundEnd" or the
        // result is bad, so it does not depend on those two.
        const bool lastNumbersComplete = field != QLatin1String("status") && field != QLatin1String("soundStart");
        QCOMPARE(changed.count(), lastNumbersComplete ? 1 : 0);
        // Three reads in one round name the field once.
        QCOMPARE(rig.fakes.console.lines.size(), 1);
        QVERIFY2(rig.fakes.console.lines.constFirst().contains(QLatin1Char('"') + field + QLatin1Char('"')),
                 qPrintable(rig.fakes.console.lines.constFirst()));
        QVERIFY(!rig.fakes.exit.status);
        QVERIFY(rig.game->accountActive());
    }

    // --- the wheel ------------------------------------------------------------------------------------

    void sameResultTwiceOvershootsForASecond_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("result");
        QTest::newRow("green 4") << QStringLiteral("green") << 4;
        QTest::newRow("golden 9") << QStringLiteral("golden") << 9;
        QTest::newRow("roulette 37") << QStringLiteral("roulette") << 37;
        QTest::newRow("Sorat 12") << QStringLiteral("Sorat") << 12;
    }
    // The wheel reacts to a change of its input. Setting the number it already holds would leave
    // it still, so the game sets one more and corrects that a second later.
    void sameResultTwiceOvershootsForASecond()
    {
        QFETCH(QString, game);
        QFETCH(int, result);
        Rig rig(game);
        rig.updatePlayer({{rig.game->rules().resultField, result}, {rig.game->rules().historyField, store::Array{}}});
        rig.game->getDataFromSP();
        settle();
        await(rig.game->getFirebaseTime());
        QCOMPARE(rig.game->wheelResult(), result);

        QVERIFY(rig.game->startAnimation());
        rig.fakes.scheduler.advance(2s);
        QVERIFY(rig.game->startAnimation());
        // For a result of 4 the wheel receives 4 on the first turn and 5 on the second, and the
        // second that follows brings it back to 4.
        QCOMPARE(rig.wheelValues, (QList<double>{double(result), double(result + 1)}));
        rig.fakes.scheduler.advance(1s);
        QCOMPARE(rig.wheelValues, (QList<double>{double(result), double(result + 1), double(result)}));
        QCOMPARE(rig.game->lastAnimated(), result);

        // Each turn sets the second input to 2 and then to 1. Two turns give two such pulses, and
        // the overshoot adds none.
        if (rig.game->rules().wheel == engine::WheelKind::WithPulse)
            QCOMPARE(rig.secondValues, (QList<double>{2, 1, 2, 1}));
        if (rig.game->rules().wheel == engine::WheelKind::Plain)
            QVERIFY(rig.secondValues.isEmpty());
    }

    // The angles come from the object's own generator, so a second generator with the same seed
    // foretells them, as long as nothing else draws a number before or between the turns.
    void rouletteDrawsAnAngleAtEveryTurn()
    {
        Rig rig(QStringLiteral("roulette"));
        time::Random reference(1); // the rig's first seed is the object's
        QList<double> angles;
        for (int turn = 0; turn < 4; ++turn) {
            angles.append(reference.below(360));
            QVERIFY(rig.game->startAnimation());
            rig.fakes.scheduler.advance(1s);
        }
        // Equal neighbours would show once: a set to the value held changes nothing.
        QList<double> distinct;
        // Collapses equal neighbours: the angles 120, 120, 45 would be seen as 120, 45.
        for (double angle : angles) {
            if (distinct.isEmpty() || distinct.constLast() != angle)
                distinct.append(angle);
        }
        QCOMPARE(rig.secondValues, distinct);
    }

    void anAbsentInputSkipsTheWheelCue_data() { addGameRows(); }
    // The cue belongs to the turning of the wheel. Without an input the turn does not happen, so 0
    // passes in silence.
    void anAbsentInputSkipsTheWheelCue()
    {
        QFETCH(QString, game);
        Rig rig(game, QDateTime(QDate(2026, 12, 17), QTime(9, 0)), false);
        rig.open();
        const int start = rig.game->rules().startCountdown;
        // Exactly as many seconds as the start value, so the last tick is the one to 0 on which
        // the wheel would turn.
        const QList<Tick> ticks = rig.run(start);
        QCOMPARE(ticks.constLast().countdown, 0);
        QVERIFY(!ticks.constLast().cues.contains(rig.game->rules().wheelCue));
        // The clock goes on.
        QCOMPARE(countdowns(rig.run(1)), QList<int>{60});
    }

    // --- the day's play count -------------------------------------------------------------------------

    void firstGameOfTheDay()
    {
        Rig rig(QStringLiteral("green"));
        rig.open();
        const store::DocumentSnapshot day = rig.read(rig.day(QStringLiteral("2026-12-17")));
        QCOMPARE(day.fields().size(), size_t(3));
        QCOMPARE(*day.field(QStringLiteral("timeCount"))->toInteger(), 1);
        QCOMPARE(*day.field(QStringLiteral("createdOn"))->toTimestamp(), *day.field(QStringLiteral("updatedOn"))->toTimestamp());
        // The opening stores a 1 while the object still counts 0. The first draw then writes 0 +
        // 1, which leaves the document at 1, and the second one makes it 2.
        QCOMPARE(rig.game->playCount(), 0);
        rig.runTo(51);
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 1);
        rig.runTo(52);
        rig.runTo(51);
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 2);
    }

    void anotherGameLaterThatDayCarriesTheCountOn()
    {
        Rig rig(QStringLiteral("golden"));
        // With a day document already there, the opening takes over its count of 7 and does not
        // start at 1 again.
        await(rig.fakes.store->set(rig.day(QStringLiteral("2026-12-17")), {{QStringLiteral("timeCount"), 7}}));
        rig.open();
        QCOMPARE(rig.game->playCount(), 7);
        rig.runTo(51);
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 8);
    }

    // The object lives on over midnight with a count of 2 in it. Opening it on the next day must
    // begin that day afresh and leave the old document alone.
    void aCountFromAnEarlierDayStaysThere()
    {
        Rig rig(QStringLiteral("Sorat"));
        rig.open();
        rig.runTo(51);
        rig.runTo(52);
        rig.runTo(51);
        QCOMPARE(rig.game->playCount(), 2);
        rig.game->cancelRoundTimer();
        // The clock is stopped for this leap, so no draws take place in the night.
        rig.fakes.scheduler.advance(24h);

        rig.open();
        const store::DocumentRef today = rig.day(QStringLiteral("2026-12-18"));
        QCOMPARE(*rig.field(today, QStringLiteral("timeCount")).toInteger(), 1);
        rig.runTo(51);
        // Still 1 after the first draw, just as on a first day. A count carried over would have
        // given 3.
        QCOMPARE(*rig.field(today, QStringLiteral("timeCount")).toInteger(), 1);
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 2);
    }

    void drawsAfterMidnightCountForTheNewDay_data()
    {
        QTest::addColumn<int>("storedByAnotherGame"); // 0: no day document yet
        QTest::newRow("no day document") << 0;
        QTest::newRow("another game counted 4") << 4;
    }
    // Here the game is not reopened: the date changes between two draws of a running clock, so the
    // draw itself has to notice the new day.
    void drawsAfterMidnightCountForTheNewDay()
    {
        QFETCH(int, storedByAnotherGame);
        Rig rig(QStringLiteral("green"), QDateTime(QDate(2026, 12, 17), QTime(23, 59, 0)));
        rig.open();
        rig.runTo(51); // 23:59:14
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 1);
        // The other game's count is written while it is still the 17th by the clock, so it is
        // there when the first draw after midnight comes.
        const store::DocumentRef tomorrow = rig.day(QStringLiteral("2026-12-18"));
        if (storedByAnotherGame)
            await(rig.fakes.store->set(tomorrow, {{QStringLiteral("timeCount"), storedByAnotherGame}}));
        rig.runTo(52);
        rig.runTo(51); // 00:00:22
        // Without a document the draw starts the day at 1; on a stored 4 it makes 5.
        QCOMPARE(*rig.field(tomorrow, QStringLiteral("timeCount")).toInteger(), storedByAnotherGame + 1);
        // "createdOn" is written when a game opens the day, so a document that a draw brings into
        // being has no such field.
        QVERIFY(!rig.read(tomorrow).field(QStringLiteral("createdOn")) || storedByAnotherGame);
        QCOMPARE(*rig.field(rig.day(QStringLiteral("2026-12-17")), QStringLiteral("timeCount")).toInteger(), 1);
    }

    // --- observation ----------------------------------------------------------------------------------

    void changesInOneTurnGiveOneSignal()
    {
        Rig rig(QStringLiteral("green"));
        auto *green = qobject_cast<GameProvider *>(rig.game.get());
        // The signal is sent from the event loop, not from the call that made the change. Three
        // changes in a row therefore show nothing at first and one signal once the events are
        // processed.
        QSignalSpy changed(rig.game.get(), &engine::GameState::changed);
        green->generateListX();
        green->generateListX();
        rig.game->startAnimation();
        QCOMPARE(changed.count(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changed.count(), 1);
    }

    void soratDrawTimeIsSetBeforeTheFirstRead()
    {
        // Thirteen o'clock tells the 12-hour form apart, and the 40 seconds show that the minute
        // after the current one is named: 13:05:40 gives "01:06".
        Rig rig(QStringLiteral("Sorat"), QDateTime(QDate(2026, 12, 17), QTime(13, 5, 40)));
        auto *sorat = qobject_cast<SoratProvider *>(rig.game.get());
        QCOMPARE(rig.game->recentResults(), (QList<int>{8, 4, 5, 9, 4, 6, 7, 7, 9, 2}));
        rig.game->getDataFromSP();
        // Read at once, without settling first, so the time must be set before the call returns
        // and not when the store answers.
        QCOMPARE(sorat->drawTime(), QStringLiteral("01:06"));
        QCOMPARE(rig.game->userName(), QStringLiteral("ana"));
    }

    // An error of a type nobody expects, thrown inside work that the round clock or the opening starts, is
    // logged with what was being done, and the game plays on and publishes its next draw.
    void anUnexpectedErrorInStartedWorkIsLoggedAndTheGamePlaysOn_data()
    {
        QTest::addColumn<QString>("work");
        QTest::addColumn<int>("countdown"); // when the fault is placed; 0 for the opening
        QTest::addColumn<int>("call");      // a StoreCall on the player document, or -1 for the timer cue
        QTest::addColumn<bool>("dayDocument");
        QTest::newRow("a second of the clock") << QStringLiteral("a second of the round clock") << 11 << -1 << false;
        QTest::newRow("the read at 54") << QStringLiteral("the read at 54") << 54 << int(StoreCall::Fetch) << false;
        QTest::newRow("the draw") << QStringLiteral("the draw at 51") << 51 << int(StoreCall::Commit) << false;
        QTest::newRow("the read-back") << QStringLiteral("the read-back at 3") << 3 << int(StoreCall::Fetch) << false;
        QTest::newRow("the first read") << QStringLiteral("the first read") << 0 << int(StoreCall::Fetch) << false;
        QTest::newRow("the day count") << QStringLiteral("loading the day count") << 0 << int(StoreCall::Fetch) << true;
    }
    // The fault strikes once, at a chosen point. The test then asks for a critical message naming
    // the work, a clock that still runs and at least one new record within two cycles.
    void anUnexpectedErrorInStartedWorkIsLoggedAndTheGamePlaysOn()
    {
        QFETCH(QString, work);
        QFETCH(int, countdown);
        QFETCH(int, call);
        QFETCH(bool, dayDocument);
        Rig rig(QStringLiteral("green"));
        const engine::GameRules &rules = rig.game->rules();
        // For the rows that break the opening the fault has to be ready before open(). In the
        // others it is armed later, so that earlier calls of the same sort pass.
        bool armed = countdown == 0;
        bool thrown = false;
        rig.fakes.backend->fault = [&](StoreCall made, const store::DocumentRef &doc) -> std::optional<StoreFault> {
            const bool onDay = doc.path().contains(QStringLiteral("/timePlayed/"));
            // Fires for one sort of call on one of the two documents, and not again once it has
            // thrown, so the later rounds meet a working store.
            if (!armed || thrown || int(made) != call || onDay != dayDocument)
                return std::nullopt;
            thrown = true;
            return StoreFault{.kind = StoreFault::Kind::Unexpected};
        };
        // Registered before the opening, because two of the rows fail in there. Qt Test also
        // reports a failure if the expected message never comes.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(rules.name + QStringLiteral(": ") + work + QStringLiteral(" failed unexpectedly: ")
                                                       + QLatin1String(call < 0 ? "the sound stack broke down" : "a fault in a library")));
        rig.open();
        if (countdown != 0) {
            // Stops close enough to the target that the next matching call is the one meant. From
            // 50 the next read of the player document is the one at 3; from 56 it is the read at
            // 54, and the next commit is the draw at 51.
            rig.runTo(countdown == 3 || countdown == 11 ? 50 : 56);
            armed = true;
            if (call < 0)
                rig.fakes.cues.broken.insert(rules.timerCue);
            rig.runTo(countdown);
            rig.fakes.cues.broken.clear();
            // The cue fault does not pass through the lambda above, so its rows are marked here;
            // the expected message is what proves that it struck.
            thrown = thrown || call < 0;
        }
        QVERIFY(thrown);
        // Counted after the fault, so a draw from before it cannot pass for the game having
        // recovered.
        const size_t before = resultRecords(rig).size();
        rig.run(68 * 2);
        QVERIFY(rig.game->running());
        QVERIFY(resultRecords(rig).size() >= before + 1);
        // Such an error goes to Qt's critical log and must not also appear among the console
        // lines, which are kept for the known troubles.
        QCOMPARE(rig.fakes.console.lines, QStringList());
    }
};

// These tests open no window, so a QCoreApplication is enough. It still supplies the event loop on
// which the change signal depends.
QTEST_GUILESS_MAIN(EngineTest)
#include "tst_engine.moc"
