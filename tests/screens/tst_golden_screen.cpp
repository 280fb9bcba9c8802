// The golden game's screen in the program's real window over the real GoldenProvider on virtual time: its
// seven layers, side columns and bottom panel at two window sizes, the live values through a round, taps,
// and how its two controlled animations reach the engine.
#include "golden_game/golden_provider.h"
#include "support/game_screen.h"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTemporaryDir>

using namespace lakvora;
using namespace lakvora::test;

namespace {

// Adds to the shared harness what this game alone needs: the two animations to wait for and a
// probe for the highlights. The tests go through it, so w, game and rig below are the harness's
// window, provider and session.
struct GoldenScreen : GameScreen<GoldenProvider> {
    explicit GoldenScreen(QSize size, const QString &assets = QStringLiteral(LAKVORA_ASSET_ROOT)) : GameScreen("GoldenGame", size, assets)
    {
    }
    void ready() { GameScreen::ready({"wheel", "wheelCentre"}); }
    // The numbers whose button carries its highlight animation now.
    QList<int> highlighted() const
    {
        QList<int> out;
        for (int n = 0; n <= 9; ++n) {
            if (w.item(QStringLiteral("highlight%1").arg(n)))
                out.append(n);
        }
        return out;
    }
};

// Builds the expected rectangles, in window pixels, from the window size alone. boardShown matters
// only in the left column: the board enlarges the time stack, and the chip row below moves with
// it.
LayoutTable layout(qreal W, qreal H, bool boardShown)
{
    LayoutTable table;
    const auto add = [&](const QString &name, QRectF r) { table.append({name, r}); };
    add(QStringLiteral("background"), QRectF(0, 0, W, H));
    add(QStringLiteral("wheelCentre"), QRectF(0.435 * W, 0.22 * H, 0.13 * W, 0.2 * H));
    add(QStringLiteral("wheel"), QRectF(0.3 * W, 0.01 * H, 0.4 * W, 0.6 * H));
    add(QStringLiteral("pointer"), QRectF(0.48 * W, 0, 0.04 * W, 0.08 * H));
    add(QStringLiteral("title"), QRectF(0, 0, W, H));

    // The columns stack from the top, each item centred on the column's middle line.
    const qreal columnWidth = 0.26 * W + 6;
    // tall() serves as a picture's height divided by its width: multiplying a width by it gives
    // the height, and dividing a height by it gives the width, as for the labels below.
    const qreal plateHeight = 0.2 * W * tall("assets/golden_game/rive/bb.png");
    const qreal chip = 0.05 * W * tall("assets/golden_game/demo/coin_images/1.png");
    const auto centred = [](qreal middle, qreal y, qreal width, qreal height) { return QRectF(middle - width / 2, y, width, height); };
    // Returns the plate's bottom edge so that the caller can go on stacking from there. At H = 800
    // the label starts at 40 and is 24 high, so the plate starts at 69.
    const auto board = [&](const QString &name, const char *label, qreal middle) {
        add(name + QStringLiteral("Label"), centred(middle, 0.05 * H, 0.03 * H / tall(label), 0.03 * H));
        add(name + QStringLiteral("Plate"), centred(middle, 0.05 * H + 0.03 * H + 5, 0.2 * W, plateHeight));
        return 0.05 * H + 0.03 * H + 5 + plateHeight;
    };
    // rowTop and rowHeight give the part of the box in which the chips are centred. Four chips
    // fill the width evenly: at W = 1280 they start 9.6, 92.8, 176 and 259.2 from the box's edge,
    // and the last ends at 323.2, again 9.6 short of the box's 332.8.
    const auto chips = [&](const QString &box, const QStringList &names, qreal boxX, qreal y, qreal rowTop, qreal rowHeight) {
        add(box, QRectF(boxX, y, 0.26 * W, 0.08 * H));
        for (int i = 0; i < names.size(); ++i)
            add(names[i], QRectF(boxX + 0.0075 * W + i * 0.065 * W, y + rowTop + (rowHeight - chip) / 2, 0.05 * W, chip));
    };

    qreal middle = columnWidth / 2;
    qreal y = board(QStringLiteral("score"), "assets/golden_game/images/Score.png", middle) + 0.05 * H;
    add(QStringLiteral("timeLabel"), centred(middle, y, 0.03 * H / tall("assets/golden_game/images/Time.png"), 0.03 * H));
    y += 0.03 * H + 3;
    // The stack takes the larger of its children in each direction. At W = 1280 that is 262 wide
    // without the board and 307.2 with it; the height grows only if 0.11 H exceeds the plate's
    // height.
    const QSizeF stack(std::max(0.2 * W + 6, boardShown ? 0.24 * W : 0), std::max(plateHeight, boardShown ? 0.11 * H : 0));
    add(QStringLiteral("timeStack"), centred(middle, y, stack.width(), stack.height()));
    // The 6 is a left margin counted in the plate's share of the stack, so the plate itself lies 3
    // to the right of the middle line.
    add(QStringLiteral("timePlate"), QRectF(middle - (0.2 * W + 6) / 2 + 6, y + (stack.height() - plateHeight) / 2, 0.2 * W, plateHeight));
    if (boardShown)
        add(QStringLiteral("boardAnimation"), centred(middle, y + (stack.height() - 0.11 * H) / 2, 0.24 * W, 0.11 * H));
    y += stack.height() + 0.06 * H;
    chips(QStringLiteral("leftChipBox"), cells("leftChip1,leftChip5,leftChip10,leftChip50"), 0, y, 0, 0.08 * H - 4);

    // The right column is as wide as the left, but its chip box starts 6 in and so ends exactly at
    // W, while the left box starts at 0 and leaves its 6 on the inner side.
    const qreal right = W - columnWidth;
    middle = right + columnWidth / 2;
    y = board(QStringLiteral("winner"), "assets/golden_game/images/Winner.png", middle) + 0.05 * H;
    add(QStringLiteral("lastTenLabel"), centred(middle, y, 0.04 * H / tall("assets/golden_game/demo/Last 10 Data.png"), 0.04 * H));
    y += 0.04 * H + 3;
    add(QStringLiteral("lastTenPlate"), centred(middle, y, 0.2 * W, plateHeight));
    y += plateHeight + 0.04 * H;
    // The row here leaves 8 free at the top, which puts the chips 4 below the box's middle; the
    // left row leaves 4 free at the bottom and sits 2 above it.
    chips(QStringLiteral("rightChipBox"), cells("rightChip0,rightChip1,rightChip2,rightChip3"), right + 6, y, 8, 0.08 * H - 8);

    // The bottom panel: bands of 1 : 2 : 1 in the lowest 0.32 H.
    const qreal panel = 0.68 * H, band = 0.08 * H;
    add(QStringLiteral("take"), QRectF(0, panel + (band - 0.052 * H) / 2, 0.13 * W, 0.052 * H));
    // The 6 is a top margin centred together with the button, so the button lies 3 below the
    // band's middle. The 7 of the next button works the same way and gives 3.5.
    add(QStringLiteral("cancelBet"), QRectF(0.16 * W, panel + (band - 0.053 * H - 6) / 2 + 6, 0.2 * W, 0.053 * H));
    add(QStringLiteral("cancelSpecific"), QRectF(0.67 * W, panel + (band - 0.042 * H - 7) / 2 + 7, 0.17 * W, 0.042 * H));
    add(QStringLiteral("betOk"), QRectF(0.87 * W, panel + (band - 0.052 * H) / 2, 0.13 * W, 0.052 * H));
    // Ten cells, each a button with 4 free on both sides, are centred as a group. At W = 1280 a
    // cell is 110.4 wide, the group starts at 88 and the first button at 92.
    const qreal start = (W - 10 * (0.08 * W + 8)) / 2;
    // Names follow the number on the button, not its place: 0 stands last, so fire0 is the tenth.
    const int numbers[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (int i = 0; i < 10; ++i) {
        const qreal x = start + i * (0.08 * W + 8) + 4;
        add(QStringLiteral("fire%1").arg(numbers[i]), QRectF(x, panel + band, 0.08 * W, 0.06 * H));
        // The picture is centred under its button; 0.06 H and 0.1 H together fill the double band.
        add(QStringLiteral("numberImage%1").arg(numbers[i]),
            QRectF(x + (0.08 - 0.043) * W / 2, panel + band + 0.06 * H, 0.043 * W, 0.1 * H));
    }
    const qreal line = panel + 3 * band;
    add(QStringLiteral("leftPlate"), QRectF(6, line, 0.085 * W, band));
    // The notice takes what the two plates leave, less 6 at each edge and 30 beside each plate. At
    // W = 1280 it runs from 144.8 to 1135.2, and the exit plate starts at 1165.2.
    add(QStringLiteral("notice"), QRectF(6 + 0.085 * W + 30, line + (band - 0.065 * H) / 2, W - 12 - 0.17 * W - 60, 0.065 * H));
    add(QStringLiteral("exitPlate"), QRectF(W - 6 - 0.085 * W, line, 0.085 * W, band));
    return table;
}

} // namespace

// Each test builds its own screen, whose new game object starts at countdown 5. One second passed
// to run() is one step down, and 60 follows 0, so the first wrap comes after 6 seconds.
class GoldenScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The widest results the store can hold: every text stays on its plate, and every picture in the window,
    // at every size.
    void textsStayOnTheirPlates_data() { addSizes(); }
    void textsStayOnTheirPlates()
    {
        QFETCH(QSize, size);
        checkWidest<GoldenProvider>(
            "GoldenGame", size, {"wheel", "wheelCentre"},
            {{QStringLiteral("wheel_number"), 8}, {QStringLiteral("last_ten_data"), store::integerArray({8, 9, 8, 9, 8, 9, 8, 9, 8, 9})}});
    }

