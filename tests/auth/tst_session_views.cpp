// The session screens in a real Qt Quick window: where their controls lie at the six monitor shapes, and
// what a tap on each one does.
#include "session_rig.h"

#include "app/startup.h"
#include "golden_game/golden_provider.h"
#include "green_game/provider/game_provider.h"
#include "roullet/rollet_provider.h"
#include "sorat_game/sorat_provider.h"
#include "support/qml.h"
#include "support/screen_window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

using namespace lakvora;
using namespace lakvora::test;
using namespace std::chrono_literals;

// Drives the session screens from a player's side: controls are found by object name, measured or
// tapped, and the outcome is read from the rig. Each test builds its own SessionRig and then a
// ScreenWindow, so no state passes between tests and the window is destroyed before the rig.
// Screens are reached through the rig's navigator, which leaves its trail in the rig's list of
// moves, while time passes on the fake scheduler. Values that settle later are polled with the
// QTRY macros, and plain comparisons mark what must hold at once.
class SessionViews : public QObject {
    Q_OBJECT

private slots:
    void loginLayout_data() { addSizes(); }
    // Qt Test pairs this with the _data function of the same name and runs it once for each row
    // added there, so the size fetched below is one screen shape per run.
    void loginLayout()
    {
        QFETCH(QSize, size);
        SessionRig rig;
        ScreenWindow w(size);
        rig.root->navigator()->go(QStringLiteral("LoginPage"));
        const qreal W = size.width(), H = size.height();
        // Positions scale with the window but the box height is a fixed 35 pixels. At 1600 by 900
        // the box starts at (360, 207) and is 368 wide.
        COMPARE_RECT(w.rect("userBox"), QRectF(0.225 * W, 0.23 * H, 0.23 * W, 35));
        COMPARE_RECT(w.rect("passwordBox"), QRectF(0.225 * W, 0.23 * H + 65, 0.23 * W, 35));
        // The tap area begins 100 pixels below the top of the user box, which is exactly the lower
        // edge of the password box: 65 down plus its height of 35.
        COMPARE_RECT(w.rect("loginArea"), QRectF(0.08 * W, 0.23 * H + 100, 0.34 * W, 0.375 * H));
        // The width mixes both window dimensions, and the area is centred in the right half. At
        // 1600 by 900 it is 80 + 495 = 575 wide and starts at 800 + (800 - 575) / 2 = 912.5.
        const qreal exitWidth = 0.05 * W + 0.55 * H;
        COMPARE_RECT(w.rect("exitArea"), QRectF(0.5 * W + (0.5 * W - exitWidth) / 2, 0.075 * H, exitWidth, 0.15 * H));
        COMPARE_RECT(w.rect("logo"), QRectF(0.5 * W, 0.225 * H, 0.5 * W, 0.7 * H));
        QCOMPARE(w.item("password")->property("passwordCharacter").toString(), QStringLiteral("\u2022"));
    }

    void loginTaps()
    {
        SessionRig rig;
        ScreenWindow w(QSize(1600, 900));
        rig.root->navigator()->go(QStringLiteral("LoginPage"));
        // The spaces around the name are deliberate input: the login must still get through to the
        // selection with them.
        w.item("userName")->setProperty("text", QStringLiteral(" ana "));
        w.item("password")->setProperty("text", QStringLiteral("secret"));
        w.tap("loginArea");
        QTRY_COMPARE(rig.moves, (QStringList{QStringLiteral("LoginPage"), QStringLiteral("GameSelect")}));
        // Only the first two entries are compared, so the order of the move and what follows it is
        // fixed while later entries stay free.
        QCOMPARE(rig.timeline.entries.mid(0, 2), (QStringList{QStringLiteral("-> LoginPage"), QStringLiteral("object")}));

        // The successful login has left the screen, so it must be opened again before its exit
        // control can be tapped.
        rig.root->navigator()->go(QStringLiteral("LoginPage"));
        w.tap("exitArea");
        // The status is an optional, so this shows both that an exit was asked for and that its
        // code was 0.
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
    }

