/*
 * Stores decoded pictures in one file and maps them back without copying their pixels. Writing
 * works out every offset first and then lays down header, key, extra bytes, table and pixels, with
 * zeros in the gaps. Reading recomputes the table's place from the lengths in the header and
 * checks each entry against the file's size before a QImage may point into the mapping. The
 * mapping is shared by the pictures made from it. Both sides must agree on the two structs and on
 * the rounding in aligned().
 */
#include "picture_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace lakvora::sys {

namespace {

// The file: this header, the key, the extra bytes, then (at a multiple of 64) a table of the pictures
// and their lines, each picture at a multiple of 64.
struct Header {
    // Header and Entry are written as they lie in memory, 24 and 32 bytes in the machine's byte
    // order, so a change to a field changes the file format.
    char magic[8];
    quint32 keyLength;
    quint32 extraLength;
    quint32 count;
    quint32 reserved;
};
struct Entry {
    qint32 width;
    qint32 height;
    qint32 bytesPerLine;
    qint32 format;
    // Counted from the start of the file, not from the end of the table.
    quint64 offset;
    quint64 reserved;
};
// Checked before the rest of the header is believed. A changed layout needs different bytes here,
// or older files would be read by the new rules.
constexpr char magic[8] = {'L', 'K', 'V', 'P', 'I', 'C', '0', '2'};
constexpr quint64 alignment = 64;

quint64 aligned(quint64 offset)
{
    // Rounds up to the next multiple: 100 gives 128, while 64 stays 64.
    return (offset + alignment - 1) / alignment * alignment;
}

bool thirtyTwoBits(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

// Unmapped when the last picture made from it goes, on whichever thread that is.
struct Mapping {
    // Null means nothing to unmap. Copying is forbidden below because two owners would unmap the
    // same range twice.
    void *address = nullptr;
    size_t length = 0;
    Mapping() = default;
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
    ~Mapping()
    {
        if (address)
            ::munmap(address, length);
    }
};

} // namespace

bool writePictureFile(const QString &file, const QByteArray &key, const PictureFile &content)
{
    const Header header{{magic[0], magic[1], magic[2], magic[3], magic[4], magic[5], magic[6], magic[7]},
                        quint32(key.size()),
                        quint32(content.extra.size()),
                        quint32(content.pictures.size()),
                        0};
    std::vector<Entry> table;
    // With a key of 10 bytes, 6 extra bytes and two pictures, 40 rounds up to a table at 64, whose
    // 64 bytes put the first picture at 128. If that takes 400 bytes, the next starts at 576.
    quint64 offset = aligned(aligned(sizeof header + key.size() + content.extra.size()) + content.pictures.size() * sizeof(Entry));
    for (const QImage &picture : content.pictures) {
        // Refused before the file is touched, so an earlier file stays as it was.
        if (picture.isNull() || !thirtyTwoBits(picture.format()))
            return false;
        table.push_back({picture.width(), picture.height(), qint32(picture.bytesPerLine()), picture.format(), offset, 0});
        offset = aligned(offset + quint64(picture.sizeInBytes()));
    }
    if (!QDir().mkpath(QFileInfo(file).path()))
        return false;
    // Writes go to a temporary file that replaces the target in commit(). The results of the
    // single writes need no check, as commit() fails after a write error; pictures mapped from the
    // old file keep their pixels.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const auto padTo = [&out](quint64 at) {
        if (quint64(out.pos()) < at)
            out.write(QByteArray(qsizetype(at - quint64(out.pos())), '\0'));
    };
    out.write(reinterpret_cast<const char *>(&header), sizeof header);
    out.write(key);
    out.write(content.extra);
    padTo(aligned(quint64(out.pos())));
    out.write(reinterpret_cast<const char *>(table.data()), qint64(table.size()) * qint64(sizeof(Entry)));
    for (size_t i = 0; i < table.size(); ++i) {
        padTo(table[i].offset);
        out.write(reinterpret_cast<const char *>(content.pictures[i].constBits()), content.pictures[i].sizeInBytes());
    }
    return out.commit();
}