    void geometry_data() { addSizes(); }
    void geometry()
    {
        QFETCH(QSize, size);
        GoldenScreen s(size);
        s.ready();
        checkLayout(s.w, layout(size.width(), size.height(), false));
        // The board animation widens and heightens the time box's stack while it shows.
        s.run(47);
        // Six seconds reach 60 and the other 41 lead to 19, the first second at which the board
        // shows.
        QCOMPARE(s.game->countdown(), 19);
        checkLayout(s.w, layout(size.width(), size.height(), true));
        // The second size always differs from the first, so the resize is a real change.
        const QSize other = size == QSize(1920, 1080) ? QSize(1280, 800) : QSize(1920, 1080);
        s.w.window->resize(other);
        // The resize reaches the scene through the event loop, so the new width must arrive before
        // anything is measured.
        QTRY_COMPARE(s.w.screen()->property("width").toReal(), qreal(other.width()));
        settle();
        // No virtual time was run since 19, so the board is still expected.
        checkLayout(s.w, layout(other.width(), other.height(), true));
        // Fixed texts and fonts, and the one text sized by the height.
        QVERIFY(qAbs(s.w.item("countdown")->property("font").value<QFont>().pixelSize() - 0.045 * other.height()) < 1);
        QCOMPARE(s.w.item("countdown")->property("font").value<QFont>().family(), QStringLiteral("DigitalDismay"));
        QCOMPARE(s.w.item("scoreText")->property("font").value<QFont>().family(), QStringLiteral("FalstaffMTStd"));
        QCOMPARE(s.w.item("lastTenText")->property("font").value<QFont>().family(), QStringLiteral("AbrilFatface"));
        // Pixel sizes are whole numbers, hence the tolerance: 0.014 of 1280 is 17.92, which passes
        // as 17 or 18.
        QVERIFY(qAbs(s.w.item("noticeText")->property("font").value<QFont>().pixelSize() - 0.014 * other.width()) < 1);
    }

