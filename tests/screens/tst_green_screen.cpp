// The green game's screen in the program's real window over the real GameProvider on virtual time: where
// every element lies at two window sizes, what it shows in each state of the round, what a tap does, and
// how its animations reach the engine.
#include "green_game/provider/game_provider.h"
#include "platform/animation/animation_view.h"
#include "support/game_screen.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QTemporaryDir>

using namespace lakvora;
using namespace lakvora::test;
using namespace std::chrono_literals;

namespace {

struct GreenScreen : GameScreen<GameProvider> {
    explicit GreenScreen(QSize size, const QString &assets = QStringLiteral(LAKVORA_ASSET_ROOT)) : GameScreen("MainPage", size, assets) {}
    void ready() { GameScreen::ready({"wheel", "slider"}); }
};

// Every element of the screen with the rectangle the layout gives it in a W x H window.
LayoutTable layout(qreal W, qreal H)
{
    LayoutTable table;
    const auto add = [&](const QString &name, QRectF r) { table.append({name, r}); };
    const qreal band = H / 15;
    add(QStringLiteral("background"), QRectF(0, 0, W, H));

    // 0.075 W above the bottom, never lower than the digit row's band (the two meet at 16:9).
    const qreal plateY = H - std::max(0.075 * W, 2 * band) - 0.1 * H;
    const char *plates[] = {"balancePlate", "totalBetPlate", "winningPlate"};
    for (int i = 0; i < 3; ++i) {
        const qreal x = 0.02 * W + i * (0.107 + 0.015) * W;
        add(QLatin1String(plates[i]), QRectF(x, plateY, 0.107 * W, 0.1 * H));
    }

    // Top band: the first item at the left edge, the last at the right, the middle one midway.
    const qreal gap = (W - 0.08 * W - 0.3 * W - 0.065 * W) / 2;
    add(QStringLiteral("identifierClearance"), QRectF(0, (2 * band - 0.05 * H) / 2, 0.08 * W, 0.05 * H));
    add(QStringLiteral("title"), QRectF(0.08 * W + gap, 0, 0.3 * W, 2 * band));
    add(QStringLiteral("closeButton"), QRectF(W - 0.065 * W, (2 * band - 0.045 * W) / 2, 0.045 * W, 0.045 * W));

    // Left column: the chips block in the first of three evenly spread slots.
    const qreal top = 2 * band, middle = 11 * band;
    const QRectF block((W / 3 - 0.2 * W) / 2, top + (middle - 0.38 * H) / 4, 0.2 * W, 0.38 * H);
    add(QStringLiteral("chipsPanel"), block);
    const char *chips[3][3] = {{"chip1", "chip5", "chip10"}, {"chip50", "chip100", "chip500"}, {"chip1000", "chip5000", "trash"}};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const qreal x = block.x() + col * (0.2 * W - 0.055 * W) / 2;
            add(QLatin1String(chips[row][col]), QRectF(x, block.y() + row * 0.14 * H, 0.055 * W, 0.1 * H));
        }
    }
    add(QStringLiteral("chip1Ring"), QRectF(block.x(), block.y(), 0.055 * W, 0.1 * H));

    // Centre column: the wheel no wider than the column, the slider over it.
    add(QStringLiteral("wheel"), QRectF(W / 3, top, W / 3, middle));
    add(QStringLiteral("slider"), QRectF(W / 3 + (W / 3 - 0.065 * W) / 2, top, 0.065 * W, middle - 0.065 * H));

    // Right column: five items with equal free space, right-aligned 0.01 W from the edge.
    const qreal right = 0.99 * W;
    const qreal free = (middle - (0.07 + 0.19 + 0.13 + 0.12 + 0.075) * H) / 6;
    qreal y = top + free;
    add(QStringLiteral("userPlate"), QRectF(right - 0.22 * W, y, 0.22 * W, 0.07 * H));
    y += 0.07 * H + free;
    add(QStringLiteral("timerPlate"), QRectF(right - 0.105 * W, y, 0.105 * W, 0.19 * H));
    y += 0.19 * H + free;
    add(QStringLiteral("rulesBox"), QRectF(right - 0.28 * W, y, 0.28 * W, 0.13 * H));
    y += 0.13 * H + free;
    const QRectF strip(right - 0.32 * W, y, 0.32 * W, 0.12 * H);
    add(QStringLiteral("history"), strip);
    const qreal rowGap = (0.12 - 0.057 - 0.056) * H / 3;
    for (int i = 0; i < 10; ++i) {
        const qreal x = strip.x() + 0.0005 * W + i * 0.032 * W;
        add(QStringLiteral("number%1").arg(i), QRectF(x, strip.y() + rowGap, 0.031 * W, 0.057 * H));
        add(QStringLiteral("multiplier%1").arg(i), QRectF(x, strip.y() + 2 * rowGap + 0.057 * H, 0.031 * W, 0.056 * H));
    }
    y += 0.12 * H + free;
    add(QStringLiteral("betOptions"), QRectF(2 * W / 3, y, W / 3 - 0.01 * W, 0.075 * H));
    const char *options[] = {"betOk", "clear", "double"};
    for (int i = 0; i < 3; ++i)
        add(QLatin1String(options[i]), QRectF(2 * W / 3 + 0.025 * W + i * 0.08 * W, y, 0.07 * W, 0.075 * H));

    // Bottom band: ten buttons with equal space around each, 0.04 W kept free at both ends.
    const char *digits = "1234567890";
    for (int i = 0; i < 10; ++i) {
        const qreal x = 0.04 * W + 0.0135 * W + i * 0.092 * W;
        add(QStringLiteral("digit%1").arg(QLatin1Char(digits[i])), QRectF(x, 13 * band + (2 * band - 0.125 * H) / 2, 0.065 * W, 0.125 * H));
    }
    return table;
}

