#include "exit_dialog.h"

#include "app/my_app.h"
#include "auth/string.h"

namespace lakvora {

ExitConfirmation::ExitConfirmation(QObject *parent) : QObject(parent) {}

QString ExitConfirmation::userName() const
{
    return m_game ? m_game->userName() : m_userName;
}

void ExitConfirmation::setUserName(const QString &userName)
{
    if (userName == m_userName)
        return;
    m_userName = userName;
    emit changed();
}

void ExitConfirmation::setGame(engine::GameState *game)
{
    if (game == m_game)
        return;
    m_game = game;
    emit changed();
}

void ExitConfirmation::setDialogOpen(bool open)
{
    if (open == m_dialogOpen)
        return;
    m_dialogOpen = open;
    emit changed();
}

void ExitConfirmation::logout()
{
    signOut();
}

QCoro::Task<void> ExitConfirmation::signOut()
{
    QPointer<ExitConfirmation> self(this);
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    if (m_game)
        m_game->cancelRoundTimer();
    try {
        store::Fields free{{QStringLiteral("loginSession"), QStringLiteral("")}};
        co_await services.store->update(playerCollection().doc(userName()), std::move(free));
    } catch (const store::StoreError &error) {
        services.console->line(error.message());
        co_return;
    }
    services.preferences->clear();
    // A dialog closed meanwhile leaves the screen beneath as it is.
    if (self && m_dialogOpen)
        app->navigator()->go(QStringLiteral("LoginPage"));
}

void ExitConfirmation::exit()
{
    MyApp *app = MyApp::instance();
    if (!m_game) {
        app->services().exit->exit(0);
        return;
    }
    m_game->cancelRoundTimer();
    app->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), m_game->userName()}});
}

} // namespace lakvora
