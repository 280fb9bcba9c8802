#include "prepared_pictures.h"

#include "platform/system/picture_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace lakvora {

namespace {

// What a decoded copy was made from: the file as it is now, at its own size or covering another.
QByteArray copyKey(const QFileInfo &source, const QSize &size)
{
    return QStringLiteral("picture\n%1\n%2\n%3\n%4x%5")
        .arg(source.absoluteFilePath())
        .arg(source.size())
        .arg(source.lastModified().toMSecsSinceEpoch())
        .arg(size.width())
        .arg(size.height())
        .toUtf8();
}

// One copy at the picture's own size and one at the size a screen last asked for: a window resized again
// and again leaves no trail of copies.
QString copyOf(const QString &cacheFolder, const QFileInfo &source, const QSize &size)
{
    const QByteArray name = QCryptographicHash::hash(source.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(cacheFolder)
        .filePath(QString::fromLatin1(name) + (size.isValid() ? QStringLiteral("-sized") : QString()) + QStringLiteral(".picture"));
}

QImage mapped(const QString &file, const QFileInfo &source, const QSize &size)
{
    std::optional<sys::PictureFile> copy = sys::readPictureFile(file, copyKey(source, size));
    return copy && copy->pictures.size() == 1 ? copy->pictures.front() : QImage();
}

// The picture as the renderer draws it: premultiplied when it has transparency, so that no screen converts
// it again. Asked for at a size, it covers that size with its proportions kept (a screen's background,
// cropped where the screen is narrower or wider), so that drawing it copies it instead of scaling it.
QImage decode(const QString &file, const QSize &requestedSize)
{
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    if (requestedSize.isValid() && !requestedSize.isEmpty() && image.size() != requestedSize)
        image = image.scaled(image.size().scaled(requestedSize, Qt::KeepAspectRatioByExpanding), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void keepCopy(const QString &file, const QFileInfo &source, const QSize &size, const QImage &image)
{
    if (!image.isNull())
        sys::writePictureFile(file, copyKey(source, size), {{}, {image}});
}

} // namespace

PreparedPictures::PreparedPictures(QString assetRoot, QString cacheFolder) : m_root(std::move(assetRoot)), m_cache(std::move(cacheFolder))
{
}

QImage PreparedPictures::decoded(const QString &path, const QSize &size) const
{
    // Stated before the decoding, so that a file changed meanwhile is decoded again next time.
    const QFileInfo source(QDir(m_root).filePath(path));
    if (m_cache.isEmpty())
        return decode(source.filePath(), size);
    const QString copy = copyOf(m_cache, source, size);
    if (QImage image = mapped(copy, source, size); !image.isNull())
        return image;
    QImage image = decode(source.filePath(), size);
    if (!image.isNull())
        QThreadPool::globalInstance()->start([copy, source, size, image] { keepCopy(copy, source, size, image); });
    return image;
}

void PreparedPictures::prepare(const QString &path, const QSize &size)
{
    const QMutexLocker lock(&m_mutex);
    if (m_prepared.contains(path))
        return;
    m_prepared.insert(path);
    m_pending.insert(path, {size, QtConcurrent::run([this, path, size] { return decoded(path, size); })});
}

QImage PreparedPictures::take(const QString &path, const QSize &requestedSize)
{
    Pending pending;
    {
        const QMutexLocker lock(&m_mutex);
        pending = m_pending.take(path);
    }
    const QSize size = requestedSize.isEmpty() ? QSize() : requestedSize;
    if (pending.picture.isValid() && pending.size == size)
        return pending.picture.result();
    return decoded(path, size);
}

QFuture<void> PreparedPictures::keepAll()
{
    return QtConcurrent::run([root = m_root, cache = m_cache](QPromise<void> &promise) {
        if (cache.isEmpty())
            return;
        QThread *worker = QThread::currentThread();
        const QThread::Priority priority = worker->priority();
        worker->setPriority(QThread::IdlePriority);
        QDirIterator pictures(QDir(root).filePath(QStringLiteral("assets")),
                              {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}, QDir::Files,
                              QDirIterator::Subdirectories);
        // A cancelled run (the program ends) stops between two pictures.
        while (pictures.hasNext() && !promise.isCanceled()) {
            const QFileInfo source(pictures.next());
            const QString copy = copyOf(cache, source, {});
            if (!sys::pictureFileHasKey(copy, copyKey(source, {})))
                keepCopy(copy, source, {}, decode(source.filePath(), {}));
        }
        worker->setPriority(priority == QThread::InheritPriority ? QThread::NormalPriority : priority);
    });
}

PreparedPictureProvider::PreparedPictureProvider(std::shared_ptr<PreparedPictures> pictures)
    : QQuickImageProvider(QQuickImageProvider::Image), m_pictures(std::move(pictures))
{
}

QImage PreparedPictureProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage picture = m_pictures->take(id, requestedSize);
    if (size)
        *size = picture.size();
    return picture;
}

} // namespace lakvora
