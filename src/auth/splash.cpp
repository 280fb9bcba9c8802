/*
 * Drives the start screen: a timer advances the progress, and on reaching 100 it stops and starts
 * the coroutine that picks the next screen. That coroutine compares the saved user name and token
 * with the player document. Preferences are cleared only after a read that rejects the sign-in, so
 * a store failure leaves them for the next start.
 */
#include "splash.h"

#include "app/my_app.h"
#include "auth/session.h"
#include "engine/player_document.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"

#include <QLoggingCategory>
#include <QScopeGuard>

#include <exception>

Q_DECLARE_LOGGING_CATEGORY(lcSession)

namespace lakvora {

SplashState::SplashState(QObject *parent) : QObject(parent) {}

SplashState::~SplashState()
{
    // The timer's callback captures this object, so it must not outlive it.
    if (m_timer)
        MyApp::instance()->services().scheduler->cancel(*m_timer);
}

void SplashState::start()
{
    // A set timer id doubles as the running mark: a second call neither restarts the progress nor
    // adds a timer.
    if (m_timer)
        return;
    m_progress = 10;
    m_timer = MyApp::instance()->services().scheduler->periodic(std::chrono::seconds(1), [this] { tick(); });
}

void SplashState::tick()
{
    // From 10 the ticks give 30, 50, 70, 90 and 110, so the fifth one passes 100.
    m_progress += 20;
    emit progressChanged();
    if (m_progress >= 100) {
        if (m_timer)
            MyApp::instance()->services().scheduler->cancel(*m_timer);
        // Forgotten once cancelled, so that the destructor does not cancel it again.
        m_timer.reset();
        sys::detach(getDataFromSP(), QStringLiteral("restoring the session"));
    }
}

QCoro::Task<void> SplashState::getDataFromSP()
{
    MyApp *app = MyApp::instance();
    const Services &services = app->services();
    Navigator *navigator = app->navigator();

    m_userName = services.preferences->read(prefs::usernameKey).value_or(QString());
    const QString storedToken = services.preferences->read(prefs::loginSessionKey).value_or(QString());
    if (m_userName.isEmpty()) {
        navigator->go(QStringLiteral("LoginPage"));
        co_return;
    }
    // From here on the coroutine works with locals and no longer touches members, since the screen
    // may be gone after an await.
    const QString userName = m_userName;
    // An error nobody expects does not leave the kiosk on the splash either.
    bool decided = false;
    // Acts only while an exception is leaving the coroutine. The two error types caught below are
    // already handled when the guard runs, so they do not navigate twice.
    const auto fallback = qScopeGuard([&decided, navigator] {
        if (!decided && std::uncaught_exceptions() > 0)
            navigator->go(QStringLiteral("LoginPage"));
    });
    try {
        const store::DocumentRef player = playerCollection().doc(userName);
        co_await services.store->exists(player);
        // Fetched whatever the answer: a missing document is an error like any other.
        const store::DocumentSnapshot doc = co_await services.store->get(player);
        const std::optional<QString> session = doc.field(player::field::loginSession).value_or(store::Value()).toText();
        const bool status = player::boolean(doc, player::field::status);
        if (session && *session == storedToken && status) {
            decided = true;
            navigator->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
        } else {
            // A session this device holds is freed before the device forgets it: left in the document, it
            // would keep the player out of every device once she is switched on again.
            if (session && *session == storedToken && !storedToken.isEmpty()) {
                // Awaited before the preferences are cleared: if the write fails, control jumps to
                // the handlers and the saved token remains for another try at the next start.
                co_await releaseSession(services, userName, storedToken);
                qCInfo(lcSession).noquote()
                    << QStringLiteral("\"%1\" is switched off: the session of this device was freed").arg(sys::forLog(userName));
            }
            decided = true;
            services.preferences->clear();
            navigator->go(QStringLiteral("LoginPage"));
        }
    } catch (const store::StoreError &error) {
        services.console->line(error.message());
        navigator->go(QStringLiteral("LoginPage"));
    } catch (const player::FieldError &error) {
        services.console->line(error.message());
        navigator->go(QStringLiteral("LoginPage"));
    }
}

} // namespace lakvora
