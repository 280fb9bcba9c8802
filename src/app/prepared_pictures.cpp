#include "prepared_pictures.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QPromise>
#include <QSaveFile>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace lakvora {

namespace {

// A decoded copy: this header, then the picture's lines as QImage holds them.
struct CopyHeader {
    char magic[8];
    qint64 sourceSize;
    qint64 sourceTime; // ms since the epoch
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 format;
    char spare[24];
};
static_assert(sizeof(CopyHeader) == 64);
constexpr char copyMagic[8] = {'L', 'K', 'V', 'P', 'I', 'C', '0', '1'};

CopyHeader headerFor(const QFileInfo &source, const QImage &image)
{
    CopyHeader header{};
    std::memcpy(header.magic, copyMagic, sizeof copyMagic);
    header.sourceSize = source.size();
    header.sourceTime = source.lastModified().toMSecsSinceEpoch();
    header.width = image.width();
    header.height = image.height();
    header.bytesPerLine = qint32(image.bytesPerLine());
    header.format = image.format();
    return header;
}

// Whether a copy's header describes a picture of `source` as it is now, with its lines filling `size`
// bytes after the header.
bool current(const CopyHeader &header, const QFileInfo &source, qint64 size)
{
    const auto format = QImage::Format(header.format);
    return std::memcmp(header.magic, copyMagic, sizeof copyMagic) == 0 && header.sourceSize == source.size()
           && header.sourceTime == source.lastModified().toMSecsSinceEpoch() && header.width > 0 && header.height > 0
           && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied)
           && qint64(header.bytesPerLine) >= qint64(header.width) * 4
           && size == qint64(sizeof(CopyHeader)) + qint64(header.bytesPerLine) * header.height;
}

QString copyOf(const QString &cacheFolder, const QFileInfo &source)
{
    const QByteArray key = QCryptographicHash::hash(source.absoluteFilePath().toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(cacheFolder).filePath(QString::fromLatin1(key) + QStringLiteral(".picture"));
}

struct Mapping {
    void *address;
    size_t length;
};

// The copy mapped read-only: a picture drawn from it is changed only on a copy of its own.
QImage mapped(const QString &file, const QFileInfo &source)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size < qint64(sizeof(CopyHeader))) {
        ::close(fd);
        return {};
    }
    const auto length = size_t(status.st_size);
    // Read in at once: faulting the pages in one by one costs more than the read.
    void *address = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (address == MAP_FAILED)
        return {};
    CopyHeader header{};
    std::memcpy(&header, address, sizeof header);
    if (!current(header, source, status.st_size)) {
        ::munmap(address, length);
        return {};
    }
    const auto unmap = [](void *info) {
        const auto *mapping = static_cast<Mapping *>(info);
        ::munmap(mapping->address, mapping->length);
        delete mapping;
    };
    return QImage(static_cast<const uchar *>(address) + sizeof header, header.width, header.height, header.bytesPerLine,
                  QImage::Format(header.format), unmap, new Mapping{address, length});
}

bool hasCurrentCopy(const QString &file, const QFileInfo &source)
{
    QFile copy(file);
    CopyHeader header{};
    return copy.open(QIODevice::ReadOnly) && copy.read(reinterpret_cast<char *>(&header), sizeof header) == qint64(sizeof header)
           && current(header, source, copy.size());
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
    if (image.isNull() || !QDir().mkpath(QFileInfo(file).path()))
        return;
    const CopyHeader header = headerFor(source, image);
    // Whole or not at all: a reader maps either the old copy or the new one.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(reinterpret_cast<const char *>(&header), sizeof header);
    out.write(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    out.commit();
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
            if (!hasCurrentCopy(copy, source))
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
