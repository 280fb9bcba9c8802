// Start-up, the root's registry of game state objects, and navigation, in a real Qt Quick window.
#include "app/my_app.h"
#include "app/startup.h"
#include "auth/splash.h"
#include "roullet/rollet_provider.h"
#include "platform/store/store_instance.h"
#include "support/fakes.h"
#include "support/qml.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

using namespace lakvora;

namespace {

// Stand-ins for the four game state objects, counting what the registry does with them.
struct Counts {
    QStringList made;
    QStringList disposed;
};
Counts g_counts;

// The argument names a class, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define LAKVORA_TEST_GAME(Name)                                                                                                            \
    class Name : public QObject {                                                                                                          \
        Q_OBJECT                                                                                                                           \
    public:                                                                                                                                \
        Name() { g_counts.made.append(QStringLiteral(#Name)); }                                                                            \
        void dispose() { g_counts.disposed.append(QStringLiteral(#Name)); }                                                                \
    };
// NOLINTEND(bugprone-macro-parentheses)

} // namespace

LAKVORA_TEST_GAME(GreenGame)
LAKVORA_TEST_GAME(SoratGame)
LAKVORA_TEST_GAME(GoldenGame)
LAKVORA_TEST_GAME(RouletteGame)

namespace {

template<typename T>
void addGame(GameRegistry &registry)
{
    registry.add<T>([] { return new T; },
                    [](T *game) {
                        game->dispose();
                        delete game;
                    });
}

void addAllGames(GameRegistry &registry)
{
    addGame<GreenGame>(registry);
    addGame<SoratGame>(registry);
    addGame<GoldenGame>(registry);
    addGame<RouletteGame>(registry);
}

QQuickItem *stackOf(QQuickWindow *window)
{
    return window->findChild<QQuickItem *>(QStringLiteral("stack"));
}

int depth(QQuickItem *stack)
{
    return stack->property("depth").toInt();
}

QQuickItem *currentScreen(QQuickItem *stack)
{
    return stack->property("currentItem").value<QQuickItem *>();
}

} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void init() { g_counts = {}; }

    void registryMakesOnlyWhatIsLookedUp()
    {
        {
            GameRegistry registry;
            addAllGames(registry);
            QVERIFY(g_counts.made.isEmpty());
            RouletteGame *first = registry.lookup<RouletteGame>();
            QVERIFY(first);
            QCOMPARE(registry.lookup<RouletteGame>(), first);
            QCOMPARE(g_counts.made, QStringList{QStringLiteral("RouletteGame")});
            QCOMPARE(registry.existing<GreenGame>(), nullptr);
        }
        // Teardown disposes what was made and makes nothing to dispose of it.
        QCOMPARE(g_counts.made, QStringList{QStringLiteral("RouletteGame")});
        QCOMPARE(g_counts.disposed, QStringList{QStringLiteral("RouletteGame")});
    }

    void registryDisposesNewestFirst()
    {
        {
            GameRegistry registry;
            addAllGames(registry);
            registry.lookup<GoldenGame>();
            registry.lookup<GreenGame>();
            registry.lookup<GoldenGame>();
            QCOMPARE(registry.created(), (QStringList{QStringLiteral("GoldenGame"), QStringLiteral("GreenGame")}));
        }
        QCOMPARE(g_counts.disposed, (QStringList{QStringLiteral("GreenGame"), QStringLiteral("GoldenGame")}));
    }

    void screensShareOneObject()
    {
        test::Fakes fakes;
        MyApp root(fakes.services(), fakes.dir.path());
        addAllGames(root.games());
        qmlRegisterSingletonType<SoratGame>("ShellTest", 1, 0, "SoratGame", gameSingleton<SoratGame>);

        // Two screens in two engines' lifetimes look the object up; C++ reads it once more.
        QObject *seen[2] = {};
        for (QObject *&slot : seen) {
            QQmlEngine engine;
            test::prepareQml(engine);
            QQmlComponent screen(&engine);
            screen.setData("import QtQuick\nimport ShellTest\nItem { property QtObject game: SoratGame }", QUrl());
            std::unique_ptr<QObject> item(screen.create());
            QVERIFY2(item, qPrintable(screen.errorString()));
            slot = item->property("game").value<QObject *>();
        }
        QVERIFY(seen[0]);
        QCOMPARE(seen[0], seen[1]);
        QCOMPARE(root.games().lookup<SoratGame>(), seen[0]);
        QCOMPARE(g_counts.made, QStringList{QStringLiteral("SoratGame")});
    }

    void theRootMakesOnlyTheGamesThatScreensOpen()
    {
        test::Fakes fakes;
        auto root = std::make_unique<MyApp>(fakes.services(), fakes.dir.path());
        QQmlEngine engine;
        test::prepareQml(engine);
        QQmlComponent screen(&engine);
        screen.setData("import QtQuick\nimport Lakvora\nItem { property int countdown: RoulletProvider.countdown;"
                       " property QtObject game: RoulletProvider }",
                       QUrl());
        std::unique_ptr<QObject> first(screen.create());
        QVERIFY2(first, qPrintable(screen.errorString()));
        std::unique_ptr<QObject> second(screen.create());
        QCOMPARE(first->property("countdown").toInt(), 4);
        QCOMPARE(first->property("game").value<QObject *>(), second->property("game").value<QObject *>());
        QCOMPARE(root->games().created(), QStringList{QStringLiteral("lakvora::RoulletProvider")});
        QCOMPARE(root->games().lookup<RoulletProvider>(), first->property("game").value<QObject *>());
        first.reset();
        second.reset();
        root.reset(); // disposes the one object; makes none of the others
    }

    void windowIsFullScreenBeforeTheFirstFrame()
    {
        test::Fakes fakes;
        MyApp root(fakes.services(), fakes.dir.path());
        QQmlApplicationEngine engine;
        QQuickWindow *window = startup::loadWindow(engine);
        QVERIFY(window);
        QVERIFY(!window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Lakvora"));

        std::optional<QRect> firstFrameGeometry;
        std::optional<QWindow::Visibility> firstFrameVisibility;
        connect(
            window, &QQuickWindow::beforeRendering, this,
            [&] {
                if (!firstFrameGeometry) {
                    firstFrameGeometry = window->geometry();
                    firstFrameVisibility = window->visibility();
                }
            },
            Qt::DirectConnection);

        QString error;
        QVERIFY(startup::enterFullScreen(*window, -1, false, error));
        root.start();
        QTRY_VERIFY(firstFrameGeometry.has_value());
        QCOMPARE(*firstFrameGeometry, window->screen()->geometry());
        QCOMPARE(*firstFrameVisibility, QWindow::FullScreen);

        QQuickItem *stack = stackOf(window);
        QCOMPARE(depth(stack), 1);
        QCOMPARE(root.navigator()->screen(), QStringLiteral("Splash"));
    }

    // A normal window for development is two thirds of the screen, in its middle.
    void aWindowedWindowIsUsable()
    {
        test::Fakes fakes;
        MyApp root(fakes.services(), fakes.dir.path());
        QQmlApplicationEngine engine;
        QQuickWindow *window = startup::loadWindow(engine);
        QString error;
        QVERIFY(startup::enterFullScreen(*window, -1, true, error));
        const QRect area = window->screen()->availableGeometry();
        QCOMPARE(window->size(), area.size() * 2 / 3);
        QCOMPARE(window->geometry().center(), area.center());
        QVERIFY(window->visibility() != QWindow::FullScreen);
    }

    // A touch kiosk shows no mouse pointer; asked for, or in a window, the pointer stays.
    void thePointerIsHiddenOnAKioskOnly_data()
    {
        QTest::addColumn<bool>("showCursor");
        QTest::addColumn<bool>("windowed");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("kiosk") << false << false << true;
        QTest::newRow("asked for") << true << false << false;
        QTest::newRow("windowed") << false << true << false;
    }
    void thePointerIsHiddenOnAKioskOnly()
    {
        QFETCH(bool, showCursor);
        QFETCH(bool, windowed);
        QFETCH(bool, hidden);
        startup::applyCursor(showCursor, windowed);
        const QCursor *cursor = QGuiApplication::overrideCursor();
        QCOMPARE(cursor && cursor->shape() == Qt::BlankCursor, hidden);
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }

    void aScreenThatDoesNotExistStopsStartUp()
    {
        test::Fakes fakes;
        MyApp root(fakes.services(), fakes.dir.path());
        QQmlApplicationEngine engine;
        QQuickWindow *window = startup::loadWindow(engine);
        QVERIFY(window);
        QString error;
        QVERIFY(!startup::enterFullScreen(*window, 7, false, error));
        QVERIFY2(error.contains(QStringLiteral("--screen 7")), qPrintable(error));
        QVERIFY(!window->isVisible());
    }

    void everyMoveLeavesOneScreenAndClosesDialogs()
    {
        test::Fakes fakes;
        MyApp root(fakes.services(), fakes.dir.path());
        QTemporaryDir screens;
        QFile file(screens.filePath(QStringLiteral("Named.qml")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("import QtQuick\nItem { property string label }\n");
        file.close();
        root.navigator()->addScreen(QStringLiteral("Named"), QUrl::fromLocalFile(file.fileName()));

        QQmlApplicationEngine engine;
        QQuickWindow *window = startup::loadWindow(engine);
        QString error;
        QVERIFY(startup::enterFullScreen(*window, -1, true, error));
        root.start();
        QQuickItem *stack = stackOf(window);

        // A dialog opens itself once made.
        root.navigator()->addDialog(QStringLiteral("Plain"), QUrl(QStringLiteral("qrc:/qt/qml/Lakvora/app/LakvoraDialog.qml")));
        root.navigator()->openDialog(QStringLiteral("Plain"));
        const auto openDialog = [&]() -> QObject * {
            for (QObject *child : window->contentItem()->findChildren<QObject *>())
                if (child->property("opened").toBool())
                    return child;
            return nullptr;
        };
        QTRY_VERIFY(openDialog());
        const QPointer<QObject> dialog = openDialog();

        const struct {
            const char *screen;
            QString label;
        } moves[] = {
            {"Named", QStringLiteral("one")}, {"Splash", {}}, {"Named", QStringLiteral("two")}, {"Named", QStringLiteral("three")}};
        for (const auto &move : moves) {
            root.navigator()->go(QString::fromLatin1(move.screen),
                                 move.label.isEmpty() ? QVariantMap{} : QVariantMap{{QStringLiteral("label"), move.label}});
            QCOMPARE(depth(stack), 1);
            QCOMPARE(root.navigator()->screen(), QString::fromLatin1(move.screen));
            if (!move.label.isEmpty())
                QCOMPARE(currentScreen(stack)->property("label").toString(), move.label);
        }
        // A move closes it, and closed it goes.
        QTRY_VERIFY(!dialog);

        // The other screens' files load ahead, the games' rehearsed; a move then makes the screen from the
        // loaded file.
        QSignalSpy preparing(root.navigator(), &Navigator::preparing);
        root.navigator()->prepareScreens();
        QCOMPARE(preparing.size(), 7);
        QStringList rehearsed;
        for (const QList<QVariant> &signal : preparing) {
            QVERIFY(signal.at(0).toUrl() != QUrl::fromLocalFile(file.fileName()));
            if (signal.at(1).toBool())
                rehearsed.append(QFileInfo(signal.at(0).toUrl().path()).baseName());
        }
        rehearsed.sort();
        QCOMPARE(rehearsed, (QStringList{QStringLiteral("GoldenGame"), QStringLiteral("MainPage"), QStringLiteral("RoulletGame"),
                                         QStringLiteral("SoratGame")}));
        root.navigator()->go(QStringLiteral("Splash"));
        QCOMPARE(depth(stack), 1);
        QCOMPARE(root.navigator()->screen(), QStringLiteral("Splash"));
        root.navigator()->go(QStringLiteral("Named"), {{QStringLiteral("label"), QStringLiteral("four")}});
        QCOMPARE(currentScreen(stack)->property("label").toString(), QStringLiteral("four"));

        // A name without a screen moves nowhere.
        QQuickItem *before = currentScreen(stack);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No screen named")));
        root.navigator()->go(QStringLiteral("Nowhere"));
        QCOMPARE(currentScreen(stack), before);
        QCOMPARE(root.navigator()->screen(), QStringLiteral("Named"));
    }

    // The window loads no control; the controls of the screens and dialogs take the Material style with an
    // amber primary from the program's own qtquickcontrols2.conf.
    void theControlsAreMaterialInAmber()
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls.Material\nItem { property color primary: Material.primary }", QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        QCOMPARE(QQuickStyle::name(), QStringLiteral("Material"));
        QCOMPARE(item->property("primary").value<QColor>(), QColor(0xff, 0xc1, 0x07));
    }

    // Every still picture reaches the screens through the picture provider (an animated one stays a file).
    // The splash's picture is decoded on a worker while the window is made: the splash has it at once, as
    // it would from its file. Asked for again, at a size, or never prepared, a picture is read anew.
    void aPreparedPictureIsShownAsItsFileWouldBe()
    {
        test::Fakes fakes;
        const QString path = SplashState::picture();
        QImage file(64, 36, QImage::Format_RGB32);
        file.fill(QColor(20, 40, 120));
        QVERIFY(QDir(fakes.dir.path()).mkpath(QFileInfo(path).path()));
        QVERIFY(file.save(fakes.dir.filePath(path)));

        MyApp root(fakes.services(), fakes.dir.path());
        QCOMPARE(root.asset(path), QUrl(QStringLiteral("image://prepared/") + path));
        QCOMPARE(root.asset(QStringLiteral("assets/roullet/a title.gif")),
                 QUrl::fromLocalFile(fakes.dir.filePath(QStringLiteral("assets/roullet/a title.gif"))));
        // Decoded ahead at the window's size, which the splash asks for.
        const QSize size = startup::windowPixels(-1, true);
        root.preparePicture(path, size);
        root.preparePicture(path, size);

        QQmlApplicationEngine engine;
        QQuickWindow *window = startup::loadWindow(engine);
        QString error;
        QVERIFY(startup::enterFullScreen(*window, -1, true, error));
        root.start();
        QQuickItem *background = nullptr;
        for (QQuickItem *item : currentScreen(stackOf(window))->findChildren<QQuickItem *>()) {
            if (item->property("source").toUrl().scheme() == QStringLiteral("image"))
                background = item;
        }
        QVERIFY(background);
        // Ready as the screen is made, not a frame later.
        QCOMPARE(background->property("status").toInt(), 1);
        QCOMPARE(background->property("sourceSize").toSize(), size);
        // Covering the window, its proportions kept.
        QCOMPARE(QSizeF(background->implicitWidth(), background->implicitHeight()).toSize(),
                 file.size().scaled(size, Qt::KeepAspectRatioByExpanding));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QImage shown = window->grabWindow();
        QCOMPARE(shown.pixelColor(2, shown.height() - 3), file.pixelColor(0, 0));

        // The worker's picture went to the screen; what is asked for later comes from the file.
        PreparedPictures pictures(fakes.dir.path());
        pictures.prepare(path);
        QCOMPARE(pictures.take(path, {}), file);
        QCOMPARE(pictures.take(path, {}), file);
        pictures.prepare(QStringLiteral("assets/none.png"));
        QVERIFY(pictures.take(QStringLiteral("assets/none.png"), {}).isNull());
        PreparedPictures sized(fakes.dir.path());
        sized.prepare(path);
        QCOMPARE(sized.take(path, QSize(32, 18)).size(), QSize(32, 18));
        QCOMPARE(sized.take(path, QSize(40, 10)).size(), file.size().scaled(40, 10, Qt::KeepAspectRatioByExpanding));
    }

    // A picture is decoded once per machine: its decoded copy in the cache folder is shown from then on,
    // until its file changes. A copy that is not whole, or not of that file as it is now, is decoded
    // anew; a picture drawn on is changed on a copy of its own, never in the cache.
    void aDecodedPictureIsKeptUntilItsFileChanges()
    {
        QTemporaryDir root, cache;
        const QString path = QStringLiteral("assets/plates/chip.png");
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("assets/plates")));
        QImage chip(40, 30, QImage::Format_ARGB32);
        chip.fill(QColor(200, 100, 50, 128));
        QVERIFY(chip.save(root.filePath(path)));
        const auto same = [](const QImage &a, const QImage &b) {
            return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        const auto copies = [&] { return QDir(cache.path()).entryList({QStringLiteral("*.picture")}, QDir::Files); };
        const auto written = [&](int count) {
            QThreadPool::globalInstance()->waitForDone();
            return copies().size() == count;
        };

        QImage first = PreparedPictures(root.path(), cache.path()).take(path, {});
        // As the renderer draws it: premultiplied, and the same picture.
        QCOMPARE(first.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(same(first, chip));
        QVERIFY(written(1));

        // Shown from the copy: a copy whose pixels say otherwise wins over the file.
        const QString copy = cache.filePath(copies().constFirst());
        QFile changed(copy);
        QVERIFY(changed.open(QIODevice::ReadWrite));
        // The pixels end the file.
        const qint64 pixels = qint64(chip.width()) * chip.height() * 4;
        QVERIFY(changed.seek(changed.size() - pixels));
        changed.write(QByteArray(pixels, char(0xff)));
        changed.close();
        QImage fromCopy = PreparedPictures(root.path(), cache.path()).take(path, {});
        QCOMPARE(fromCopy.pixelColor(5, 5), QColor(255, 255, 255, 255));
        // Drawn on, it changes alone.
        fromCopy.setPixelColor(5, 5, Qt::black);
        QCOMPARE(PreparedPictures(root.path(), cache.path()).take(path, {}).pixelColor(5, 5), QColor(255, 255, 255, 255));

        // A changed file is decoded again and its copy renewed.
        QImage bigger(44, 30, QImage::Format_RGB32);
        bigger.fill(QColor(10, 200, 30));
        QVERIFY(bigger.save(root.filePath(path)));
        QVERIFY(same(PreparedPictures(root.path(), cache.path()).take(path, {}), bigger));
        QVERIFY(written(1));
        QVERIFY(same(PreparedPictures(root.path(), cache.path()).take(path, {}), bigger));

        // A copy cut short, or not a copy at all, is decoded anew.
        for (const QByteArray &damage : {QByteArray("LKVPIC01"), QByteArray(64, 'x'), QByteArray()}) {
            QFile broken(copy);
            QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
            broken.write(damage);
            broken.close();
            QVERIFY(same(PreparedPictures(root.path(), cache.path()).take(path, {}), bigger));
            QVERIFY(written(1));
        }
    }

    // While the splash waits, every picture of the pack without a current copy is decoded and kept; a
    // second run finds them all and writes nothing.
    void thePackIsDecodedAheadOnce()
    {
        QTemporaryDir root, cache;
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            const QString path = QStringLiteral("assets/game%1/picture %1.png").arg(i);
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(path).path()));
            QImage picture(20 + i, 10, QImage::Format_RGB32);
            picture.fill(QColor(30 * i, 60, 90));
            QVERIFY(picture.save(root.filePath(path)));
            paths.append(path);
        }
        QFile notAPicture(root.filePath(QStringLiteral("assets/game0/title.gif")));
        QVERIFY(notAPicture.open(QIODevice::WriteOnly));
        notAPicture.write("GIF89a");
        notAPicture.close();

        PreparedPictures pictures(root.path(), cache.path());
        pictures.keepAll().waitForFinished();
        const QStringList kept = QDir(cache.path()).entryList({QStringLiteral("*.picture")}, QDir::Files);
        QCOMPARE(kept.size(), 3);
        QHash<QString, QDateTime> times;
        for (const QString &copy : kept)
            times.insert(copy, QFileInfo(cache.filePath(copy)).lastModified());
        PreparedPictures(root.path(), cache.path()).keepAll().waitForFinished();
        for (const QString &copy : kept)
            QCOMPARE(QFileInfo(cache.filePath(copy)).lastModified(), times.value(copy));
        for (const QString &path : paths)
            QCOMPARE(pictures.take(path, {}).size(), QImage(root.filePath(path)).size());
    }

    // OpenGL is asked once per machine and drivers: a start with the same fingerprint reads the answer; a
    // changed driver, or a file that is not ours to trust, asks again and keeps the new answer.
    void theRendererDecisionIsRememberedPerDriver()
    {
        QTemporaryDir dir;
        const QString cache = dir.filePath(QStringLiteral("cache/opengl"));
        int probes = 0;
        bool software = true;
        const auto probe = [&] {
            ++probes;
            return software;
        };
        QVERIFY(startup::openGlIsSoftware(cache, QStringLiteral("Xvfb; DRI3=0"), probe));
        QVERIFY(startup::openGlIsSoftware(cache, QStringLiteral("Xvfb; DRI3=0"), probe));
        QCOMPARE(probes, 1);

        software = false;
        QVERIFY(!startup::openGlIsSoftware(cache, QStringLiteral("Xorg; DRI3=1; renderD128 amdgpu"), probe));
        QVERIFY(!startup::openGlIsSoftware(cache, QStringLiteral("Xorg; DRI3=1; renderD128 amdgpu"), probe));
        QCOMPARE(probes, 2);

        for (const QByteArray &content : {QByteArray(), QByteArray("software\n"), QByteArray("\xff\xfe garbage")}) {
            QFile file(cache);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
            file.close();
            QVERIFY(!startup::openGlIsSoftware(cache, QStringLiteral("Xorg; DRI3=1; renderD128 amdgpu"), probe));
        }
        QCOMPARE(probes, 5);
    }

    void storeIsInitialisedOnce()
    {
        QTemporaryDir dir;
        store::StoreSettings settings;
        settings.kind = store::StoreSettings::Kind::Local;
        settings.localPath = dir.filePath(QStringLiteral("s.sqlite3"));
        store::initialise(settings);
        QVERIFY(store::isInitialised());
        try {
            store::initialise(settings);
            QFAIL("a second initialise was accepted");
        } catch (const store::StoreError &error) {
            QCOMPARE(error.message(), QStringLiteral("Firestore instance was already initialized"));
        }
        store::shutdown();
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    ShellTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_shell.moc"