    void splashLayoutAndProgress_data() { addSizes(); }
    void splashLayoutAndProgress()
    {
        QFETCH(QSize, size);
        SessionRig rig;
        ScreenWindow w(size);
        rig.root->start();
        const qreal W = size.width(), H = size.height();
        COMPARE_RECT(w.rect("logo"), QRectF(0, 30, W, 0.6 * H));
        COMPARE_RECT(w.rect("progressFrame"), QRectF(0.245 * W, 30 + 0.6 * H + 60, 0.51 * W, 18));
        // The fill is measured against the frame less 4 pixels. At a width of 1600 that is 816 - 4
        // = 812, so the fill is 81.2 wide at the start and 406 after two seconds.
        const qreal inner = 0.51 * W - 4;
        // A tenth is filled as soon as the splash starts, before the scheduler has moved at all.
        QCOMPARE(w.item("progressFill")->width(), 0.1 * inner);
        rig.fakes.scheduler.advance(2s);
        QCOMPARE(w.item("progressFill")->width(), 0.5 * inner);
        // Together with the two seconds above this makes five, the point by which the splash must
        // have given way to the login screen.
        rig.fakes.scheduler.advance(3s);
        QTRY_COMPARE(rig.moves, (QStringList{QStringLiteral("Splash"), QStringLiteral("LoginPage")}));
    }

    // While the splash waits, the window rehearses the four game screens: each is made once, hidden, and gone
    // on the next turn, without starting its clock, reading or writing the store, preparing a cue or moving
    // the screen. A game opened afterwards starts as ever.
    void theGameScreensAreRehearsedWhileTheSplashWaits()
    {
        SessionRig rig(QStringLiteral(LAKVORA_ASSET_ROOT));
        // A player name is stored before the start, so the check for zero fetches further down is
        // made with a name available to look up.
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        ScreenWindow w(QSize(1366, 768));
        rig.root->start();
        QQuickItem *rehearsals = w.item("rehearsals");
        QVERIFY(rehearsals && !rehearsals->isVisible());
        // The count is taken after the setup and the start, so that only commits made during the
        // rehearsal can change the comparison below.
        const int commits = rig.fakes.backend->commits;
        rig.root->navigator()->prepareScreens();
        // Each screen looks its game up when it is made.
        QTRY_COMPARE(rig.root->games().created().size(), 4);
        QTRY_VERIFY(rehearsals->childItems().isEmpty());
        settle();
        // These lookups dereference what they find, so they have to come after the wait for all
        // four games to be created.
        QVERIFY(!rig.root->games().existing<GameProvider>()->running());
        QVERIFY(!rig.root->games().existing<SoratProvider>()->running());
        QVERIFY(!rig.root->games().existing<GoldenProvider>()->running());
        QVERIFY(!rig.root->games().existing<RoulletProvider>()->running());
        QCOMPARE(rig.fetches, 0);
        QCOMPARE(rig.fakes.backend->commits, commits);
        QCOMPARE(rig.fakes.cues.created, 0);
        QCOMPARE(rig.moves, QStringList{QStringLiteral("Splash")});
        // A single child in the stack means that no rehearsed screen was left on it beside the
        // splash.
        QCOMPARE(w.item("stack")->childItems().size(), 1);

        rig.root->navigator()->go(QStringLiteral("MainPage"));
        auto *green = rig.root->games().existing<GameProvider>();
        QVERIFY(green->running());
        QVERIFY(rig.fakes.cues.created > 0);
        // The history is filled into its slot after the screen opens, hence a wait here where the
        // clock and the cues are checked at once.
        QTRY_VERIFY(w.item("historySlot")->property("item").value<QObject *>());
        QVERIFY(rig.fetches > 0);
    }

