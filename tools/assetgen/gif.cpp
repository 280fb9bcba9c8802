/*
 * Encodes images as one animated GIF in memory. After the header, shared colour table and loop
 * block, loopingGif reduces each frame to table indices, compresses them with lzw and cuts the
 * result into length-prefixed blocks. Frames carry no colours, so cubeIndex and the table must
 * order the cube alike.
 */
#include "gif.h"

#include <map>
#include <vector>

namespace assetgen {

namespace {

void put16(QByteArray &out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Rounds each channel to the nearest of six levels and ignores alpha: 127 gives level 2, 128 gives
// level 3.
int cubeIndex(QRgb pixel)
{
    const auto level = [](int c) { return (c * 5 + 127) / 255; };
    return level(qRed(pixel)) * 36 + level(qGreen(pixel)) * 6 + level(qBlue(pixel));
}

// Variable-width LZW as GIF wants it, 8-bit symbols.
QByteArray lzw(const std::vector<quint8> &indices)
{
    const int minCode = 8, clear = 1 << minCode, end = clear + 1;
    QByteArray out;
    quint32 buffer = 0;
    int bits = 0, width = minCode + 1, next = end + 1;
    const auto put = [&](int code) {
        buffer |= quint32(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.append(char(buffer & 0xff));
            buffer >>= 8;
            bits -= 8;
        }
    };
    std::map<std::pair<int, int>, int> table;
    put(clear);
    int prefix = -1;
    for (quint8 symbol : indices) {
        if (prefix < 0) {
            prefix = symbol;
            continue;
        }
        const auto found = table.find({prefix, symbol});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, symbol}] = next++;
            // Code 512 is the first to need 10 bits, so the width grows when next reaches 513, not
            // 512. A decoder fills its table one entry behind, and growing earlier would put the
            // two out of step.
            if (next > (1 << width) && width < 12)
                ++width;
        } else {
            // Goes out before the width is reset, because the decoder still expects 12 bits here.
            put(clear);
            table.clear();
            next = end + 1;
            width = minCode + 1;
        }
        prefix = symbol;
    }
    if (prefix >= 0)
        put(prefix);
    put(end);
    if (bits > 0)
        out.append(char(buffer & 0xff));
    return out;
}

} // namespace

QByteArray loopingGif(const QList<QImage> &frames, int delayCentiseconds)
{
    // The first frame sets the size for all: the list must not be empty, and no later frame may be
    // smaller.
    const int width = frames.first().width(), height = frames.first().height();
    QByteArray out("GIF89a");
    put16(out, width);
    put16(out, height);
    out.append(char(0xf7)); // global colour table of 256 entries
    out.append(char(0));
    out.append(char(0));
    for (int i = 0; i < 256; ++i) {
        const int r = i / 36, g = (i / 6) % 6, b = i % 6;
        const bool used = i < 216;
        out.append(char(used ? r * 51 : 0));
        out.append(char(used ? g * 51 : 0));
        out.append(char(used ? b * 51 : 0));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (const QImage &frame : frames) {
        const QImage image = frame.convertToFormat(QImage::Format_RGB32);
        out.append("\x21\xf9\x04\x04", 4);
        put16(out, delayCentiseconds);
        out.append(char(0));
        out.append(char(0));
        out.append(char(0x2c));
        put16(out, 0);
        put16(out, 0);
        put16(out, width);
        put16(out, height);
        out.append(char(0));
        std::vector<quint8> indices;
        indices.reserve(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                indices.push_back(quint8(cubeIndex(line[x])));
        }
        out.append(char(8));
        const QByteArray data = lzw(indices);
        // A block's length is a single byte, so 600 bytes go out as 255, 255 and 90; the zero
        // length after the loop ends the frame's data.
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - at);
            out.append(char(n));
            out.append(data.mid(at, n));
        }
        out.append(char(0));
    }
    out.append(char(0x3b));
    return out;
}

} // namespace assetgen
