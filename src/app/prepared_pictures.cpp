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

// What a decoded copy was made from: the file as it is now.
QByteArray copyKey(const QFileInfo &source)
{
    return QStringLiteral("picture\n%1\n%2\n%3")
        .arg(source.absoluteFilePath())
        .arg(source.size())
        .arg(source.lastModified().toMSecsSinceEpoch())
        .toUtf8();
}

QString copyOf(const QString &cacheFolder, const QFileInfo &source)
{
    const QByteArray name = QCryptographicHash::hash(source.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(cacheFolder).filePath(QString::fromLatin1(name) + QStringLiteral(".picture"));
}

QImage mapped(const QString &file, const QFileInfo &source)
{
    std::optional<sys::PictureFile> copy = sys::readPictureFile(file, copyKey(source));
    return copy && copy->pictures.size() == 1 ? copy->pictures.front() : QImage();
}

// The picture as the renderer draws it: premultiplied when it has transparency, so that no screen converts
// it again.
QImage decode(const QString &file, const QSize &requestedSize)
{
    QImageReader reader(file);
    if (requestedSize.isValid())
        reader.setScaledSize(requestedSize);
    QImage image = reader.read();
    if (image.isNull())
        return image;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

void keepCopy(const QString &file, const QFileInfo &source, const QImage &image)
{
    if (!image.isNull())
        sys::writePictureFile(file, copyKey(source), {{}, {image}});
}

} // namespace

PreparedPictures::PreparedPictures(QString assetRoot, QString cacheFolder) : m_root(std::move(assetRoot)), m_cache(std::move(cacheFolder))
{
}

QImage PreparedPictures::decoded(const QString &path) const
{
    // Stated before the decoding, so that a file changed meanwhile is decoded again next time.
    const QFileInfo source(QDir(m_root).filePath(path));
    if (m_cache.isEmpty())
        return decode(source.filePath(), {});
    const QString copy = copyOf(m_cache, source);
    if (QImage image = mapped(copy, source); !image.isNull())
        return image;
    QImage image = decode(source.filePath(), {});
    if (!image.isNull())
        QThreadPool::globalInstance()->start([copy, source, image] { keepCopy(copy, source, image); });
    return image;
}

void PreparedPictures::prepare(const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    if (m_prepared.contains(path))
        return;
    m_prepared.insert(path);
    m_pending.insert(path, QtConcurrent::run([this, path] { return decoded(path); }));
}

QImage PreparedPictures::take(const QString &path, const QSize &requestedSize)
{
    QFuture<QImage> pending;
    {
        const QMutexLocker lock(&m_mutex);
        pending = m_pending.take(path);
    }
    if (pending.isValid() && !requestedSize.isValid())
        return pending.result();
    if (requestedSize.isValid())
        return decode(QDir(m_root).filePath(path), requestedSize);
    return decoded(path);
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
            const QString copy = copyOf(cache, source);
            if (!sys::pictureFileHasKey(copy, copyKey(source)))
                keepCopy(copy, source, decode(source.filePath(), {}));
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
