#pragma once

#include "app/game_registry.h"
#include "app/navigator.h"
#include "app/prepared_pictures.h"
#include "platform/services.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>

namespace lakvora {

// The application root: owns the navigator and the four game state objects (made on first lookup) for the
// life of the process, and holds what the whole window shares.
class MyApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(lakvora::Navigator *navigator READ navigator CONSTANT)

public:
    // `assetRoot` is the folder that holds assets/; decoded pictures are kept in `pictureCache` (none when
    // empty, see PreparedPictures). Only one root exists at a time.
    MyApp(Services services, QString assetRoot, QString pictureCache = {}, QObject *parent = nullptr);
    ~MyApp() override;

    static MyApp *instance();
    // QML gets the root that start-up made; the engine never owns it.
    static MyApp *create(QQmlEngine *, QJSEngine *);

    QString title() const { return QStringLiteral("Lakvora"); }
    Navigator *navigator() { return &m_navigator; }
    GameRegistry &games() { return m_games; }
    Services &services() { return m_services; }
    QString assetRoot() const { return m_assetRoot; }

    // A path such as "assets/auth/login.png" as a URL for QML: a still picture through the picture
    // provider, anything else (an animated GIF) as its file.
    Q_INVOKABLE QUrl asset(const QString &path) const;
    // Starts decoding a picture that a screen about to be made will show (see PreparedPictures).
    void preparePicture(const QString &path, const QSize &size = {}) { m_pictures->prepare(path, size); }
    // Decodes, while nothing else runs, the pack's pictures whose decoded copies are missing or old.
    QFuture<void> keepAllPictures() { return m_pictures->keepAll(); }
    // A provider for an engine that loads our screens; the engine owns it.
    QQuickImageProvider *pictureProvider() const { return new PreparedPictureProvider(m_pictures); }

    // Shows the first screen; start-up calls it once the store is ready.
    void start();

private:
    template<typename T>
    void addGame();

    Services m_services;
    QString m_assetRoot;
    mutable QSet<QString> m_reportedMissing;
    std::shared_ptr<PreparedPictures> m_pictures;
    Navigator m_navigator;
    GameRegistry m_games;
};

// Every game state object of a type lives in the root's registry; QML reaches it as a singleton.
template<typename T>
T *gameSingleton(QQmlEngine *, QJSEngine *)
{
    T *object = MyApp::instance()->games().lookup<T>();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

} // namespace lakvora