    // The clock, the board animation and the last-ten text through the first pass of a new object.
    void countdownAndBoard()
    {
        GoldenScreen s(QSize(1280, 800));
        // Nothing has been read yet, so the text must be empty rather than show a placeholder.
        QCOMPARE(s.w.text("lastTenText"), QString());
        s.ready();
        QCOMPARE(s.w.text("lastTenText"), QStringLiteral("3   1   4   1   5   9   2   6   5   3"));
        struct Step {
            int seconds;
            const char *shown;
            bool board;
        };
        // 5 down to 0, 60 at the wrap, then the first pass down to 10.
        const Step steps[] = {{0, "5", false}, {6, "60", false}, {40, "20", false}, {1, "19", true}, {8, "11", true}, {1, "10", false}};
        // The seconds add up from row to row, so the rows are reached at 0, 6, 46, 47, 55 and 56
        // seconds and cannot be reordered. The last four pin both edges of the board's time, 19 to
        // 11.
        for (const Step &step : steps) {
            s.run(step.seconds);
            QCOMPARE(s.w.text("countdown"), QLatin1String(step.shown));
            QCOMPARE(bool(s.w.item("boardAnimation")), step.board);
            QCOMPARE(s.w.text("scoreText"), QStringLiteral("0"));
            QCOMPARE(s.w.text("winnerText"), QStringLiteral("0"));
            QCOMPARE(s.w.text("leftPlateText"), QStringLiteral("0"));
            QCOMPARE(s.w.text("noticeText"), QStringLiteral("FOR AMUSEMENT ONLY NO CASH VALUE."));
            QCOMPARE(s.w.text("exitText"), QStringLiteral("Exit"));
        }
        // On to the next round's read at 54: the text shows the history as the round's publication left it.
        s.run(10 + 1 + 6); // 0, the wrap to 60, then 54
        QCOMPARE(s.w.text("countdown"), QStringLiteral("54"));
        const QStringList published = storedHistory(s.rig.document(), QStringLiteral("last_ten_data"));
        // The newest result goes to the end of the history. Expectations come from the stored
        // document, so the test holds whichever number was drawn.
        QCOMPARE(published.last(), QString::number(s.game->wheelResult()));
        QCOMPARE(s.w.text("lastTenText"), published.join(QStringLiteral("   ")));
    }

