/*
 * Reads the player's game names from the store and opens a game's screen only when that list
 * contains it. start() launches getGameList() detached, and openGame() refuses every place until
 * the read has filled the list. A failed read prints its message and leads to LoginPage. The user
 * name must be set before start(), since it picks the document to read.
 */
#include "game_select.h"

#include "app/my_app.h"
#include "engine/player_document.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"

#include <QLoggingCategory>
#include <QPointer>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace lakvora {

namespace {

struct GameArea {
    const engine::GameRules &game;
    const char *screen;
    const char *line; // the console line
    bool lineFirst;
};

// The order is that of the places: place 1 is the first entry, and place 5 lies past the four
// entries, so openGame() ignores it.
const GameArea gameAreas[] = {
    {engine::soratRules, "SoratGame", "Sorat", false},
    {engine::greenRules, "MainPage", "green", false},
    {engine::goldenRules, "GoldenGame", "golden", false},
    {engine::rouletteRules, "RoulletGame", "ro", true},
};

} // namespace

GameSelectState::GameSelectState(QObject *parent) : QObject(parent) {}

void GameSelectState::setUserName(const QString &userName)
{
    if (userName == m_userName)
        return;
    m_userName = userName;
    emit changed();
}

void GameSelectState::start()
{
    sys::detach(getGameList(), QStringLiteral("reading the game list"));
}

QCoro::Task<void> GameSelectState::getGameList()
{
    QPointer<GameSelectState> self(this);
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    m_gameNames.clear();
    std::optional<QString> failure;
    try {
        const store::DocumentRef player = playerCollection().doc(m_userName);
        const store::DocumentSnapshot doc = co_await services.store->get(player);
        const QStringList games = player::textList(doc, player::field::gameNames);
        // The screen may have been destroyed during the read, and then its members must not be
        // touched.
        if (!self)
            co_return;
        m_gameNames = games;
        emit changed();
    } catch (const store::StoreError &error) {
        // Kept until after the try block, so that store and field errors share one way out.
        failure = error.message();
    } catch (const player::FieldError &error) {
        failure = error.message();
    }
    // A screen that is gone may have been replaced by a running game: its late failure does nothing.
    if (failure && self) {
        services.console->line(*failure);
        app->navigator()->go(QStringLiteral("LoginPage"));
    }
}

void GameSelectState::openGame(int place)
{
    if (place < 1 || place > int(std::size(gameAreas)))
        return;
    const GameArea &area = gameAreas[place - 1];
    if (!m_gameNames.contains(area.game.listedName)) {
        qCInfo(lcSession).noquote()
            << QStringLiteral("\"%1\" is not in the game list of \"%2\"").arg(area.game.listedName, sys::forLog(m_userName));
        return;
    }
    MyApp *app = MyApp::instance();
    sys::Console &console = *app->services().console;
    // Only "ro" prints its line before the change of screen; the other entries print theirs after
    // it.
    if (area.lineFirst)
        console.line(QLatin1String(area.line));
    app->navigator()->go(QLatin1String(area.screen));
    if (!area.lineFirst)
        console.line(QLatin1String(area.line));
}

void GameSelectState::openExitDialog()
{
    MyApp::instance()->navigator()->openDialog(QStringLiteral("ExitDialog"), {{QStringLiteral("userName"), m_userName}});
}

} // namespace lakvora
