#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSet>
#include <QString>

#include <memory>

namespace lakvora {

// Pictures decoded on a worker ahead of the screen that shows them: the splash's picture is decoded while
// the window and its style are still being made, rather than on the GUI thread once they are. QML reaches
// a prepared picture through "image://prepared/<asset path>" (MyApp::asset hands out that form).
class PreparedPictures {
public:
    explicit PreparedPictures(QString assetRoot);

    // Starts decoding an asset path such as "assets/login/splash.png"; a path already started is left be.
    void prepare(const QString &path);
    bool isPrepared(const QString &path) const;
    // The picture, waited for if its decoding is still running, and then let go: the screen's pixmap cache
    // holds it from there. A picture asked for again, or never prepared, or at another size, is decoded
    // here and now. A null image when the file cannot be read.
    QImage take(const QString &path, const QSize &requestedSize);

private:
    QString m_root;
    mutable QMutex m_mutex;
    QHash<QString, QFuture<QImage>> m_pending;
    QSet<QString> m_prepared;
};

// The engine's side of it; the engine owns the provider, the provider shares the pictures.
class PreparedPictureProvider : public QQuickImageProvider {
public:
    explicit PreparedPictureProvider(std::shared_ptr<PreparedPictures> pictures);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    std::shared_ptr<PreparedPictures> m_pictures;
};

} // namespace lakvora