    // One highlight, on the latest result's button, while the countdown is 51 to 43; none otherwise.
    void highlight_data()
    {
        QTest::addColumn<int>("latest");
        QTest::newRow("0, the last button") << 0;
        QTest::newRow("7") << 7;
    }
    void highlight()
    {
        QFETCH(int, latest);
        GoldenScreen s(QSize(1280, 800));
        // The result must be stored before the countdown reaches 3, where the game reads it back.
        s.rig.update({{QStringLiteral("wheel_number"), latest}});
        s.ready();
        s.run(14); // read back at 3, turned at 0, now 52
        QCOMPARE(s.game->countdown(), 52);
        QCOMPARE(s.game->wheelResult(), latest);
        // 52 here and 42 after the loop are the seconds just outside the highlight's time, so both
        // of its edges are checked.
        QCOMPARE(s.highlighted(), QList<int>());
        for (int countdown = 51; countdown >= 43; --countdown) {
            s.run(1);
            QCOMPARE(s.game->countdown(), countdown);
            QCOMPARE(s.highlighted(), QList<int>{latest});
        }
        // Looked up while the countdown is still 43: one second later the item is gone and the
        // pointer must not be used.
        auto *animation = s.w.item(QStringLiteral("highlight%1").arg(latest));
        QCOMPARE(animation->property("source").toString(), QStringLiteral("assets/golden_game/rive/num_%1.riv").arg(latest));
        COMPARE_RECT(s.w.rect(QStringLiteral("highlight%1").arg(latest)), s.w.rect(QStringLiteral("numberImage%1").arg(latest)));
        s.run(1);
        QCOMPARE(s.highlighted(), QList<int>());
    }

