/*
 * Loads a picture from a local file and paints it clipped to the ellipse that fills the item, with
 * the rim drawn over it. A setter given the value it already holds does nothing; otherwise it
 * stores the value, signals the change and asks for a repaint.
 */
#include "oval_picture.h"

#include <QPainter>
#include <QPainterPath>

namespace lakvora::screens {

OvalPicture::OvalPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void OvalPicture::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    // A missing file was already named by whoever made the URL; the oval stays empty then.
    m_image = source.isLocalFile() ? QImage(source.toLocalFile()) : QImage();
    emit sourceChanged();
    update();
}

void OvalPicture::setRimWidth(qreal width)
{
    if (width == m_rimWidth)
        return;
    m_rimWidth = width;
    emit rimChanged();
    update();
}

void OvalPicture::setRimColor(const QColor &color)
{
    if (color == m_rimColor)
        return;
    m_rimColor = color;
    emit rimChanged();
    update();
}

void OvalPicture::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_image.isNull()) {
        QPainterPath oval;
        oval.addEllipse(box);
        painter->save();
        painter->setClipPath(oval);
        painter->drawImage(box, m_image);
        painter->restore();
    }
    if (m_rimWidth > 0) {
        painter->setPen(QPen(m_rimColor, m_rimWidth));
        painter->setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the ellipse shrinks by half the rim's width: a rim of 4
        // insets by 2 and stays within the box, covering its outer 4 units.
        const qreal inset = m_rimWidth / 2;
        painter->drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace lakvora::screens
