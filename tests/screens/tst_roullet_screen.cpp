// The roulette screen in the program's real window over the real RoulletProvider on virtual time: the
// panels and the wheel at two window sizes, the countdown and last-five texts, the wheel loaded once per
// opening and driven by the engine, and taps.
#include "roullet/rollet_provider.h"
#include "support/game_screen.h"

#include <QGuiApplication>
#include <QJSValue>
#include <QQuickStyle>
#include <QTemporaryDir>

using namespace lakvora;
using namespace lakvora::test;

namespace {

struct RoulletScreen : GameScreen<RoulletProvider> {
    explicit RoulletScreen(QSize size, const QString &assets = QStringLiteral(LAKVORA_ASSET_ROOT)) : GameScreen("RoulletGame", size, assets)
    {
    }
    void ready() { GameScreen::ready({"wheel"}); }
};

LayoutTable layout(qreal W, qreal H)
{
    LayoutTable table;
    const auto add = [&](const QString &name, QRectF r) { table.append({name, r}); };
    const auto ofHeight = [&](const char *path, qreal x, qreal y, qreal height) { return QRectF(x, y, height * wide(path), height); };
    const auto centred = [&](const char *path, qreal middle, qreal y, qreal height) {
        return ofHeight(path, middle - height * wide(path) / 2, y, height);
    };
    add(QStringLiteral("background"), QRectF(0, 0, W, H));
    add(QStringLiteral("wheel"), QRectF(0.32 * W, 0, 0.36 * W, 0.67 * H));
    add(QStringLiteral("title"), centred("assets/roullet/tovrin animation.gif", W / 2, 0, 0.13 * H));

    // Left panel: left-aligned between margins of 20, centred in the top band (0.46 H of content).
    const qreal inner = 2 * W / 7 - 40;
    qreal y = (0.6 * H - 0.46 * H) / 2 + 0.05 * H;
    add(QStringLiteral("scorePlate"), ofHeight("assets/roullet/score.png", 20, y, 0.13 * H));
    y += 0.13 * H;
    add(QStringLiteral("countdownPlate"), QRectF(20, y, 0.23 * W, 0.1 * H));
    y += 0.1 * H;
    const QStringList rows[] = {cells("chip-1.png,chip-5.png,chip-10.png,chip-50.png"),
                                cells("chip-100.png,chip-500.png,chip-1000.png,chip-5000.png")};
    for (const QStringList &row : rows) {
        const qreal chip = 0.05 * H * wide("assets/roullet/chip/chip-1.png");
        const qreal gap = (inner - 4 * chip) / 5;
        for (int i = 0; i < 4; ++i)
            add(row[i], QRectF(20 + gap + i * (chip + gap), y, chip, 0.05 * H));
        y += 0.05 * H;
    }
    y += 0.05 * H;
    add(QStringLiteral("placeBets"), centred("assets/roullet/Group 247.png", 20 + inner / 2, y, 0.03 * H));

    // Right panel: centred after a margin of 8 (0.45 H of content).
    const qreal left = 5 * W / 7 + 8, width = 2 * W / 7 - 8, middle = left + width / 2;
    y = (0.6 * H - 0.45 * H) / 2 + 0.05 * H;
    add(QStringLiteral("winnerPlate"), centred("assets/roullet/winner.png", middle, y, 0.11 * H));
    y += 0.11 * H;
    add(QStringLiteral("lastFivePlate"), QRectF(middle - 0.115 * W, y, 0.23 * W, 0.1 * H));
    y += 0.1 * H;
    add(QStringLiteral("lastFiveLabel"), centred("assets/roullet/Group 265.png", middle, y, 0.06 * H));
    y += 0.06 * H;
    const qreal take = 0.05 * H * wide("assets/roullet/take.png"), betOk = 0.05 * H * wide("assets/roullet/betok.png");
    const qreal gap = (width - take - betOk) / 3;
    add(QStringLiteral("take"), QRectF(left + gap, y, take, 0.05 * H));
    add(QStringLiteral("betOk"), QRectF(left + 2 * gap + take, y, betOk, 0.05 * H));
    y += 0.1 * H;
    add(QStringLiteral("goodLuck"), centred("assets/roullet/Group 237.png", middle, y, 0.03 * H));

    // Bottom band: the table at its top, the strip at its bottom with the space shared around its pictures.
    add(QStringLiteral("table"), centred("assets/roullet/table.png", W / 2, 0.6 * H, 0.32 * H));
    const char *strip[] = {"assets/roullet/Group 249.png", "assets/roullet/Group 250.png", "assets/roullet/Group 239.png"};
    const qreal heights[] = {0.08 * H, 0.075 * H, 0.055 * H};
    qreal used = 0;
    for (int i = 0; i < 3; ++i)
        used += heights[i] * wide(strip[i]);
    const qreal around = (W - used) / 3;
    qreal x = around / 2;
    const char *names[] = {"notice", "limits", "exitButton"};
    for (int i = 0; i < 3; ++i) {
        add(QLatin1String(names[i]), ofHeight(strip[i], x, H - 0.08 * H + (0.08 * H - heights[i]) / 2, heights[i]));
        x += heights[i] * wide(strip[i]) + around;
    }
    return table;
}

} // namespace

class RoulletScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The widest results the store can hold: every text stays on its plate, and every picture in the window,
    // at every size.
    void textsStayOnTheirPlates_data() { addSizes(); }
    void textsStayOnTheirPlates()
    {
        QFETCH(QSize, size);
        checkWidest<RoulletProvider>(
            "RoulletGame", size, {"wheel"},
            {{QStringLiteral("wheel_roullet"), 37}, {QStringLiteral("last_five_data"), store::integerArray({37, 28, 33, 36, 22})}});
    }

    void geometry_data() { addSizes(); }
    void geometry()
    {
        QFETCH(QSize, size);
        RoulletScreen s(size);
        s.ready();
        checkLayout(s.w, layout(size.width(), size.height()));
        const QSize other = size == QSize(1920, 1080) ? QSize(1280, 800) : QSize(1920, 1080);
        s.w.window->resize(other);
        QTRY_COMPARE(s.w.screen()->property("width").toReal(), qreal(other.width()));
        settle();
        checkLayout(s.w, layout(other.width(), other.height()));
        QCOMPARE(s.w.item("countdown")->property("font").value<QFont>().family(), QStringLiteral("DigitalDismay"));
        QVERIFY(qAbs(s.w.item("lastFive")->property("font").value<QFont>().pixelSize() - 0.035 * other.height()) < 1);
    }

    // "00:" and the countdown; the last five results once read; the plates empty in every state.
    void content()
    {
        RoulletScreen s(QSize(1280, 800));
        QCOMPARE(s.w.text("countdown"), QStringLiteral("00:4"));
        QCOMPARE(s.w.text("lastFive"), QString());
        s.ready();
        QCOMPARE(s.w.text("lastFive"), QStringLiteral("10   20   30   0   36"));
        struct Step {
            int seconds;
            const char *shown;
        };
        const Step steps[] = {{4, "00:0"}, {1, "00:60"}, {55, "00:5"}, {5, "00:0"}};
        for (const Step &step : steps) {
            s.run(step.seconds);
            QCOMPARE(s.w.text("countdown"), QLatin1String(step.shown));
            QCOMPARE(s.w.text("scoreText"), QString());
            QCOMPARE(s.w.text("winnerText"), QString());
        }
        // The drawn result comes to the text with the read at 54, after the wheel turned to it.
        s.run(7);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("00:54"));
        QVERIFY(s.w.text("lastFive") != QStringLiteral("10   20   30   0   36"));
        QVERIFY(s.w.text("lastFive").endsWith(QStringLiteral("   ") + QString::number(s.game->wheelResult())));
    }

    // The last-results text stays on its plate: five two-digit results at 16:10 shrink it just enough, and
    // a history of 10,000 (an operator's mistake) shrinks it as far as it stays readable and is cut with a
    // mark; both used to run over the plate, the second across the whole screen.
    void theLastResultsStayOnTheirPlate_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("results");
        QTest::addColumn<bool>("shrunk");
        QTest::addColumn<bool>("cut");
        QTest::newRow("five, fits at 1920x1080") << QSize(1920, 1080) << 5 << false << false;
        QTest::newRow("five two-digit, 1280x800") << QSize(1280, 800) << 5 << true << false;
        QTest::newRow("10,000, 1280x800") << QSize(1280, 800) << 10000 << true << true;
    }
    void theLastResultsStayOnTheirPlate()
    {
        QFETCH(QSize, size);
        QFETCH(int, results);
        QFETCH(bool, shrunk);
        QFETCH(bool, cut);
        RoulletScreen s(size);
        s.ready();
        std::vector<qint64> history;
        history.reserve(size_t(results));
        for (int i = 0; i < results; ++i)
            history.push_back(shrunk ? 10 + (i * 7) % 28 : i);
        s.rig.update({{QStringLiteral("last_five_data"), store::integerArray(history)}});
        s.run(68);
        QCOMPARE(s.w.text("lastFive").count(QStringLiteral("   ")), results - 1);
        QQuickItem *text = s.w.item("lastFive");
        QQuickItem *plate = s.w.item("lastFivePlate");
        const int authored = text->property("font").value<QFont>().pixelSize();
        const int shown = text->property("fontInfo").value<QJSValue>().property(QStringLiteral("pixelSize")).toInt();
        QCOMPARE(shown < authored, shrunk);
        QVERIFY2(shown >= authored * 0.6 - 1, qPrintable(QString::number(shown)));
        QCOMPARE(text->property("truncated").toBool(), cut);
        // Within a pixel: the cut text's width is rounded to whole pixels.
        QVERIFY2(text->property("paintedWidth").toReal() <= plate->width() + 1,
                 qPrintable(QString::number(text->property("paintedWidth").toReal())));
    }

    // One loaded wheel per opening, whatever the redraws; the engine turns it at countdown 0.
    void wheel()
    {
        RoulletScreen s(QSize(1280, 800));
        s.ready();
        QObject *view = s.w.item("wheel");
        auto *controller = s.game->wheelController();
        QCOMPARE(controller->stateMachine(), QStringLiteral("State Machine 1"));
        QCOMPARE(s.game->wheelInput()->name(), QStringLiteral("number"));
        QCOMPARE(s.game->angleInput()->name(), QStringLiteral("angel"));
        s.run(4);
        QCOMPARE(s.w.item("wheel"), view);
        QCOMPARE(s.game->wheelController(), controller);
        QCOMPARE(s.game->wheelInput()->value(), 36.0);
        const double angle = s.game->angleInput()->value();
        QVERIFY(angle >= 0 && angle <= 359 && angle == std::floor(angle));
        QTRY_VERIFY_WITH_TIMEOUT(!view->property("running").toBool(), 20000); // a turn of some five seconds

        // Opening again loads the wheel again and hands over new handles. The old item is watched, not
        // compared by address: a new one may be made where the old one was.
        const QPointer<QObject> oldView(view);
        const QPointer<QObject> oldController(controller);
        s.leave("exitButton");
        QVERIFY(!s.game->running());
        s.rig.root->navigator()->go(QStringLiteral("RoulletGame"));
        QTRY_VERIFY(s.game->wheelController() && (!oldController || s.game->wheelController() != oldController));
        QVERIFY(!oldView || s.w.item("wheel") != oldView);
        QCOMPARE(s.game->wheelInput()->parent(), s.game->wheelController());
        QCOMPARE(s.game->angleInput()->parent(), s.game->wheelController());
    }

    void wheelWithoutMachine()
    {
        QTemporaryDir assets;
        linkPack(QDir(assets.path()));
        writeRenamed(QDir(assets.path()), QStringLiteral("assets/roullet/rive/roullete_wheel.riv"), QStringLiteral("State Machine 1"),
                     QStringLiteral("Other"));
        RoulletScreen s(QSize(1280, 800), assets.path());
        s.ready();
        QVERIFY(!s.game->wheelController());
        QVERIFY(!s.game->wheelInput());
        QVERIFY(!s.game->angleInput());
        s.run(6);
        QCOMPARE(s.w.text("countdown"), QStringLiteral("00:59"));
        QTRY_VERIFY(!s.w.item("wheel")->property("running").toBool()); // nothing in the file moves by itself
    }

    void taps()
    {
        RoulletScreen s(QSize(1280, 800));
        s.ready();
        s.onlyControlActs(layout(1280, 800), "exitButton");
    }
};

LAKVORA_SCREEN_TEST_MAIN(RoulletScreenTest)
#include "tst_roullet_screen.moc"
