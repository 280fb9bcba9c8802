#include "game_select.h"

#include "app/my_app.h"
#include "auth/string.h"
#include "platform/system/log_text.h"

#include <QPointer>

namespace lakvora {

namespace {

struct GameArea {
    const char *name; // as listed in "gameNames"
    const char *screen;
    const char *line; // the console line
    bool lineFirst;
};

const GameArea gameAreas[] = {
    {"Sorat", "SoratGame", "Sorat", false},
    {"Green Mavelo", "MainPage", "green", false},
    {"Golden Tovrin", "GoldenGame", "golden", false},
    {"Roulette", "RoulletGame", "ro", true},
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
    getGameList();
}

QCoro::Task<void> GameSelectState::getGameList()
{
    QPointer<GameSelectState> self(this);
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    m_gameNames.clear();
    try {
        const store::DocumentRef player = playerCollection().doc(m_userName);
        const store::DocumentSnapshot doc = co_await services.store->get(player);
        const std::optional<store::Value> names = doc.field(QStringLiteral("gameNames"));
        const store::Array *list = names ? names->array() : nullptr;
        QStringList games;
        if (list) {
            for (const store::Value &name : *list) {
                const std::optional<QString> text = name.toText();
                if (!text) {
                    list = nullptr;
                    break;
                }
                games.append(*text);
            }
        }
        if (!list)
            throw store::StoreError(store::StoreError::Code::InvalidArgument,
                                    QStringLiteral("Field \"gameNames\" of %1 is not a list of texts").arg(sys::forLog(player.path())));
        if (!self)
            co_return;
        m_gameNames = games;
        emit changed();
    } catch (const store::StoreError &error) {
        // A screen that is gone may have been replaced by a running game: its late failure does nothing.
        if (!self)
            co_return;
        services.console->line(error.message());
        app->navigator()->go(QStringLiteral("LoginPage"));
    }
}

void GameSelectState::openGame(int place)
{
    if (place < 1 || place > int(std::size(gameAreas)))
        return;
    const GameArea &area = gameAreas[place - 1];
    if (!m_gameNames.contains(QLatin1String(area.name)))
        return;
    MyApp *app = MyApp::instance();
    sys::Console &console = *app->services().console;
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
