// One round of each game in the real program under Xvfb against the local emulator: published as the
// official Node client reads it back, read back by the game at countdown 3, and brought to the screen by the
// next read at countdown 54.
#include "support/game_flow.h"
#include "support/json_lines.h"

#include <csignal>

using namespace lakvora;
using namespace lakvora::test;

namespace {

// Three spaces separate the numbers because `oneRound` looks for this exact text after " history
// read: " in the kiosk's output: {5, 0, 21} becomes "5   0   21".
QString joined(const QList<qint64> &list)
{
    QStringList texts;
    for (qint64 n : list)
        texts.append(QString::number(n));
    return texts.join(QStringLiteral("   "));
}

} // namespace

// Each test seeds a `GameFlow` with a known history, opens one game and waits for a result it
// can't predict, so the checks are built from whatever `published()` returns. `open()` hands back
// an error text, and an empty one means the game opened.
class GameFlows : public QObject {
    Q_OBJECT

private slots:
    // Each history runs from oldest to newest, since `oneRound` drops the first entry and appends
    // the new result. `highest` is inclusive.
    void oneRound_data()
    {
        QTest::addColumn<QString>("game");
        QTest::addColumn<int>("tile");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("resultField");
        QTest::addColumn<QString>("historyField");
        QTest::addColumn<QList<qint64>>("history");
        QTest::addColumn<int>("highest");
        QTest::newRow("green") << QStringLiteral("Green Mavelo") << 1 << QStringLiteral("green") << QStringLiteral("green")
                               << QStringLiteral("wheel_number") << QStringLiteral("last_ten_data")
                               << QList<qint64>{3, 1, 4, 1, 5, 9, 2, 6, 5, 3} << 9;
        QTest::newRow("golden") << QStringLiteral("Golden Tovrin") << 2 << QStringLiteral("golden") << QStringLiteral("golden")
                                << QStringLiteral("wheel_number") << QStringLiteral("last_ten_data")
                                << QList<qint64>{2, 7, 1, 8, 2, 8, 1, 8, 2, 8} << 9;
        // The only row where `line`, given to `open()`, differs from `engine`, the prefix looked
        // for in the output, and the only one that keeps five results instead of ten.
        QTest::newRow("roullet") << QStringLiteral("Roulette") << 3 << QStringLiteral("ro") << QStringLiteral("roulette")
                                 << QStringLiteral("wheel_roullet") << QStringLiteral("last_five_data") << QList<qint64>{32, 5, 0, 21, 17}
                                 << 37;
        QTest::newRow("sorat") << QStringLiteral("Sorat") << 0 << QStringLiteral("Sorat") << QStringLiteral("Sorat")
                               << QStringLiteral("wheel_number12") << QStringLiteral("last_ten_data12")
                               << QList<qint64>{8, 4, 5, 9, 4, 6, 7, 7, 9, 2} << 12;
    }
    void oneRound()
    {
        QFETCH(QString, game);
        QFETCH(int, tile);
        QFETCH(QString, line);
        QFETCH(QString, engine);
        QFETCH(QString, resultField);
        QFETCH(QString, historyField);
        QFETCH(QList<qint64>, history);
        QFETCH(int, highest);
        GameFlow flow(game, tile, resultField, historyField, history);
        const QString opened = flow.open(line);
        QVERIFY2(opened.isEmpty(), qPrintable(opened));

        const qint64 result = flow.published();
        // A negative result counts as nothing published, and zero is a valid result.
        QVERIFY2(result >= 0 && result <= highest, qPrintable(flow.kiosk.output()));
        QCOMPARE(flow.integer(flow.document().value(resultField)), result);
        // The history is a window of fixed length: with {32, 5, 0, 21, 17} and a result of 8, the
        // document must hold {5, 0, 21, 17, 8}.
        QList<qint64> expected = history.mid(1);
        expected.append(result);
        QCOMPARE(flow.history(), expected);

        // Read back at countdown 3 (some 48 s on), then brought to the screen at the next 54; what the first
        // pass read back of the earlier result does not count.
        const qsizetype since = flow.kiosk.output().size();
        QVERIFY2(flow.kiosk.waitFor(engine + QStringLiteral(" read back: ") + QString::number(result), std::chrono::seconds(60), since),
                 qPrintable(flow.kiosk.output()));
        // Starts again from `since`, not from where the previous wait ended, so a history line
        // printed during that wait still counts.
        QVERIFY2(flow.kiosk.waitFor(engine + QStringLiteral(" history read: ") + joined(expected), std::chrono::seconds(15), since),
                 qPrintable(flow.kiosk.output()));
        // Searches the whole output, including what came before `since`, so an update error at any
        // point up to here fails the round.
        QVERIFY2(!flow.kiosk.output().contains(QStringLiteral("Error updating wheel number")), qPrintable(flow.kiosk.output()));
    }