void checkGreen(const ScreenWindow &w, QSize size)
{
    const qreal W = size.width(), H = size.height();
    checkLayout(w, layout(W, H));
    // No plate covers a digit button.
    for (const char *plate : {"balancePlate", "totalBetPlate", "winningPlate"}) {
        for (const QChar digit : QStringLiteral("1234567890"))
            QVERIFY2(!w.rect(plate).intersects(w.rect(QStringLiteral("digit") + digit)), plate);
    }
    // Fixed sizes stay fixed; the others follow the width.
    w.frame();
    QCOMPARE(w.rect("identifier").topLeft(), QPointF(10, 10));
    QVERIFY(qAbs(w.item("identifier")->property("font").value<QFont>().pixelSize() - 0.0135 * W) < 1);
    QCOMPARE(w.item("number0")->findChild<QQuickItem *>()->property("font").value<QFont>().pixelSize(), 22);
    for (const char *plate : {"balancePlate", "totalBetPlate", "winningPlate"}) {
        const QRectF value = w.rect((QLatin1String(plate) + QStringLiteral("Value")));
        const QRectF box = w.rect(plate);
        QVERIFY(qAbs(value.x() - box.x() - 0.049 * W) <= 0.5 && qAbs(value.y() - box.y() - 0.005 * H) <= 0.5);
    }
}

} // namespace

class GreenScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The widest results the store can hold: every text stays on its plate, and every picture in the window,
    // at every size.
    void textsStayOnTheirPlates_data() { addSizes(); }
    void textsStayOnTheirPlates()
    {
        QFETCH(QSize, size);
        checkWidest<GameProvider>(
            "MainPage", size, {"wheel", "slider"},
            {{QStringLiteral("wheel_number"), 8}, {QStringLiteral("last_ten_data"), store::integerArray({8, 9, 8, 9, 8, 9, 8, 9, 8, 9})}});
    }

    void geometry_data() { addSizes(); }
    void geometry()
    {
        QFETCH(QSize, size);
        GreenScreen s(size);
        s.ready();
        checkGreen(s.w, size);
        // Every element follows the window to its new size.
        const QSize other = size == QSize(1920, 1080) ? QSize(1280, 800) : QSize(1920, 1080);
        s.w.window->resize(other);
        QTRY_COMPARE(s.w.screen()->property("width").toReal(), qreal(other.width()));
        settle();
        checkGreen(s.w, other);
    }

    // Chip 1's mark: its picture cut to a circle, never the oval its box gives at other shapes than 16:9,
    // with a white rim and a white glow that fades out a few pixels past the circle.
    void chipOneRing_data() { addSizes(); }
    void chipOneRing()
    {
        QFETCH(QSize, size);
        GreenScreen s(size);
        s.ready();
        QQuickItem *circle = s.w.item("chip1Circle");
        const QRectF box = s.w.rect("chip1");
        const qreal reach = circle->property("reach").toReal();
        QVERIFY(reach >= 4);
        COMPARE_RECT(s.w.rect("chip1Circle"), box.adjusted(-reach, -reach, reach, reach));
        const QImage ringed = s.w.window->grabWindow();
        for (const char *look : {"glowSpread", "glowBlur", "rimWidth"})
            circle->setProperty(look, 0);
        s.w.frame();
        const QImage bare = s.w.window->grabWindow();
        circle->setVisible(false);
        s.w.frame();
        const QImage none = s.w.window->grabWindow();

        // Along the box's longer side, from its centre.
        const qreal radius = std::min(box.width(), box.height()) / 2;
        const QPointF along = box.height() >= box.width() ? QPointF(0, 1) : QPointF(1, 0);
        const qreal half = std::max(box.width(), box.height()) / 2;
        const auto at = [&](const QImage &image, qreal d) { return image.pixelColor((box.center() + along * d).toPoint()); };
        QVERIFY(at(bare, radius - 4) != at(none, radius - 4));
        for (qreal d = radius + 1; d < half; ++d)
            QCOMPARE(at(bare, d), at(none, d));
        QVERIFY2(luminance(at(ringed, radius - 0.5)) > 0.6, qPrintable(at(ringed, radius - 0.5).name()));
        for (const qreal d : {radius + 1, radius + 2}) {
            const QColor glow = at(ringed, d), without = at(bare, d);
            QVERIFY2(glow.redF() > without.redF() + 0.05 && glow.greenF() > without.greenF() + 0.05
                         && glow.blueF() > without.blueF() + 0.05,
                     qPrintable(glow.name() + QStringLiteral(" over ") + without.name()));
        }
        QCOMPARE(at(ringed, radius + reach + 1), at(bare, radius + reach + 1));
    }

    // Back to front: the background, the main area, the value plates, the identifier; so where they meet
    // on a narrow window, the plates and the identifier stay readable over the main area.
    void stacking()
    {
        GreenScreen s(QSize(1280, 1024));
        s.ready();
        checkStacking(s.w, {QStringLiteral("background"), QStringLiteral("topBand"), QStringLiteral("middleBand"),
                            QStringLiteral("valuePlates"), QStringLiteral("identifier")});
    }

    // What the screen shows through the first pass of a new game object and its first restart.
    void content()
    {
        GreenScreen s(QSize(1280, 800));
        // Before the first read: no strip, nothing in its place, the name alone.
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("5"));
        QVERIFY(!s.w.item("history"));
        QCOMPARE(s.w.text("userPlate"), QStringLiteral("LAK"));
        s.ready();
        QCOMPARE(s.w.text("userPlate"), QStringLiteral("LAKANA"));
        QCOMPARE(s.w.row(QStringLiteral("number")), cells("3,1,4,1,5,9,2,6,5,3"));
        QCOMPARE(s.game->multipliers().size(), 1800);
        const QList<int> multipliers = s.game->multipliers();
        QStringList expected;
        for (int i = 0; i < 10; ++i)
            expected.append(QString::number(multipliers[i]) + QLatin1Char('X'));
        QCOMPARE(s.w.row(QStringLiteral("multiplier")), expected);

        // 5 down to 0, then 60 at the wrap.
        s.run(5);
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("0"));
        s.run(1);
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("60"));
        // The first pass's draw at 51; its restart comes at the next 53 and shows 60, and every
        // multiplier moves one place to the left.
        s.run(9);
        QVERIFY(s.game->resultDrawn());
        s.run(48 + 3 + 7);
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("54"));
        // The read at 54 shows the history as this round's publication left it, the drawn result last.
        const QStringList published = storedHistory(s.rig.document(), QStringLiteral("last_ten_data"));
        QCOMPARE(published.last(), QString::number(s.game->wheelResult()));
        QCOMPARE(s.w.row(QStringLiteral("number")), published);
        s.run(1);
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("60"));
        expected.removeFirst();
        expected.append(QString::number(multipliers[10]) + QLatin1Char('X'));
        QCOMPARE(s.w.row(QStringLiteral("multiplier")), expected);

        // In every state: chip 1 ringed and no other, the plates reading 0.
        QVERIFY(s.w.item("chip1Ring")->isVisible());
        QCOMPARE(s.w.item("chip5")->findChild<QQuickItem *>(QStringLiteral("chip5Ring"))->isVisible(), false);
        for (const char *plate : {"balancePlateValue", "totalBetPlateValue", "winningPlateValue"})
            QCOMPARE(s.w.text(plate), QStringLiteral("0"));
        QCOMPARE(s.w.text("rulesText"), QStringLiteral("For Amusement Only. Your\n minimum Bet 10 and the\n maximum Bet is 50000"));
        QCOMPARE(s.w.text("identifier"), QStringLiteral("ID: 5271534\nP ID: 5856661"));
    }

    void userName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ab12") << QStringLiteral("ab12") << QStringLiteral("LAKAB12");
        QTest::newRow("empty") << QString() << QStringLiteral("LAK");
        QTest::newRow("mixed case") << QStringLiteral("Ana.B") << QStringLiteral("LAKANA.B");
    }
    void userName()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        SessionRig rig(QStringLiteral(LAKVORA_ASSET_ROOT));
        ScreenWindow w(QSize(1280, 800));
        if (name.isEmpty())
            rig.fakes.preferences.clear();
        else
            rig.fakes.preferences.write(prefs::usernameKey, name);
        rig.root->navigator()->go(QStringLiteral("MainPage"));
        settle();
        QCOMPARE(w.text("userPlate"), shown);
    }

    // The strip by itself, given lists of every shape.
    void historyStrip_data()
    {
        QTest::addColumn<QVariantList>("results");
        QTest::addColumn<QVariantList>("multipliers");
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QStringList>("labels");
        const auto list = [](std::initializer_list<int> values) {
            QVariantList out;
            for (int v : values)
                out.append(v);
            return out;
        };
        QTest::newRow("ten and more multipliers") << list({3, 7, 0, 9, 1, 4, 4, 8, 2, 6}) << list({1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 2})
                                                  << cells("3,7,0,9,1,4,4,8,2,6") << cells("1X,1X,2X,1X,1X,1X,2X,1X,1X,1X");
        QTest::newRow("more than ten results") << list({1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 5, 5}) << list({2, 2, 2, 2, 2, 2, 2, 2, 2, 2})
                                               << cells("1,2,3,4,5,6,7,8,9,0") << QStringList(10, QStringLiteral("2X"));
        QTest::newRow("short lists") << list({4, 2}) << list({1, 2, 1}) << cells("4,2,,,,,,,,") << cells("1X,2X,1X,,,,,,,");
        QTest::newRow("no multipliers") << list({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) << QVariantList() << QStringList(10, QStringLiteral("0"))
                                        << QStringList(10, QString());
    }
    void historyStrip()
    {
        QFETCH(QVariantList, results);
        QFETCH(QVariantList, multipliers);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, labels);
        const Part strip("Lakvora.Green", "LastTenData { w: 1000; h: 500; results: []; multipliers: [] }");
        strip.root->setProperty("results", results);
        strip.root->setProperty("multipliers", multipliers);
        QCOMPARE(strip.row(QStringLiteral("number")), numbers);
        QCOMPARE(strip.row(QStringLiteral("multiplier")), labels);
    }

    // Every element but the close button ignores taps; the close button opens the exit dialog each time.
    void taps()
    {
        GreenScreen s(QSize(1280, 800));
        s.ready();
        s.onlyControlActs(layout(1280, 800), "closeButton");
    }

    // Leaving by the dialog's Exit and opening the game again runs the opening steps again.
    void reopen()
    {
        GreenScreen s(QSize(1280, 800));
        s.ready();
        s.run(74); // through a restart, which drops a multiplier
        QCOMPARE(s.game->multipliers().size(), 1799);
        s.leave("closeButton");
        QCOMPARE(s.rig.moves.last(), QStringLiteral("GameSelect"));
        QVERIFY(!s.game->running());
        const int countdown = s.game->countdown();

        s.rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("bo"));
        const int fetches = s.rig.fetches;
        s.rig.root->navigator()->go(QStringLiteral("MainPage"));
        QVERIFY(s.game->running());
        QCOMPARE(s.game->countdown(), countdown); // the clock goes on from where it stood
        QCOMPARE(s.game->multipliers().size(), 1800);
        QTRY_COMPARE(s.w.text("userPlate"), QStringLiteral("LAKBO"));
        QVERIFY(s.rig.fetches > fetches);
    }

    // The real animations hand their controllers and inputs over, and the engine turns the wheel with them.
    void hookUp()
    {
        GreenScreen s(QSize(1280, 800));
        s.ready();
        QVERIFY(s.game->wheelController() && s.game->sliderController());
        QCOMPARE(s.game->wheelController()->stateMachine(), QStringLiteral("State Machine 1"));
        QCOMPARE(s.game->wheelInput()->name(), QStringLiteral("num"));
        QCOMPARE(s.game->sliderController()->stateMachine(), QStringLiteral("slider"));
        QCOMPARE(s.game->sliderInput()->name(), QStringLiteral("slide"));

        // Read back at 3 (the stored 3), turned at 0; the slider pulses 2 then 1.
        s.run(5);
        QCOMPARE(s.game->wheelResult(), 3);
        QCOMPARE(s.game->wheelInput()->value(), 3.0);
        QCOMPARE(s.game->sliderInput()->value(), 2.0);
        QVERIFY(s.w.item("wheel")->property("running").toBool());
        s.run(1);
        QCOMPARE(s.game->sliderInput()->value(), 1.0);

        // The next round's published result is the one the wheel turns to.
        s.run(9 + 48 + 3);
        const int published = int(s.rig.document().at(QStringLiteral("wheel_number")).toInteger().value());
        QCOMPARE(s.game->countdown(), 0);
        QCOMPARE(s.game->wheelInput()->value(), double(published));
        QTRY_VERIFY_WITH_TIMEOUT(!s.w.item("wheel")->property("running").toBool(), 20000); // a turn of some five seconds
    }

    // Files without the named machine or input leave the handles as the screen found them; nothing fails.
    void hookUpMissing()
    {
        QTemporaryDir assets;
        linkPack(QDir(assets.path()));
        const QDir root(assets.path());
        writeRenamed(root, QStringLiteral("assets/green_game/rive/08-01main.riv"), QStringLiteral("State Machine 1"),
                     QStringLiteral("Another"));
        writeRenamed(root, QStringLiteral("assets/green_game/rive/middle_slider.riv"), QStringLiteral("slide"), QStringLiteral("glide"));
        GreenScreen s(QSize(1280, 800), assets.path());
        s.ready();
        QVERIFY(!s.game->wheelController());
        QVERIFY(!s.game->wheelInput());
        QVERIFY(s.game->sliderController());
        QVERIFY(!s.game->sliderInput());
        // Both still show, the wheel by its own default picture.
        QVERIFY(s.w.item("wheel")->property("ready").toBool());
        // At 0 the wheel cannot turn: that tick's cue is skipped, the clock goes on.
        s.run(7);
        QCOMPARE(s.w.text("timerPlate"), QStringLiteral("59"));
        QVERIFY(!s.rig.fakes.cues.plays.contains(QStringLiteral("green_game/mp3/wheel.mp3")));
    }
};

LAKVORA_SCREEN_TEST_MAIN(GreenScreenTest)
#include "tst_green_screen.moc"
