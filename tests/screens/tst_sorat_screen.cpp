// The Sorat screen in the program's real window over the real SoratProvider on virtual time: its three
// bands at two window sizes, the picture strip, the draw time through the engine's clock, the countdown,
// the fixed texts, the wheel loaded once per opening and driven by the engine, and taps.
#include "sorat_game/sorat_provider.h"
#include "support/game_screen.h"
#include "utils/images.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTemporaryDir>

using namespace lakvora;
using namespace lakvora::test;

namespace {

// Drives the opened game screen second by second and compares what it shows with values worked out
// here. SoratScreen opens the game at a window size and a start time, and ready() has to come
// before a test relies on the wheel or on stored data. Seconds then pass through run(), counted
// from a countdown that starts at 5, so the run lengths in a test add up along the round. Expected
// pictures come from pictures(), expected rectangles from layout(), which measures text-sized
// items in the live window and therefore needs a settled screen.
struct SoratScreen : GameScreen<SoratProvider> {
    explicit SoratScreen(QSize size, const QString &assets = QStringLiteral(LAKVORA_ASSET_ROOT),
                         const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)))
        : GameScreen("SoratGame", size, assets, start)
    {
    }
    void ready() { GameScreen::ready({"wheel"}); }
    QStringList strip() const { return w.row(QStringLiteral("picture"), "source"); }
};

// Turns a comma-separated list of picture names into the asset paths the strip should show. An
// empty name stays an empty string instead of becoming a path to ".png", so blank places can be
// written as bare commas: ",,lamp" gives two blanks and then the lamp.
QStringList pictures(const char *names)
{
    QStringList out;
    for (const QString &name : cells(names))
        out.append(name.isEmpty() ? QString() : QStringLiteral("assets/sorat_game/icons/%1.png").arg(name));
    return out;
}

