#include "splash.h"

#include "app/my_app.h"
#include "engine/player_document.h"
#include "platform/system/log_text.h"
#include "platform/system/tasks.h"

#include <QScopeGuard>

#include <exception>

namespace lakvora {

SplashState::SplashState(QObject *parent) : QObject(parent) {}

SplashState::~SplashState()
{
    if (m_timer)
        MyApp::instance()->services().scheduler->cancel(*m_timer);
}

void SplashState::start()
{
    if (m_timer)
        return;
    m_progress = 10;
    m_timer = MyApp::instance()->services().scheduler->periodic(std::chrono::seconds(1), [this] { tick(); });
}

void SplashState::tick()
{
    m_progress += 20;
    emit progressChanged();
    if (m_progress >= 100) {
        if (m_timer)
            MyApp::instance()->services().scheduler->cancel(*m_timer);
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
    const QString userName = m_userName;
    // An error nobody expects does not leave the kiosk on the splash either.
    bool decided = false;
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
        decided = true;
        if (session && *session == storedToken && status) {
            navigator->go(QStringLiteral("GameSelect"), {{QStringLiteral("userName"), userName}});
        } else {
            navigator->go(QStringLiteral("LoginPage"));
            services.preferences->clear();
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