    // The operator's live view beside a real kiosk: the kiosk's publication becomes a line of
    // `lakvora-admin watch --json` naming the game and the result published.
    void watchSeesTheKioskPublish()
    {
        GameFlow flow(QStringLiteral("Roulette"), 3, QStringLiteral("wheel_roullet"), QStringLiteral("last_five_data"),
                      QList<qint64>{32, 5, 0, 21, 17});
        const QString opened = flow.open(QStringLiteral("ro"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        // Declared after `flow` and so destroyed first: if a check returns early, the tool is
        // killed while the emulator it talks to still exists.
        QProcess tool;
        tool.start(QStringLiteral(LAKVORA_ADMIN), {QStringLiteral("--project"), flow.project, QStringLiteral("--emulator-host"),
                                                   flow.emulator.host(), QStringLiteral("watch"), QStringLiteral("--json")});
        QVERIFY(tool.waitForStarted());
        JsonLines lines{tool};
        // Waiting for a first line before `published()` shows that the tool is already watching,
        // and gives the loop below its starting value.
        QJsonObject line = lines.next(std::chrono::seconds(10));
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("ana"));
        QCOMPARE(line.value(QStringLiteral("sessionHeld")).toBool(), true);

        const qint64 result = flow.published();
        QVERIFY2(result >= 0, qPrintable(flow.kiosk.output()));
        QDeadlineTimer deadline(std::chrono::seconds(20));
        QStringList seen;
        // Lines with another result may come first, so reading goes on until the result matches.
        // The 20 seconds cover all the lines together, not each one.
        while (line.value(QStringLiteral("lastResult")).toString() != QString::number(result) && !deadline.hasExpired()) {
            // The deadline can run out between the loop's check and this call, so the wait is kept
            // at 1 ms or more.
            line = lines.next(std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
            seen.append(QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact)));
        }
        // The loop also ends on timeout, hence the second comparison. The tool's texts go in
        // through one `arg` call, so a "%3" inside the first isn't taken for a placeholder.
        QVERIFY2(line.value(QStringLiteral("lastResult")).toString() == QString::number(result),
                 qPrintable(QStringLiteral("published %1; the tool said\n%2\n%3")
                                .arg(result)
                                .arg(seen.join(u'\n'), QString::fromUtf8(tool.readAllStandardError()))));
        QCOMPARE(line.value(QStringLiteral("lastGame")).toString(), QStringLiteral("Roulette"));
        QVERIFY(line.value(QStringLiteral("published")).isString());
        // A missing mark reads as an empty string and passes too; only "silent" fails.
        QCOMPARE(line.value(QStringLiteral("mark")).toString() == u"silent", false);

        ::kill(pid_t(tool.processId()), SIGTERM);
        QVERIFY(tool.waitForFinished(5000));
        // The tool has to answer SIGTERM with an orderly exit of its own, as the code must be 0.
        QCOMPARE(tool.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(GameFlows)
#include "tst_game_flows.moc"
