#include "prepared_pictures.h"

#include <QDir>
#include <QImageReader>
#include <QMutexLocker>
#include <QtConcurrent/QtConcurrentRun>

namespace lakvora {

namespace {

QImage decode(const QString &file, const QSize &requestedSize)
{
    QImageReader reader(file);
    if (requestedSize.isValid())
        reader.setScaledSize(requestedSize);
    return reader.read();
}

} // namespace

PreparedPictures::PreparedPictures(QString assetRoot) : m_root(std::move(assetRoot)) {}

void PreparedPictures::prepare(const QString &path)
{
    const QMutexLocker lock(&m_mutex);
    if (m_prepared.contains(path))
        return;
    m_prepared.insert(path);
    m_pending.insert(path, QtConcurrent::run(decode, QDir(m_root).filePath(path), QSize()));
}

bool PreparedPictures::isPrepared(const QString &path) const
{
    const QMutexLocker lock(&m_mutex);
    return m_prepared.contains(path);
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
    return decode(QDir(m_root).filePath(path), requestedSize);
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