    void taps()
    {
        GoldenScreen s(QSize(1280, 800));
        s.ready();
        // The countdown is still 5, so the table without the board names the elements on screen.
        s.onlyControlActs(layout(1280, 800, false), "exitPlate");
    }

    // Leaving and opening the game again: the clock runs again and the new screen follows it.
    void reopen()
    {
        GoldenScreen s(QSize(1280, 800));
        s.ready();
        s.run(3);
        s.leave("exitPlate");
        QCOMPARE(s.rig.moves.last(), QStringLiteral("GameSelect"));
        QVERIFY(!s.game->running());
        s.rig.root->navigator()->go(QStringLiteral("GoldenGame"));
        QVERIFY(s.game->running());
        settle();
        // The clock goes on from the 2 at which it was left and does not start again at 5.
        QCOMPARE(s.w.text("countdown"), QStringLiteral("2"));
        // One second must lower the count by exactly one; a tick left over from the first visit
        // would lower it by more.
        s.run(1);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("1"));
        s.run(1);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("0"));
    }

    void hookUp()
    {
        GoldenScreen s(QSize(1280, 800));
        s.ready();
        QCOMPARE(s.game->wheelController()->stateMachine(), QStringLiteral("wheel"));
        QCOMPARE(s.game->wheelInput()->name(), QStringLiteral("wheeln"));
        QCOMPARE(s.game->centreController()->stateMachine(), QStringLiteral("State Machine 1"));
        QCOMPARE(s.game->centreInput()->name(), QStringLiteral("Number "));
        s.run(5);
        // Five seconds bring the countdown to 0, where the wheel's input takes the result. The
        // centre's input is a pulse: 2 on this tick and back to 1 on the next.
        QCOMPARE(s.game->wheelInput()->value(), 3.0);
        QCOMPARE(s.game->centreInput()->value(), 2.0);
        s.run(1);
        QCOMPARE(s.game->centreInput()->value(), 1.0);
        // The turn plays in real time, so this waits on the event loop instead of calling run();
        // 20 seconds is only the upper limit.
        QTRY_VERIFY_WITH_TIMEOUT(!s.w.item("wheel")->property("running").toBool(), 20000); // a turn of some five seconds
    }

    void hookUpMissing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("wheelController");
        // Without its machine the wheel has no controller and hence no input; in the next row the
        // controller is found and only the input is missing.
        QTest::newRow("no machine") << QStringLiteral("wheel") << QStringLiteral("other") << false;
        QTest::newRow("no input") << QStringLiteral("wheeln") << QStringLiteral("other") << true;
    }
    void hookUpMissing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, wheelController);
        // Declared before the screen, so the folder is removed only after the screen that loads
        // from it is destroyed.
        QTemporaryDir assets;
        linkPack(QDir(assets.path()));
        writeRenamed(QDir(assets.path()), QStringLiteral("assets/golden_game/rive/wheel.riv"), from, to);
        writeRenamed(QDir(assets.path()), QStringLiteral("assets/golden_game/rive/wheel_midel.riv"), QStringLiteral("Number "),
                     QStringLiteral("Number"));
        // A failed check inside a helper returns only from that helper, so the test has to stop
        // itself here.
        QVERIFY(!QTest::currentTestFailed());
        GoldenScreen s(QSize(1280, 800), assets.path());
        s.ready();
        QCOMPARE(bool(s.game->wheelController()), wheelController);
        QVERIFY(!s.game->wheelInput());
        QVERIFY(s.game->centreController());
        QVERIFY(!s.game->centreInput()); // "Number" without its space is another input
        // Seven seconds pass through 0, where the wheel would turn, and on to 60 and 59. The clock
        // must survive that tick, and the wheel's start sound must not play.
        s.run(7);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("59"));
        QVERIFY(!s.rig.fakes.cues.plays.contains(QStringLiteral("golden_game/mp3/wheelStart.wav")));
    }
};

LAKVORA_SCREEN_TEST_MAIN(GoldenScreenTest)
#include "tst_golden_screen.moc"
