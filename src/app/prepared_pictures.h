#pragma once

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSet>
#include <QString>

#include <memory>

class QFileInfo;

namespace lakvora {

// Every picture the screens show, decoded once per machine. Decoding a full-screen PNG takes 35-50 ms of a
// core here, on every opening of a screen: the pixmap cache keeps 2 MB of pictures no screen shows, and a
// background alone is 8 MB. So a decoded picture is also kept as a file of the cache folder (its pixels
// as the renderer draws them, with the PNG's size and time), and shown again by mapping that file, which
// the kernel can page out. A picture a screen shows before it is made (the splash's) can besides be
// decoded ahead on a worker. QML reaches every picture through "image://prepared/<asset path>" (see
// MyApp::asset).
class PreparedPictures {
public:
    // `cacheFolder` empty: no decoded copies are kept, each picture is decoded from its file.
    explicit PreparedPictures(QString assetRoot, QString cacheFolder = {});

    // Starts decoding an asset path such as "assets/login/splash.png", at its own size or covering `size`
    // (see take); a path already started is left be.
    void prepare(const QString &path, const QSize &size = {});
    // The picture, waited for if its decoding is still running, and then let go: the screen's pixmap cache
    // holds it from there. A picture asked for again, or never prepared, or at another size, is read from
    // its decoded copy or decoded here and now. Asked for at a size (an Image's sourceSize), it covers that
    // size with its proportions kept, for a background that the screen crops. A null image when the file
    // cannot be read.
    QImage take(const QString &path, const QSize &requestedSize);
    // Decodes every picture of the pack that has no up-to-date copy in the cache folder, one after the
    // other on a worker that runs only when a core is idle: a new kiosk, or a changed pack, then decodes
    // its PNGs while the splash waits rather than at each screen's first opening.
    QFuture<void> keepAll();

private:
    QImage decoded(const QString &path, const QSize &size) const;
    struct Pending {
        QSize size;
        QFuture<QImage> picture;
    };

    QString m_root;
    QString m_cache;
    mutable QMutex m_mutex;
    QHash<QString, Pending> m_pending;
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