bool pictureFileHasKey(const QString &file, const QByteArray &key)
{
    // The lengths are compared first, so a key that is merely the beginning of the stored one does
    // not match. The table is not looked at: true here does not promise that readPictureFile()
    // succeeds.
    QFile in(file);
    Header header{};
    return in.open(QIODevice::ReadOnly) && in.read(reinterpret_cast<char *>(&header), sizeof header) == qint64(sizeof header)
           && std::memcmp(header.magic, magic, sizeof magic) == 0 && header.keyLength == quint32(key.size()) && in.read(key.size()) == key;
}

std::optional<PictureFile> readPictureFile(const QString &file, const QByteArray &key)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    // A shorter file could not fill the header copied out below.
    if (::fstat(fd, &status) != 0 || status.st_size < qint64(sizeof(Header))) {
        ::close(fd);
        return std::nullopt;
    }
    // Shared from the start, so each early return below unmaps the file by itself.
    auto mapping = std::make_shared<Mapping>();
    mapping->length = size_t(status.st_size);
    // Read in at once: faulting the pages in one by one costs more than the read.
    mapping->address = ::mmap(nullptr, mapping->length, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    ::close(fd);
    if (mapping->address == MAP_FAILED) {
        // MAP_FAILED is not null, and the destructor would try to unmap it.
        mapping->address = nullptr;
        return std::nullopt;
    }
    const auto *bytes = static_cast<const uchar *>(mapping->address);
    const auto size = quint64(mapping->length);
    Header header{};
    std::memcpy(&header, bytes, sizeof header);
    if (std::memcmp(header.magic, magic, sizeof magic) != 0 || header.keyLength != quint32(key.size()))
        return std::nullopt;
    // Summed in 64 bits, so that large lengths in a damaged header cannot wrap round to a small
    // offset.
    const quint64 tableAt = aligned(sizeof header + quint64(header.keyLength) + header.extraLength);
    // The size test has to come first: the key lies before the table, so once the table fits,
    // comparing the key stays inside the mapping.
    if (tableAt + quint64(header.count) * sizeof(Entry) > size
        || std::memcmp(bytes + sizeof header, key.constData(), size_t(key.size())) != 0)
        return std::nullopt;
    PictureFile content;
    // A copy, unlike the pictures, so it does not depend on the mapping.
    content.extra = QByteArray(reinterpret_cast<const char *>(bytes + sizeof header + header.keyLength), qsizetype(header.extraLength));
    for (quint32 i = 0; i < header.count; ++i) {
        Entry entry{};
        std::memcpy(&entry, bytes + tableAt + i * sizeof(Entry), sizeof entry);
        const auto format = QImage::Format(entry.format);
        // A line needs 4 bytes a pixel, so a width of 10 asks for at least 40. The offset is
        // tested against the size before being subtracted from it, which keeps the last comparison
        // from going below zero.
        if (entry.width <= 0 || entry.height <= 0 || !thirtyTwoBits(format) || qint64(entry.bytesPerLine) < qint64(entry.width) * 4
            || entry.offset % alignment != 0 || entry.offset > size
            || quint64(entry.bytesPerLine) * quint64(entry.height) > size - entry.offset)
            return std::nullopt;
        // Each picture owns a shared_ptr on the heap, which QImage hands back here when the last
        // copy using those pixels goes.
        const auto release = [](void *info) { delete static_cast<std::shared_ptr<Mapping> *>(info); };
        content.pictures.emplace_back(bytes + entry.offset, entry.width, entry.height, entry.bytesPerLine, format, release,
                                      new std::shared_ptr<Mapping>(mapping));
    }
    // The local share ends here; with no pictures in the file it is unmapped at once.
    return content;
}

} // namespace lakvora::sys
