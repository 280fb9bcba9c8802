/*
 * Logs a player out or leaves the current screen, depending on whether a game is set. logout()
 * starts signOut() as a detached coroutine, which stops the round timer, frees the session in the
 * store, clears the local preferences and then opens LoginPage. exit() leaves the session alone:
 * it goes back to GameSelect, or ends the program with code 0.
 */
#include "exit_dialog.h"

#include "app/my_app.h"
#include "auth/session.h"
#include "engine/player_document.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace lakvora {

ExitConfirmation::ExitConfirmation(QObject *parent) : QObject(parent) {}

QString ExitConfirmation::userName() const
{
    // m_game is a QPointer, so once the game is destroyed this falls back to the name that was
    // set.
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
    sys::detach(signOut(), QStringLiteral("logging out"));
}

QCoro::Task<void> ExitConfirmation::signOut()
{
    QPointer<ExitConfirmation> self(this);
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    if (m_game)
        m_game->cancelRoundTimer();
    try {
        co_await releaseSession(services, userName(), services.preferences->read(prefs::loginSessionKey));
    } catch (const store::StoreError &error) {
        // The preferences stay untouched on failure, so the device keeps the token that lets the
        // same player sign in again.
        services.console->line(error.message());
        co_return;
    }
    qCInfo(lcSession).noquote() << QStringLiteral("\"%1\" logged out").arg(sys::forLog(userName()));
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
