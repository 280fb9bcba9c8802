#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

namespace assetgen {

// An endlessly looping GIF89a of equally long frames, in a fixed 6x6x6 colour cube.
QByteArray loopingGif(const QList<QImage> &frames, int delayCentiseconds);

} // namespace assetgen
