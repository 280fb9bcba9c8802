#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <vector>

namespace lakvora::sys {

// Decoded pictures kept in a file, to be shown again without decoding or drawing them: the file holds
// a key that says what they were made from (a source's name, size and time), a few bytes of the maker's
// own, and the pictures' pixels as QImage holds them (32 bits a pixel). Read back, the pictures are the
// file mapped read-only, which the kernel can page out: drawing on one changes a copy of its own.
struct PictureFile {
    QByteArray extra;
    std::vector<QImage> pictures;
};

// Writes the file whole or not at all (a reader maps either the old file or the new one); false when it
// cannot, or when a picture is not of 32 bits a pixel.
bool writePictureFile(const QString &file, const QByteArray &key, const PictureFile &content);
// The file's content when it was written with this key and is whole; nothing otherwise.
std::optional<PictureFile> readPictureFile(const QString &file, const QByteArray &key);
// Whether the file was written with this key, from its beginning alone.
bool pictureFileHasKey(const QString &file, const QByteArray &key);

} // namespace lakvora::sys
