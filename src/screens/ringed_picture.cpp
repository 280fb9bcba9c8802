#include "ringed_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QRadialGradient>

#include <cmath>

namespace lakvora::screens {

namespace {

// The deviation of the Gaussian that a shadow's blur radius stands for, as the usual toolkits convert it.
qreal sigmaOf(qreal blur)
{
    return blur > 0 ? blur * 0.57735 + 0.5 : 0;
}

} // namespace

RingedPicture::RingedPicture(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void RingedPicture::setSource(const QUrl &source)
{
    if (source == m_source)
        return;
    m_source = source;
    if (isComponentComplete())
        load();
}

void RingedPicture::componentComplete()
{
    QQuickPaintedItem::componentComplete();
    load();
}

void RingedPicture::load()
{
    // A missing file was already named by whoever made the URL; the circle stays empty then.
    m_image = QImage();
    if (m_source.isLocalFile()) {
        m_image = QImage(m_source.toLocalFile());
    } else if (QQmlEngine *engine = qmlEngine(this); engine && m_source.scheme() == u"image") {
        // A picture of an image provider (image://NAME/ID), asked for as an Image asks for it.
        auto *provider = dynamic_cast<QQuickImageProvider *>(engine->imageProvider(m_source.host()));
        if (provider && provider->imageType() == QQmlImageProviderBase::Image) {
            QSize size;
            m_image = provider->requestImage(m_source.path(QUrl::FullyDecoded).mid(1), &size, {});
        }
    }
    emit sourceChanged();
    update();
}

void RingedPicture::changeLook(qreal &field, qreal value)
{
    if (value == field)
        return;
    field = value;
    emit lookChanged();
    update();
}

void RingedPicture::setRimWidth(qreal width)
{
    changeLook(m_rimWidth, width);
}

void RingedPicture::setGlowSpread(qreal spread)
{
    changeLook(m_glowSpread, spread);
}

void RingedPicture::setGlowBlur(qreal blur)
{
    changeLook(m_glowBlur, blur);
}

void RingedPicture::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit lookChanged();
    update();
}

qreal RingedPicture::reach() const
{
    // Three deviations hold all of a Gaussian that a screen can show.
    return std::ceil(m_glowSpread + 3 * sigmaOf(m_glowBlur));
}

void RingedPicture::paint(QPainter *painter)
{
    const qreal margin = reach();
    const qreal radius = std::min(width(), height()) / 2 - margin;
    if (radius <= 0)
        return;
    const QPointF centre(width() / 2, height() / 2);
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    if (margin > 0) {
        // The grown circle blurred: its edge is a Gaussian step, so its strength at a distance d from the
        // centre is half the complementary error function of how far d lies past the grown edge.
        const qreal outer = radius + margin;
        const qreal edge = radius + m_glowSpread;
        const qreal sigma = sigmaOf(m_glowBlur);
        QRadialGradient glow(centre, outer);
        constexpr int steps = 16;
        for (int i = 0; i <= steps; ++i) {
            const qreal d = radius - 1 + (outer - radius + 1) * i / steps;
            const qreal strength = sigma > 0 ? 0.5 * std::erfc((d - edge) / (sigma * std::sqrt(2.0))) : (d <= edge ? 1 : 0);
            QColor colour = m_color;
            colour.setAlphaF(colour.alphaF() * float(strength));
            glow.setColorAt(d / outer, colour);
        }
        glow.setColorAt(0, m_color);
        painter->setPen(Qt::NoPen);
        painter->setBrush(glow);
        painter->drawEllipse(centre, outer, outer);
    }
    if (!m_image.isNull()) {
        QPainterPath cut;
        cut.addEllipse(circle);
        painter->save();
        painter->setClipPath(cut);
        painter->drawImage(circle, m_image);
        painter->restore();
    }
    if (m_rimWidth > 0) {
        painter->setPen(QPen(m_color, m_rimWidth));
        painter->setBrush(Qt::NoBrush);
        const qreal inset = m_rimWidth / 2;
        painter->drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    }
}

} // namespace lakvora::screens