// Works out where each item belongs for a window of W by H. Sizes that depend on text (details,
// drawTimeGroup, gameId, drawTime) are read from the window itself, so for those only the position
// is really tested. The caller must let the window settle at W by H first, or the measured parts
// belong to another size.
LayoutTable layout(const ScreenWindow &w, qreal W, qreal H)
{
    LayoutTable table;
    const auto add = [&](const QString &name, QRectF r) { table.append({name, r}); };
    add(QStringLiteral("background"), QRectF(0, 0, W, H));

    // Top bar: three items between inner margins of 15, vertically centred.
    const qreal bar = 0.07 * H;
    add(QStringLiteral("topBar"), QRectF(0, 0, W, bar));
    // tall() is used as height over width: dividing a height by it gives the width that keeps the
    // picture's shape, and multiplying a width by it gives the height.
    const qreal message = 0.06 * H / tall("assets/sorat_game/massage.png"), close = 0.06 * H / tall("assets/sorat_game/Icon-close.png");
    // Three items leave two gaps, and the 30 is both inner margins together.
    const qreal gap = (W - 30 - 0.17 * W - message - close) / 2;
    add(QStringLiteral("balanceBox"), QRectF(15, (bar - 0.055 * H) / 2, 0.17 * W, 0.055 * H));
    add(QStringLiteral("message"), QRectF(15 + 0.17 * W + gap, (bar - 0.06 * H) / 2, message, 0.06 * H));
    add(QStringLiteral("closeButton"), QRectF(W - 15 - close, (bar - 0.06 * H) / 2, close, 0.06 * H));

    // What the bar leaves, 5 : 4 between the wheel and the lower band.
    const qreal rest = H - bar;
    // At 1280x800 the bar takes 56 and leaves 744, of which the wheel gets 413.3 and the lower
    // band the remaining 330.7.
    add(QStringLiteral("wheel"), QRectF(0.065 * W, bar, 0.87 * W, rest * 5 / 9));

    // Row one, under a gap of 4: the strip and the details with the space shared around them.
    const qreal top = bar + rest * 5 / 9 + 4;
    const QRectF details = w.rect("details");
    // Each of the two items has half of this space on either side, so the strip starts at around /
    // 2, a full share lies between the two, and another half is left at the right edge.
    const qreal around = (W - 0.47 * W - details.width()) / 2;
    const QRectF strip(around / 2, top, 0.47 * W, 0.23 * H);
    add(QStringLiteral("strip"), strip);
    const qreal boxHeight = 0.47 * W * tall("assets/sorat_game/lastdatabox.png");
    add(QStringLiteral("stripBox"), QRectF(strip.x(), top + (0.23 * H - boxHeight) / 2, 0.47 * W, boxHeight));
    // Ten pictures have eleven equal spaces, the ends included. At W = 1280 the strip is 601.6
    // wide, the pictures take 537.6, and each space is 64 / 11, about 5.8.
    const qreal spacing = (0.47 * W - 10 * 0.042 * W) / 11;
    for (int k = 0; k < 10; ++k)
        add(QStringLiteral("picture%1").arg(k),
            QRectF(strip.x() + spacing + k * (0.042 * W + spacing), top + 0.085 * H, 0.042 * W, 0.078 * H));
    add(QStringLiteral("details"),
        QRectF(strip.right() + around, top + (0.23 * H - details.height()) / 2, details.width(), details.height()));
    const QRectF group = w.rect("drawTimeGroup");
    // The size is copied from the window, so this entry checks that the group sits in the top left
    // corner of the details.
    add(QStringLiteral("drawTimeGroup"), QRectF(details.topLeft(), group.size()));
    add(QStringLiteral("gameId"), QRectF(details.x(), group.bottom() + 5, w.rect("gameId").width(), w.rect("gameId").height()));
    // The plates begin where the draw time text ends, so its measured width shifts both of them.
    const qreal drawTime = w.rect("drawTime").width();
    const qreal minMax = 0.17 * W * tall("assets/sorat_game/MIn-max.png"), playWin = 0.18 * W * tall("assets/sorat_game/Play-win.png");
    add(QStringLiteral("minMaxPlate"), QRectF(group.x() + drawTime, group.y() + (group.height() - minMax) / 2, 0.17 * W, minMax));
    const QRectF playWinPlate(group.x() + drawTime + 0.17 * W + 5, group.y() + (group.height() - playWin) / 2, 0.18 * W, playWin);
    add(QStringLiteral("playWinPlate"), playWinPlate);
    // The figures' box shares the plate's bottom right corner but has its own size, a share of
    // both W and H, so it does not scale with the plate alone.
    add(QStringLiteral("playWinFigures"), QRectF(playWinPlate.right() - 0.15 * W, playWinPlate.bottom() - 0.13 * H, 0.15 * W, 0.13 * H));

    // Row two: its items at the ends with the free space between them, a gap of 10 last.
    const qreal row = top + 0.23 * H;
    const qreal button = 0.085 * W * tall("assets/sorat_game/Button-Bet.png");
    // Two lines with 2 between them: the first is as high as the taller of the "more" icon and a
    // button, the second is one button high.
    const qreal options = std::max(0.03 * W * tall("assets/sorat_game/Icon-more.png"), button) + 2 + button;
    // The highest of the three items sets the row's height, and the others are centred in it. The
    // timer counts with the 12 above it and the chips with the 0.034 H above their box, which is
    // why both offsets are added again below.
    const qreal rowHeight = std::max({0.13 * H + 12, 0.164 * H, options});
    add(QStringLiteral("timerPanel"), QRectF(0, row + (rowHeight - 0.13 * H - 12) / 2 + 12, 0.1 * W, 0.13 * H));
    const qreal optionsWidth = 3 * 0.085 * W + 20;
    // The closing gap of 10 counts as a fourth item, so there are three free spaces and the
    // options end at between + 10 from the right edge. At W = 1280 that is (1280 - 128 - 595.8 -
    // 346.4 - 10) / 3 = 66.6, which puts the chip box at 128 + 66.6 + 7 = 201.6.
    const qreal between = (W - 0.1 * W - (0.46 * W + 7) - optionsWidth - 10) / 3;
    const QRectF chipBox(0.1 * W + between + 7, row + (rowHeight - 0.164 * H) / 2 + 0.034 * H, 0.46 * W, 0.13 * H);
    add(QStringLiteral("chipBox"), chipBox);
    const char *chips[] = {"1", "2", "5", "10", "100", "500", "1000"};
    const qreal chip = 0.044 * W * tall("assets/sorat_game/chips/1.png");
    // Seven chips have eight equal spaces: at W = 1280, (588.8 - 394.24) / 8 = 24.32.
    const qreal chipGap = (0.46 * W - 7 * 0.044 * W) / 8;
    for (int i = 0; i < 7; ++i)
        add(QStringLiteral("chip%1").arg(QLatin1String(chips[i])),
            QRectF(chipBox.x() + chipGap + i * (0.044 * W + chipGap), chipBox.y() + (0.13 * H - chip) / 2, 0.044 * W, chip));
    const qreal x = chipBox.right() + between, y = row + (rowHeight - options) / 2;
    add(QStringLiteral("options"), QRectF(x, y, optionsWidth, options));
    // Height of the first line alone; "more" and "take" are each centred in it, at the left and
    // right ends of the options.
    const qreal lineOne = options - 2 - button;
    add(QStringLiteral("more"), QRectF(x, y + (lineOne - 0.03 * W * tall("assets/sorat_game/Icon-more.png")) / 2, 0.03 * W,
                                       0.03 * W * tall("assets/sorat_game/Icon-more.png")));
    add(QStringLiteral("take"), QRectF(x + optionsWidth - 0.085 * W, y + (lineOne - button) / 2, 0.085 * W, button));
    const char *second[] = {"rebet", "doubleUp", "clear"};
    for (int i = 0; i < 3; ++i)
        add(QLatin1String(second[i]), QRectF(x + i * (0.085 * W + 10), y + lineOne + 2, 0.085 * W, button));
    return table;
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot with the same name and _data
// supplies rows. Tests that play the game open their own screen, so every one of them counts its
// seconds from a fresh countdown and none depends on the order of the slots.
class SoratScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The widest results the store can hold: every text stays on its plate, and every picture in the window,
    // at every size.
    void textsStayOnTheirPlates_data() { addSizes(); }
    void textsStayOnTheirPlates()
    {
        QFETCH(QSize, size);
        // 12 is the last index of the picture table, and ten entries fill every place of the
        // strip.
        checkWidest<SoratProvider>("SoratGame", size, {"wheel"},
                                   {{QStringLiteral("wheel_number12"), 12},
                                    {QStringLiteral("last_ten_data12"), store::integerArray({12, 11, 10, 12, 11, 10, 12, 11, 10, 12})}});
    }

    // The plates' labels are drawn in their pictures and the figures by the screen, each placed by its own
    // rule: at every size no label's ink lies under a figure, and MIN and MAX stand over theirs.
    void figuresStandClearOfTheirLabels_data() { addSizes(); }
    // Carries each figure's rectangle from the scene into the pixels of the plate's source picture
    // and counts label pixels there. The check thus works on the artwork itself and needs no
    // screenshot.
    void figuresStandClearOfTheirLabels()
    {
        QFETCH(QSize, size);
        SoratScreen s(size);
        s.ready();
        const struct {
            const char *plate, *picture, *figure;
            bool labelAbove;
        } figures[] = {{"minMaxPlate", "assets/sorat_game/MIn-max.png", "minFigure", true},
                       {"minMaxPlate", "assets/sorat_game/MIn-max.png", "maxFigure", true},
                       {"playWinPlate", "assets/sorat_game/Play-win.png", "playFigure", false},
                       {"playWinPlate", "assets/sorat_game/Play-win.png", "winFigure", false}};
        for (const auto &f : figures) {
            const QImage picture(QStringLiteral(LAKVORA_ASSET_ROOT "/") + QLatin1String(f.picture));
            const QRectF plate = s.w.rect(f.plate);
            QQuickItem *text = s.w.item(f.figure);
            // The digit alone: the figures trail blanks.
            QRectF glyph = text->mapRectToScene(drawnText(text));
            // MIN's text is a zero followed by four blanks, so its full width would cover plate
            // area where no digit is drawn. Only the width of one "0" is kept, measured from the
            // left edge.
            glyph.setWidth(QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(u'0'));
            // One factor serves both directions because the plate keeps its picture's proportions.
            const qreal scale = picture.width() / plate.width();
            // toAlignedRect() rounds outwards, so a pixel that the digit touches only in part is
            // counted too.
            const QRect box = QRectF((glyph.topLeft() - plate.topLeft()) * scale, glyph.size() * scale).toAlignedRect();
            // The labels are white; nothing else on the plates is.
            const auto ink = [&](const QRect &area) {
                int count = 0;
                // Clipping to the picture keeps pixelColor() within valid coordinates when a
                // figure reaches beyond its plate.
                const QRect inside = area.intersected(picture.rect());
                for (int y = inside.top(); y <= inside.bottom(); ++y) {
                    for (int x = inside.left(); x <= inside.right(); ++x) {
                        const QColor c = picture.pixelColor(x, y);
                        // A pixel counts when it is more than half opaque and its darkest channel
                        // is above 200: (255, 210, 190) does not count, (230, 230, 230) does.
                        count += c.alpha() > 128 && std::min({c.red(), c.green(), c.blue()}) > 200;
                    }
                }
                return count;
            };
            QVERIFY2(ink(box) == 0, f.figure);
            // Looks at the column over the digit, from the plate's top edge down to the digit's
            // top. Ink there shows that the label stands above its own figure and not beside it.
            if (f.labelAbove)
                QVERIFY2(ink(QRect(box.left(), 0, box.width(), box.top())) > 0, f.figure);
        }
    }

    void pictureTable()
    {
        // The result is the index, so 0 to 12 needs thirteen entries; 0 and 1 share the umbrella.
        QCOMPARE(lasttenData().size(), 13);
        QCOMPARE(lasttenData(), pictures("umbrella,umbrella,ball,sun,lamp,bull,bucket,kite,top,rose,buttfly,egirl,rabbit"));
        // Compares addresses, not contents: both calls must return the same object.
        QCOMPARE(&lasttenData(), &lasttenData()); // built once
    }

    void geometry_data() { addSizes(); }
    // Checks the layout at the opening size and again after a resize in the same window, so a
    // position computed once and never updated would fail the second comparison.
    void geometry()
    {
        QFETCH(QSize, size);
        SoratScreen s(size);
        s.ready();
        checkLayout(s.w, layout(s.w, size.width(), size.height()));
        const QSize other = size == QSize(1920, 1080) ? QSize(1280, 800) : QSize(1920, 1080);
        s.w.window->resize(other);
        // The resize reaches the screen through the event loop, so the new width has to arrive
        // before anything is measured.
        QTRY_COMPARE(s.w.screen()->property("width").toReal(), qreal(other.width()));
        settle();
        s.w.frame();
        checkLayout(s.w, layout(s.w, other.width(), other.height()));
        QCOMPARE(s.w.item("countdown")->property("font").value<QFont>().family(), QStringLiteral("DigitalDismay"));
        // This size is fixed: the same 45 is expected whichever window size the row ends on.
        QCOMPARE(s.w.item("countdown")->property("font").value<QFont>().pixelSize(), 45);
    }

    // The strip by itself, given lists of every shape.
    void strip_data()
    {
        QTest::addColumn<QVariantList>("results");
        QTest::addColumn<QStringList>("shown");
        const auto list = [](std::initializer_list<QVariant> values) { return QVariantList(values); };
        QTest::newRow("1 to 10") << list({1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
                                 << pictures("umbrella,ball,sun,lamp,bull,bucket,kite,top,rose,buttfly");
        QTest::newRow("starting list") << list({8, 4, 5, 9, 4, 6, 7, 7, 9, 2})
                                       << pictures("top,lamp,bull,rose,lamp,bucket,kite,kite,rose,ball");
        QTest::newRow("0, 1 and 12") << list({0, 1, 12, 12, 11, 0, 1, 3, 3, 3})
                                     << pictures("umbrella,umbrella,rabbit,rabbit,egirl,umbrella,umbrella,sun,sun,sun");
        // The first ten entries are kept; the 5 and 6 at the end are not shown.
        QTest::newRow("more than ten") << list({2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 6})
                                       << pictures("ball,ball,ball,ball,ball,ball,ball,ball,ball,ball");
        // Missing results leave blank places at the right, and the row still has ten.
        QTest::newRow("short") << list({5, 6}) << pictures("bull,bucket,,,,,,,,");
        // A value without a valid whole-number index gives a blank in its own place and does not
        // shift the others: -1, 13, 2.5, the string "7", true and an empty value are blank, while
        // 4, 9, 12 and 1 keep their pictures.
        QTest::newRow("out of range") << list({-1, 13, 2.5, QStringLiteral("7"), true, 4, QVariant(), 9, 12, 1})
                                      << pictures(",,,,,lamp,,rose,rabbit,umbrella");
    }
    void strip()
    {
        QFETCH(QVariantList, results);
        QFETCH(QStringList, shown);
        const Part strip("Lakvora.Sorat", "LasttenData { w: 1000; h: 500; results: [] }");
        // The part is created with an empty list and filled afterwards, so the strip must also
        // follow a change of its results.
        strip.root->setProperty("results", results);
        QCOMPARE(strip.row(QStringLiteral("picture"), "source"), shown);
    }

    // Before the first read, the starting list; the new result enters at the right at the read at 54.
    void stripThroughARound()
    {
        SoratScreen s(QSize(1280, 800));
        // Set before ready() so that the pictures compared next cannot have come from the store.
        s.rig.storeDown = true;
        s.ready();
        QCOMPARE(s.strip(), pictures("top,lamp,bull,rose,lamp,bucket,kite,kite,rose,ball"));
        s.rig.storeDown = false;
        // 5 seconds take the countdown to 0, 1 wraps it to 60 and 6 bring it to 54.
        s.run(5 + 1 + 6); // 54: the stored list, read
        QCOMPARE(s.strip(), pictures("top,lamp,bull,rose,lamp,bucket,kite,kite,rose,ball"));
        s.run(3); // the draw at 51
        // The number drawn is not known beforehand, so it is taken from the stored document and
        // compared later with what the game and the strip show.
        const int drawn = int(s.rig.document().at(QStringLiteral("wheel_number12")).toInteger().value());
        s.run(48 + 3 + 1 + 6); // read back, turned, wrapped, read at 54
        QCOMPARE(s.game->wheelResult(), drawn);
        // The oldest picture, "top", has left at the left end, the other nine have moved up one
        // place, and the drawn one is last.
        QCOMPARE(s.strip(), pictures("lamp,bull,rose,lamp,bucket,kite,kite,rose,ball").mid(0, 9) + QStringList{lasttenData().at(drawn)});
    }

    void drawTime_data()
    {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("shown");
        // One minute is added, then the time is shown on a twelve-hour clock with two-digit hours
        // and no seconds: 13:05:40 becomes 13:06:40 and reads 01:06. The next two rows cover the
        // hour after midnight, shown as 12, and a minute that carries into the hour.
        QTest::newRow("13:05:40") << QTime(13, 5, 40) << QStringLiteral("01:06");
        QTest::newRow("00:20:00") << QTime(0, 20, 0) << QStringLiteral("12:21");
        QTest::newRow("11:59:30") << QTime(11, 59, 30) << QStringLiteral("12:00");
    }
    void drawTime()
    {
        QFETCH(QTime, now);
        QFETCH(QString, shown);
        SoratScreen s(QSize(1280, 800), QStringLiteral(LAKVORA_ASSET_ROOT), QDateTime(QDate(2026, 12, 17), now));
        s.rig.storeDown = true; // set on opening, before any read
        QTRY_COMPARE(s.w.text("drawTime"), QStringLiteral("DRAW TIME\n") + shown);
    }

    // The draw time follows the clock: each read at 54 sets it anew, a minute ahead of that read.
    void drawTimeMovesOnEachRound()
    {
        SoratScreen s(QSize(1280, 800), QStringLiteral(LAKVORA_ASSET_ROOT), QDateTime(QDate(2026, 12, 17), QTime(13, 5, 40)));
        s.ready();
        QCOMPARE(s.w.text("drawTime"), QStringLiteral("DRAW TIME\n01:06"));
        s.run(12); // the read at 54 at 13:05:52
        QCOMPARE(s.w.text("drawTime"), QStringLiteral("DRAW TIME\n01:06"));
        // A round has 61 steps, 60 down to 0, so the next read comes 61 seconds after the last
        // one, and this run goes one second past it. A minute after 13:06:53 reads 01:07.
        s.run(62); // the next round's read at 54, at 13:06:53
        QCOMPARE(s.w.text("drawTime"), QStringLiteral("DRAW TIME\n01:07"));
    }

    // The countdown without a leading zero; the fixed texts in every state; the game id.
    void content()
    {
        SoratScreen s(QSize(1280, 800));
        QCOMPARE(s.w.text("gameId"), QStringLiteral("GAME ID:  "));
        QCOMPARE(s.w.text("countdown"), QStringLiteral("5"));
        s.ready();
        QCOMPARE(s.w.text("gameId"), QStringLiteral("GAME ID:  ana"));
        // The seconds add up from step to step: 5 to 0, wrap to 60, down 51 to 9, down 9 to 0. The
        // 9 is the step that would show a leading zero.
        const std::pair<int, const char *> steps[] = {{5, "0"}, {1, "60"}, {51, "9"}, {9, "0"}};
        for (const auto &[seconds, shown] : steps) {
            s.run(seconds);
            QCOMPARE(s.w.text("countdown"), QLatin1String(shown));
            QCOMPARE(s.w.text("secondLeft"), QStringLiteral("Second Left"));
            QCOMPARE(s.w.text("balance"), QStringLiteral("BALANCE: 10000"));
            // The trailing blanks belong to the text, four here and two for the maximum, and the
            // comparison is exact.
            QCOMPARE(s.w.text("minFigure"), QStringLiteral("0    "));
            QCOMPARE(s.w.text("maxFigure"), QStringLiteral("0  "));
            QCOMPARE(s.w.text("playFigure"), QStringLiteral("0"));
            QCOMPARE(s.w.text("winFigure"), QStringLiteral("0"));
        }
    }

    void noUserName()
    {
        // Builds the session and the window directly instead of through SoratScreen, and the label
        // must then end after its two blanks with no name behind it.
        SessionRig rig(QStringLiteral(LAKVORA_ASSET_ROOT));
        ScreenWindow w(QSize(1280, 800));
        rig.root->navigator()->go(QStringLiteral("SoratGame"));
        settle();
        QCOMPARE(w.text("gameId"), QStringLiteral("GAME ID:  "));
    }

    void wheel()
    {
        SoratScreen s(QSize(1280, 800));
        s.ready();
        QObject *view = s.w.item("wheel");
        auto *controller = s.game->wheelController();
        QCOMPARE(controller->stateMachine(), QStringLiteral("State Machine 1"));
        QCOMPARE(s.game->wheelInput()->name(), QStringLiteral("Input"));
        // Brings the countdown from 5 to 0, where the engine hands the result to the wheel's
        // input. The view and the controller must still be the same objects after these redraws.
        s.run(5);
        QCOMPARE(s.w.item("wheel"), view);
        QCOMPARE(s.game->wheelController(), controller);
        QCOMPARE(s.game->wheelInput()->value(), 2.0);
        QTRY_VERIFY_WITH_TIMEOUT(!view->property("running").toBool(), 20000); // a turn of some five seconds

        // Watched, not compared by address: a new controller may be made where the old one was.
        const QPointer<QObject> oldController(controller);
        s.leave("closeButton");
        s.rig.root->navigator()->go(QStringLiteral("SoratGame"));
        // The QPointer becomes null when the old controller is destroyed, so either that or a
        // different address proves that the wheel was loaded again. The first condition waits
        // until a new controller exists at all.
        QTRY_VERIFY(s.game->wheelController() && (!oldController || s.game->wheelController() != oldController));
        // The input must belong to the new controller and not be a handle left from the previous
        // opening.
        QCOMPARE(s.game->wheelInput()->parent(), s.game->wheelController());
    }

    void wheelWithoutMachine()
    {
        // Declared before the screen, so the directory is removed only after the screen that uses
        // its assets is gone.
        QTemporaryDir assets;
        linkPack(QDir(assets.path()));
        // The wheel file still loads, but the state machine under the expected name is absent, so
        // the game gets neither a controller nor an input.
        writeRenamed(QDir(assets.path()), QStringLiteral("assets/sorat_game/rive/sorate.riv"), QStringLiteral("State Machine 1"),
                     QStringLiteral("Other"));
        SoratScreen s(QSize(1280, 800), assets.path());
        s.ready();
        QVERIFY(!s.game->wheelController());
        QVERIFY(!s.game->wheelInput());
        // 5 seconds to 0, one to 60, one to 59: the round passes the moment of the turn and goes
        // on counting without a wheel.
        s.run(7);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("59"));
    }

    void taps()
    {
        SoratScreen s(QSize(1280, 800));
        s.ready();
        // The layout is worked out after ready() because it measures text, and the game id's width
        // changes once the name is shown.
        s.onlyControlActs(layout(s.w, 1280, 800), "closeButton");
    }
};

LAKVORA_SCREEN_TEST_MAIN(SoratScreenTest)
#include "tst_sorat_screen.moc"
