/*
 * Builds the application root and publishes it through one process-wide pointer. The constructor
 * fills the navigator's tables and registers a factory per game, so the games themselves are made
 * only on lookup. The root must exist before QML asks for the singleton, because create() hands
 * out that pointer and makes nothing.
 */
#include "my_app.h"

#include "golden_game/golden_provider.h"
#include "platform/animation/animation_view.h"
#include "green_game/provider/game_provider.h"
#include "roullet/rollet_provider.h"
#include "sorat_game/sorat_provider.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAssets, "lakvora.assets")

namespace lakvora {

namespace {
MyApp *g_root = nullptr;

QHash<QString, QUrl> screenTable()
{
    const auto file = [](const char *path) { return QUrl(QStringLiteral("qrc:/qt/qml/Lakvora/") + QLatin1String(path)); };
    return {
        {QStringLiteral("Splash"), file("auth/Splash.qml")},           {QStringLiteral("LoginPage"), file("auth/LoginPage.qml")},
        {QStringLiteral("GameSelect"), file("auth/GameSelect.qml")},   {QStringLiteral("MainPage"), file("Green/MainPage.qml")},
        {QStringLiteral("GoldenGame"), file("Golden/GoldenGame.qml")}, {QStringLiteral("RoulletGame"), file("Roullet/RoulletGame.qml")},
        {QStringLiteral("SoratGame"), file("Sorat/SoratGame.qml")},
    };
}
} // namespace

// m_pictures copies the member m_assetRoot, which is filled by then only because the header
// declares it first.
MyApp::MyApp(Services services, QString assetRoot, QString pictureCache, QObject *parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_assetRoot(std::move(assetRoot))
    , m_pictures(std::make_shared<PreparedPictures>(m_assetRoot, std::move(pictureCache)))
{
    Q_ASSERT(!g_root);
    g_root = this;
    m_navigator.setScreens(screenTable());
    // These names must match keys of screenTable(): prepareScreens() walks that table, so a name
    // absent from it is never rehearsed.
    for (const char *game : {"MainPage", "GoldenGame", "RoulletGame", "SoratGame"})
        m_navigator.addRehearsal(QLatin1String(game));
    animation::AnimationView::setAssetRoot(m_assetRoot);
    m_navigator.addDialog(QStringLiteral("ExitDialog"), QUrl(QStringLiteral("qrc:/qt/qml/Lakvora/auth/ExitDialog.qml")));
    // A handler supplied by the caller is kept. The default is in place before any game is made,
    // so each game receives it with the services.
    if (!m_services.openExitDialog) {
        m_services.openExitDialog = [this](QObject *game) {
            m_navigator.openDialog(QStringLiteral("ExitDialog"), {{QStringLiteral("game"), QVariant::fromValue(game)}});
        };
    }
    addGame<GameProvider>();
    addGame<SoratProvider>();
    addGame<GoldenProvider>();
    addGame<RoulletProvider>();
}

template<typename T>
void MyApp::addGame()
{
    // Made with the services as they stand at the first lookup, after start-up has opened the store.
    m_games.add<T>([this] { return new T(m_services); },
                   [](T *game) {
                       game->dispose();
                       delete game;
                   });
}

// This body runs before the members are destroyed, so instance() is already null while m_games,
// declared last and destroyed first, disposes the games.
MyApp::~MyApp()
{
    if (g_root == this)
        g_root = nullptr;
}

MyApp *MyApp::instance()
{
    return g_root;
}

MyApp *MyApp::create(QQmlEngine *, QJSEngine *)
{
    // Without this the engine would take ownership of the singleton and delete it.
    QJSEngine::setObjectOwnership(g_root, QJSEngine::CppOwnership);
    return g_root;
}

QUrl MyApp::asset(const QString &path) const
{
    const QString file = QDir(m_assetRoot).filePath(path);
    // A missing picture leaves its box empty; say so once per path, never more.
    if (!m_reportedMissing.contains(path) && !QFileInfo::exists(file)) {
        m_reportedMissing.insert(path);
        qCWarning(lcAssets).noquote() << "Missing asset" << path << "in" << m_assetRoot;
    }
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive))
        return QUrl::fromLocalFile(file);
    return QUrl(QStringLiteral("image://prepared/") + path);
}

// The move is only a signal, so the window must be connected before this call.
void MyApp::start()
{
    m_navigator.go(QStringLiteral("Splash"));
}

} // namespace lakvora
