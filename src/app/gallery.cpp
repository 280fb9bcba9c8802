#include "gallery.h"

#include "app/my_app.h"
#include "app/startup.h"
#include "engine/player_document.h"
#include "platform/animation/animation_view.h"
#include "platform/store/local/local_backend.h"
#include "platform/system/tasks.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

using namespace std::chrono_literals;

namespace lakvora::gallery {

namespace {

const QString playerName = QStringLiteral("demo");

// The game screens with their history fields, as a player document holds them after some rounds.
struct GameShot {
    const char *file;
    const char *screen;
};
// `file` is the stem of two pictures, so `green` gives green-start.png and green-round.png;
// `screen` must be a name in the navigator's table.
constexpr GameShot gameShots[] = {
    {"green", "MainPage"},
    {"golden", "GoldenGame"},
    {"roulette", "RoulletGame"},
    {"sorat", "SoratGame"},
};

// The mid-round pictures' histories; each ends with the result that the player document shows from the start.
store::Fields historyFields()
{
    store::Fields fields;
    player::setResults(fields, engine::greenRules, {3, 7, 0, 9, 1, 4, 4, 8, 2, 6});
    player::setResults(fields, engine::rouletteRules, {32, 5, 0, 21, 17});
    player::setResults(fields, engine::soratRules, {8, 4, 5, 9, 4, 6, 7, 7, 12, 9});
    return fields;
}

// Until the first read the histories are absent.
store::Fields playerFields()
{
    // The histories go in first and only the history fields come out again, so anything else
    // setResults() wrote stays in the document. insert_or_assign() lets the fixture's values win
    // over those newPlayer() gave.
    store::Fields fields = player::newPlayer(playerName, QString(), engine::listedGameNames(), true, 10, [](int) { return 0; });
    for (const auto &[name, value] : historyFields())
        fields.insert_or_assign(name, value);
    for (const engine::GameRules *game : engine::allGames)
        fields.erase(game->historyField);
    return fields;
}

// Turns a store error or a wait of more than ten seconds into a message and false, on which run()
// gives up with status 1. The task's own result is dropped.
template<typename T>
bool finish(QCoro::Task<T> task)
{
    try {
        sys::runToEnd(std::move(task), 10s);
        return true;
    } catch (const store::StoreError &error) {
        QTextStream(stderr) << "lakvora: gallery store: " << error.message() << '\n';
    } catch (const sys::TaskTimedOut &error) {
        QTextStream(stderr) << "lakvora: gallery store: " << error.what() << '\n';
    }
    return false;
}

// Depth first, each item before its children. Hidden items are listed too; settle() skips them.
void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    out.append(item);
    for (QQuickItem *child : item->childItems())
        collect(child, out);
}

// A turn of the event loop as exec() would run it: screens that were replaced are deleted then, and with
// them their timers.
void turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents() by itself leaves deleteLater() requests waiting, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Pictures decoded, animations loaded (or given up on), dialogs done moving and a few frames through.
void settle(QQuickWindow &window)
{
    QElapsedTimer timer;
    timer.start();
    // A limit in real time, not virtual: after about five seconds the picture is taken even if
    // something is still busy.
    while (timer.elapsed() < 5000) {
        turn();
        bool busy = false;
        for (const QObject *popup : window.findChildren<QObject *>()) {
            // The two properties differ while a popup is moving in or out: it is visible by then,
            // but opened only between the transitions.
            if (popup->inherits("QQuickPopup") && popup->property("visible").toBool() != popup->property("opened").toBool())
                busy = true;
        }
        QList<QQuickItem *> items;
        collect(window.contentItem(), items);
        for (QQuickItem *item : items) {
            // An item under a hidden parent is not visible either, so a picture loading there
            // holds nothing up.
            if (!item->isVisible())
                continue;
            if (item->inherits("QQuickImageBase") && item->property("status").toInt() == 2 /* Loading */)
                busy = true;
            const auto *view = qobject_cast<animation::AnimationView *>(item);
            // An animation is waited for only during the first two seconds; one that never becomes
            // ready would otherwise cost every picture the full five.
            if (view && !view->source().isEmpty() && !view->ready() && timer.elapsed() < 2000)
                busy = true;
        }
        if (!busy)
            break;
    }
    for (int i = 0; i < 10; ++i)
        turn();
}

} // namespace

