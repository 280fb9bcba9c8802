#include "login_page.h"

#include "app/my_app.h"
#include "auth/password.h"
#include "platform/system/tasks.h"
#include "auth/string.h"
#include "engine/player_document.h"

#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

namespace lakvora {

namespace {

std::optional<QString> textField(const store::DocumentSnapshot &doc, const QString &name)
{
    const std::optional<store::Value> value = doc.field(name);
    return value ? value->toText() : std::nullopt;
}

void storeOrFail(prefs::Preferences &preferences, const QString &key, const QString &value)
{
    if (!preferences.write(key, value))
        throw store::StoreError(store::StoreError::Code::Unavailable,
                                QStringLiteral("Cannot write \"%1\" to the preferences store").arg(key));
}

} // namespace

LoginPageState::LoginPageState(QObject *parent) : QObject(parent) {}

void LoginPageState::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginPageState::login(const QString &userName, const QString &password)
{
    if (m_busy)
        return;
    sys::detach(signIn(userName, password), QStringLiteral("signing in"));
}

QCoro::Task<void> LoginPageState::signIn(QString typedName, QString typedPassword)
{
    QPointer<LoginPageState> self(this);
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    services.console->line(QStringLiteral("object"));
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString userName = typedName.trimmed();
    const QString password = typedPassword.trimmed();
    if (userName.isEmpty() || password.isEmpty())
        co_return;

    setBusy(true);
    // Whatever ends the attempt, the login area answers again.
    const auto idle = qScopeGuard([self] {
        if (self)
            self->setBusy(false);
    });
    // After the exit area was tapped (or the screen left) an answer still on its way changes nothing.
    const auto abandoned = [&] { return !self || m_exiting; };
    try {
        // A name that is not a single document id never reaches the store: the path check refuses it.
        const store::DocumentRef player = playerCollection().doc(userName);
        // The token is written only if the document is still the copy that found the session free; a device
        // that lost that race reads again and finds the winner's token.
        for (int attempt = 1;; ++attempt) {
            const bool exists = co_await services.store->exists(player);
            if (abandoned() || !exists)
                break;
            const store::DocumentSnapshot doc = co_await services.store->get(player);
            if (abandoned())
                break;
            const std::optional<QString> storedPassword = textField(doc, player::field::password);
            const std::optional<store::Value> status = doc.field(player::field::status);
            bool admitted = textField(doc, player::field::username) == userName && storedPassword;
            if (admitted) {
                const bool matches = co_await passwordMatches(*storedPassword, password);
                if (abandoned())
                    break;
                admitted = matches && status && status->toBool() == std::optional<bool>(true);
            }
            if (!admitted)
                break;
            // A document without a token has nobody signed in, as one with "" has: a fresh sign-in writes its
            // own, so that the single-login rule holds from then on.
            const std::optional<store::Value> stored = doc.field(player::field::loginSession);
            const std::optional<QString> session = stored ? stored->toText() : std::optional<QString>(QString());
            if (session && session->isEmpty()) {
                storeOrFail(*services.preferences, prefs::usernameKey, userName);
                storeOrFail(*services.preferences, prefs::loginSessionKey, token);
                store::WriteBatch signIn;
                signIn.update(player, {{player::field::loginSession, token}, {player::field::platform, QStringLiteral("desktop")}},
                              doc.revision());
                try {
                    co_await services.store->commit(std::move(signIn));
                } catch (const store::StoreError &error) {
                    // Other writes (a game's publication, an operator's edit) also move the revision: only a
                    // document that keeps changing under every attempt ends in an error.
                    if (error.conflict() && attempt < maxWriteAttempts)
                        continue;
                    throw;
                }
                if (abandoned())
                    break;
                app->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
            } else {
                // Someone is signed in: only this device's own token lets the player back in.
                const std::optional<QString> held = services.preferences->read(prefs::loginSessionKey);
                if (session && held == session)
                    app->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
            }
            break;
        }
    } catch (const store::StoreError &error) {
        services.console->line(error.message());
    }
}

void LoginPageState::exitApp()
{
    m_exiting = true;
    MyApp::instance()->services().exit->exit(0);
}

} // namespace lakvora
