#include "exit_dialog.h"

#include "app/my_app.h"
#include "auth/string.h"
#include "engine/player_document.h"
#include "platform/system/tasks.h"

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
        co_await freeSession(services);
    } catch (const store::StoreError &error) {
        services.console->line(error.message());
        co_return;
    }
    services.preferences->clear();
    // A dialog closed meanwhile leaves the screen beneath as it is.
    if (self && m_dialogOpen)
        app->navigator()->go(QStringLiteral("LoginPage"));
}

QCoro::Task<void> ExitConfirmation::freeSession(Services services)
{
    const store::DocumentRef player = playerCollection().doc(userName());
    const std::optional<QString> mine = services.preferences->read(prefs::loginSessionKey);
    // The token is cleared only while it is still this device's: a session that another device took since
    // (after an operator freed ours) is not ours to end. A lost race reads again.
    for (int attempt = 1;; ++attempt) {
        const std::optional<store::DocumentSnapshot> doc = co_await services.store->find(player);
        if (!doc)
            co_return;
        const std::optional<store::Value> stored = doc->field(player::field::loginSession);
        const std::optional<QString> held = stored ? stored->toText() : std::nullopt;
        if (held && (held->isEmpty() || held != mine))
            co_return;
        store::WriteBatch free;
        free.update(player, {{player::field::loginSession, QStringLiteral("")}}, doc->revision());
        try {
            co_await services.store->commit(std::move(free));
            co_return;
        } catch (const store::StoreError &error) {
            if (!error.conflict() || attempt >= maxWriteAttempts)
                throw;
        }
    }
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