int run(const QString &dir, QSize size, const QString &assetRoot)
{
    QTextStream err(stderr);
    if (!QDir().mkpath(dir)) {
        err << "lakvora: --gallery: cannot make the folder '" << dir << "'\n";
        return 1;
    }
    // Removes its folder when run() returns. It is declared before the store, so the store is
    // destroyed first and its file is no longer in use.
    QTemporaryDir scratch;
    std::unique_ptr<store::DocumentStore> store;
    try {
        store = std::make_unique<store::DocumentStore>(store::LocalBackend::open(scratch.filePath(QStringLiteral("store.sqlite3"))));
    } catch (const store::StoreError &error) {
        err << "lakvora: gallery store: " << error.message() << '\n';
        return 1;
    }
    // An evening draw time for the Sorat picture; virtual time, so nothing ticks unless the gallery says so.
    time::ManualScheduler scheduler(QDateTime(QDate(2026, 12, 17), QTime(19, 41, 30)));
    prefs::MemoryPreferences preferences;
    preferences.write(prefs::usernameKey, playerName);
    audio::FakeCuePlayers cues;
    sys::RecordingConsole console;
    sys::RecordingExit exit;
    // The root gets plain pointers to the objects above, so they must be declared before it to
    // outlive it. One scheduler fills two of the places.
    MyApp root({store.get(), &scheduler, &scheduler, &preferences, &cues, &console, &exit}, assetRoot);
    animation::AnimationView::setStill(true);
    const store::DocumentRef document = player::document(playerName);
    // Stored before the window exists, so that no screen can look for the player too early.
    if (!finish(store->set(document, playerFields())))
        return 1;

    // Declared after the root and so destroyed before it: the screens' QML uses the root and its
    // game objects to the end.
    QQmlApplicationEngine engine;
    QQuickWindow *window = startup::loadWindow(engine);
    if (!window) {
        err << "lakvora: the window could not be created\n";
        return 1;
    }
    window->setGeometry(QRect(QPoint(0, 0), size));
    window->show();

    const QDir out(dir);
    // A picture that cannot be taken or written is counted and the rest are still made; one
    // failure is enough for exit status 1.
    int failures = 0;
    const auto shoot = [&](const QString &name) {
        settle(*window);
        const QString path = out.filePath(name + QStringLiteral(".png"));
        const QImage picture = window->grabWindow();
        if (picture.isNull() || !picture.save(path)) {
            err << "lakvora: gallery: cannot write " << path << '\n';
            ++failures;
            return;
        }
        QTextStream(stdout) << path << '\n';
    };

    Navigator &navigator = *root.navigator();
    navigator.go(QStringLiteral("Splash"));
    shoot(QStringLiteral("splash"));
    navigator.go(QStringLiteral("LoginPage"));
    shoot(QStringLiteral("login"));
    navigator.go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), playerName}});
    shoot(QStringLiteral("game-select"));
    navigator.openDialog(QStringLiteral("ExitDialog"), {{QStringLiteral("userName"), playerName}});
    shoot(QStringLiteral("exit-dialog"));

    bool withHistory = false;
    for (const GameShot &shot : gameShots) {
        const QString name = QLatin1String(shot.file);
        // From the second game on, the histories that the last round wrote are taken out again
        // before the start picture. The first game finds the document as it was stored above.
        if (withHistory && !finish(store->set(document, playerFields())))
            return 1;
        navigator.go(QLatin1String(shot.screen));
        shoot(name + QStringLiteral("-start"));
        // Written after the start picture and before the clock moves, so the histories can appear
        // only in the round picture.
        if (!finish(store->update(document, historyFields())))
            return 1;
        withHistory = true;
        // Read back at 3, the wheel turned at 0, the history read at 54.
        for (int second = 0; second < 12; ++second) {
            scheduler.advance(1s);
            for (int i = 0; i < 20; ++i)
                turn();
        }
        shoot(name + QStringLiteral("-round"));
    }
    // Layer pictures are drawn on worker threads; none may outlive the application object.
    QThreadPool::globalInstance()->waitForDone();
    return failures == 0 ? 0 : 1;
}

} // namespace lakvora::gallery