    // The picture is fitted with bars at other shapes than 16:9; the plate, the name and every tap area lie
    // on what is drawn, at every kiosk size.
    void gameSelectLayout_data() { addSizes(); }
    void gameSelectLayout()
    {
        QFETCH(QSize, size);
        SessionRig rig(QStringLiteral(LAKVORA_ASSET_ROOT));
        ScreenWindow w(size);
        // The widest name puts the most strain on the name plate, which the text check at the end
        // relies on.
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), widestName}});
        QQuickItem *picture = w.item("picture");
        // The painted size stays zero until the image is ready, and every expected rectangle below
        // is computed from it.
        QTRY_VERIFY(picture->property("paintedWidth").toReal() > 0);
        const qreal W = picture->property("paintedWidth").toReal(), H = picture->property("paintedHeight").toReal();
        // Half of the unused space lies on each side. In a window of 1280 by 800 the picture is
        // 1280 by 720, which gives X = 0 and Y = 40.
        const qreal X = (size.width() - W) / 2, Y = (size.height() - H) / 2;
        QVERIFY(qAbs(W / H - 16.0 / 9) < 0.01);
        COMPARE_RECT(w.rect("namePlate"), QRectF(X + 0.215 * W, Y + 0.08 * H, 0.17 * W, 0.08 * H));
        COMPARE_RECT(w.rect("exitArea"), QRectF(X + 0.82 * W, Y + 0.08 * H, 0.17 * W, 0.08 * H));
        for (int i = 0; i < 5; ++i) {
            // One step of 0.195 is a tile of 0.17 plus a gap of 0.025. The fifth tile starts at
            // 0.805 and ends at 0.975 of the width, leaving the same 0.025 margin as on the left.
            const qreal x = X + 0.025 * W + i * 0.195 * W;
            COMPARE_RECT(w.rect(qPrintable(QStringLiteral("game%1").arg(i + 1))), QRectF(x, Y + 0.3 * H, 0.17 * W, 0.3 * H));
            // The second row shares the columns of the first and starts a fixed 15 pixels below
            // its lower edge, whatever the size of the picture.
            COMPARE_RECT(w.rect(qPrintable(QStringLiteral("second%1").arg(i + 1))), QRectF(x, Y + 0.6 * H + 15, 0.17 * W, 0.3 * H));
        }
        const QStringList off = textsOffTheirPlates(w.window->contentItem());
        QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    }

    // Every text of the session screens reads on what lies behind it: the splash, the login screen, the
    // selection with the widest name and the exit dialog over it.
    void textsReadOnWhatLiesBehind_data() { addSizes(); }
    void textsReadOnWhatLiesBehind()
    {
        QFETCH(QSize, size);
        SessionRig rig(QStringLiteral(LAKVORA_ASSET_ROOT));
        ScreenWindow w(size);
        QStringList faint;
        // Findings are gathered under the name of their screen rather than failing on the spot, so
        // that one run reports the faint texts of all four looks.
        const auto look = [&](const QString &screen) {
            // The screen alone, the one it replaced gone.
            QTRY_VERIFY(!w.window->findChild<QQuickItem *>(QStringLiteral("stack"))->property("busy").toBool());
            w.frame();
            for (const QString &text : textsOfLowContrast(w.window))
                faint.append(screen + QStringLiteral(": ") + text);
        };
        rig.root->start();
        look(QStringLiteral("splash"));
        rig.root->navigator()->go(QStringLiteral("LoginPage"));
        look(QStringLiteral("login"));
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), widestName}});
        // Contrast depends on what is drawn behind the text, so the picture has to be painted
        // before the look.
        QTRY_VERIFY(w.item("picture")->property("paintedWidth").toReal() > 0);
        look(QStringLiteral("selection"));
        // The dialog over the selection of a player the store knows.
        const int fetches = rig.fetches;
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), QStringLiteral("ana")}});
        QTRY_VERIFY(rig.fetches > fetches);
        settle();
        w.tap("exitArea");
        QTRY_VERIFY(w.openDialog("exitDialog"));
        // Until the dialog is fully opaque its colours blend with the selection beneath, and the
        // contrast measured would not be the one a player ends up with.
        QTRY_COMPARE(w.openDialog("exitDialog")->property("opacity").toReal(), 1.0);
        look(QStringLiteral("exit dialog"));
        QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
    }

    void gameSelectTaps()
    {
        SessionRig rig;
        // Only one game is named for this player, so just one tile may open; the taps on the other
        // tiles must leave the moves as they were.
        rig.update({{QStringLiteral("gameNames"), store::Array{QStringLiteral("Golden Tovrin")}}});
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        ScreenWindow w(QSize(1600, 900));
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), QStringLiteral("ana")}});
        // The list of games comes from the store. Tapping before it has been read would not show
        // which tiles react to it.
        QTRY_COMPARE(rig.fetches, 1);
        settle();
        for (const char *name : {"game1", "game2", "game4", "game5", "second3"})
            w.tap(name);
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});

        // The golden game opens, its clock runs, and its exit control brings up the dialog with it.
        w.tap("game3");
        QCOMPARE(rig.moves.last(), QStringLiteral("GoldenGame"));
        const qsizetype opened = rig.timeline.entries.indexOf(QStringLiteral("-> GoldenGame"));
        // The entry directly after the move must be the golden one. Using value() yields an empty
        // string instead of an assertion if nothing follows.
        QCOMPARE(rig.timeline.entries.value(opened + 1), QStringLiteral("golden"));
        auto *golden = rig.root->games().existing<GoldenProvider>();
        QVERIFY(golden && golden->running());
        rig.fakes.scheduler.advance(2s);
        QTRY_COMPARE(w.item("countdown")->property("text").toString(), QStringLiteral("3"));
        QTRY_COMPARE(w.item("lastTenText")->property("text").toString(), QStringLiteral("3   1   4   1   5   9   2   6   5   3"));
        w.tap("exitPlate");
        QObject *dialog = nullptr;
        QTRY_VERIFY(w.openDialog("exitDialog"));
        dialog = w.openDialog("exitDialog");
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Exit Confirmation"));

        // Exit: back to the selection, the dialog gone with the screen, the clock stopped.
        QQuickItem *exit = dialog->findChild<QQuickItem *>(QStringLiteral("exit"));
        // The button's centre is in its own coordinates, while the click expects window
        // coordinates, so it is mapped to the scene first.
        QTest::mouseClick(w.window, Qt::LeftButton, {}, exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint());
        QCOMPARE(rig.moves.last(), QStringLiteral("GameSelect"));
        // The provider belongs to the root's games and not to the screen, so it can still be asked
        // after the screen has been left.
        QVERIFY(!golden->running());
        // Waiting until the old dialog no longer exists ensures that the next lookup of the same
        // name finds the one opened from the selection.
        QTRY_VERIFY(!w.window->findChild<QObject *>(QStringLiteral("exitDialog")));

        // From the selection, the dialog's Exit ends the program.
        w.tap("exitArea");
        QTRY_VERIFY(w.openDialog("exitDialog"));
        dialog = w.openDialog("exitDialog");
        exit = dialog->findChild<QQuickItem *>(QStringLiteral("exit"));
        QTest::mouseClick(w.window, Qt::LeftButton, {}, exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint());
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
    }

    // The dialog as a player meets it: its title, its question and both buttons written as they stand; a
    // tap beside it closes it and does nothing else.
    void theExitDialogAsShownAndATapOutside()
    {
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        // The same token is put in the preferences and in the store, so that the end of the test
        // can show that neither copy was touched.
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        ScreenWindow w(QSize(1280, 800));
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), QStringLiteral("ana")}});
        const qsizetype moves = rig.moves.size();
        w.tap("exitArea");
        QTRY_VERIFY(w.openDialog("exitDialog"));
        QObject *dialog = w.openDialog("exitDialog");
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("Exit Confirmation"));
        QStringList texts;
        for (QQuickItem *item : dialog->findChildren<QQuickItem *>()) {
            // The label's class is matched by its name at run time, which needs no private Qt
            // Quick header.
            if (item->inherits("QQuickLabel"))
                texts.append(item->property("text").toString());
        }
        QVERIFY2(texts.contains(QStringLiteral("Are you sure you want to Exit?")), qPrintable(texts.join(u'|')));
        for (const auto &[name, label] : {std::pair{"logout", "Logout"}, std::pair{"exit", "Exit"}}) {
            QQuickItem *button = dialog->findChild<QQuickItem *>(QLatin1String(name));
            QVERIFY(button);
            QCOMPARE(button->property("text").toString(), QLatin1String(label));
            // Shown as written, not in the style's capitals.
            QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        }

        // The point lies in the far top left corner of the 1280 by 800 window, well away from the
        // dialog and its buttons.
        QTest::mouseClick(w.window, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!w.openDialog("exitDialog"));
        QCOMPARE(rig.moves.size(), moves);
        QVERIFY(!rig.fakes.exit.status);
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(QStringLiteral("tok")));
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QStringLiteral("tok")));
    }

    void logoutFromTheDialog()
    {
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        ScreenWindow w(QSize(1600, 900));
        rig.root->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), QStringLiteral("ana")}});
        w.tap("exitArea");
        QObject *dialog = nullptr;
        QTRY_VERIFY(w.openDialog("exitDialog"));
        dialog = w.openDialog("exitDialog");
        QQuickItem *logout = dialog->findChild<QQuickItem *>(QStringLiteral("logout"));
        QTest::mouseClick(w.window, Qt::LeftButton, {}, logout->mapToScene(QPointF(logout->width() / 2, logout->height() / 2)).toPoint());
        // The move is waited for here, whereas Exit from a game is expected to have moved by the
        // time the click returns.
        QTRY_COMPARE(rig.moves.last(), QStringLiteral("LoginPage"));
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
        // Logout treats the two places differently: the session field is still present in the
        // store, while the user name is removed from the preferences.
        QVERIFY(!rig.pref(prefs::usernameKey));
        QTRY_VERIFY(!w.window->findChild<QObject *>(QStringLiteral("exitDialog")));
    }
};

int main(int argc, char *argv[])
{
    // Qt Quick Controls takes its style when the controls are first loaded, so it has to be chosen
    // before any test opens a window.
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication app(argc, argv);
    SessionViews test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_session_views.moc"
