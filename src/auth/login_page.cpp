#include "login_page.h"

#include "app/my_app.h"
#include "auth/password.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"
#include "auth/session.h"
#include "engine/player_document.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>
#include <QUuid>

Q_LOGGING_CATEGORY(lcSession, "lakvora.session")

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
    // The player is told nothing of a refusal; the operator reads why in the journal, never the password.
    std::optional<QString> refusal;
    try {
        // A name that is not a single document id never reaches the store: the path check refuses it.
        const store::DocumentRef player = playerCollection().doc(userName);
        // The token is written only if the document is still the copy that found the session free; a device
        // that lost that race reads again and finds the winner's token.
        for (int attempt = 1;; ++attempt) {
            const bool exists = co_await services.store->exists(player);
            if (abandoned())
                break;
            if (!exists) {
                refusal = QStringLiteral("no such player");
                break;
            }
            const store::DocumentSnapshot doc = co_await services.store->get(player);
            if (abandoned())
                break;
            const std::optional<QString> storedPassword = textField(doc, player::field::password);
            const std::optional<store::Value> status = doc.field(player::field::status);
            if (textField(doc, player::field::username) != userName) {
                refusal = QStringLiteral("the document's \"username\" is not the name typed");
                break;
            }
            if (!storedPassword) {
                refusal = QStringLiteral("the document's \"password\" is not a text");
                break;
            }
            const bool matches = co_await passwordMatches(*storedPassword, password);
            if (abandoned())
                break;
            if (!matches) {
                refusal = QStringLiteral("wrong password");
                break;
            }
            const std::optional<bool> switchedOn = status ? status->toBool() : std::nullopt;
            if (switchedOn != std::optional<bool>(true)) {
                refusal = switchedOn ? QStringLiteral("switched off (\"status\" is false)")
                                     : QStringLiteral("the document's \"status\" is not a boolean");
                break;
            }
            // A document without a token has nobody signed in, as one with "" has: a fresh sign-in writes its
            // own, so that the single-login rule holds from then on.
            const std::optional<store::Value> stored = doc.field(player::field::loginSession);
            const std::optional<QString> session = stored ? stored->toText() : std::optional<QString>(QString());
            if (session && session->isEmpty()) {
                // A session of another player that this device still holds (she was sent back to the login
                // screen) is freed once this sign-in landed: forgotten, it would keep her out of every device.
                const std::optional<QString> heldName = services.preferences->read(prefs::usernameKey);
                const std::optional<QString> heldToken = services.preferences->read(prefs::loginSessionKey);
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
                qCInfo(lcSession).noquote() << QStringLiteral("\"%1\" signed in").arg(sys::forLog(userName));
                if (heldName && *heldName != userName && heldToken && !heldToken->isEmpty()) {
                    try {
                        co_await releaseSession(services, *heldName, heldToken);
                        qCInfo(lcSession).noquote()
                            << QStringLiteral("the session of \"%1\" on this device was freed").arg(sys::forLog(*heldName));
                    } catch (const store::StoreError &error) {
                        qCWarning(lcSession).noquote() << QStringLiteral("the session of \"%1\" on this device was not freed: %2")
                                                              .arg(sys::forLog(*heldName), sys::forLog(error.message()));
                    }
                }
                if (abandoned())
                    break;
                app->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
            } else {
                // Someone is signed in: only this device's own token lets the player back in.
                const std::optional<QString> held = services.preferences->read(prefs::loginSessionKey);
                if (session && held == session) {
                    qCInfo(lcSession).noquote() << QStringLiteral("\"%1\" signed in again on this device").arg(sys::forLog(userName));
                    app->navigator()->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
                } else {
                    refusal = session ? QStringLiteral("signed in on another device")
                                      : QStringLiteral("the document's \"loginSession\" is not a text");
                }
            }
            break;
        }
    } catch (const store::StoreError &error) {
        services.console->line(error.message());
        refusal = QStringLiteral("store error: ") + sys::forLog(error.message());
    }
    if (refusal)
        qCInfo(lcSession).noquote() << QStringLiteral("sign-in of \"%1\" refused: %2").arg(sys::forLog(userName), *refusal);
}

void LoginPageState::exitApp()
{
    m_exiting = true;
    MyApp::instance()->services().exit->exit(0);
}

} // namespace lakvora
