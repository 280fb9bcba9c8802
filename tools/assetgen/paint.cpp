/*
 * Paints pieces of game artwork through a caller's QPainter: patterned backgrounds, plates,
 * buttons, chips and icons, coloured mostly from a Palette. The canvas function supplies a
 * transparent image to paint on, and emoji also uses it as a scratch surface. Drawing functions
 * change pens, brushes and transforms between save and restore, so they can be layered in one
 * picture without affecting each other's state. Labels on plates, buttons and chips go through
 * fittedText, which shrinks a displayFont until the text fits.
 */
#include "paint.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace assetgen {

// Values fill Palette by position: deep, base, light, accent, text. Reordering the struct's fields
// would silently recolour every palette here.
const Palette brand{QColor(0x0d, 0x14, 0x2b), QColor(0x1e, 0x2d, 0x5a), QColor(0x3b, 0x5b, 0xa8), QColor(0xff, 0xc1, 0x07),
                    QColor(Qt::white)};
const Palette green{QColor(0x0b, 0x3d, 0x1e), QColor(0x1b, 0x7a, 0x3a), QColor(0x5c, 0xd6, 0x7c), QColor(Qt::white), QColor(Qt::white)};
const Palette golden{QColor(0x0a, 0x0a, 0x0a), QColor(0x26, 0x1e, 0x0c), QColor(0xf5, 0xd0, 0x6b), QColor(0xd4, 0xa0, 0x17),
                     QColor(0xf8, 0xe0, 0x8e)};
const Palette roulette{QColor(0x0b, 0x4d, 0x2a), QColor(0xa3, 0x10, 0x1a), QColor(0xe8, 0x3a, 0x3a), QColor(0xf2, 0xc1, 0x4e),
                       QColor(Qt::white)};
const Palette sorat{QColor(0x4a, 0x14, 0x8c), QColor(0xff, 0x6f, 0x00), QColor(0xff, 0xd5, 0x4f), QColor(0x00, 0xb8, 0xd4),
                    QColor(Qt::white)};

QImage canvas(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so the fill must come before any painting.
    image.fill(Qt::transparent);
    return image;
}

QFont displayFont(double pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // Qt takes whole pixel sizes and rejects zero, so 0.4 rounds to 0 and is raised to 1.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void background(QPainter &p, const QRectF &r, const Palette &palette, int pattern)
{
    // Half the diagonal is the distance to a corner, so the deep colour is reached exactly there:
    // a 600 by 800 box gives a radius of 500.
    QRadialGradient glow(r.center(), std::hypot(r.width(), r.height()) / 2);
    glow.setColorAt(0, palette.base);
    glow.setColorAt(1, palette.deep);
    p.fillRect(r, glow);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor line = palette.light;
    line.setAlphaF(0.08);
    p.setPen(QPen(line, 2));
    switch (pattern) {
    case 0: // rays from the centre
        for (int i = 0; i < 48; ++i) {
            // 48 steps of 7.5 degrees make one full turn.
            const double a = i * M_PI / 24;
            p.drawLine(r.center(), r.center() + QPointF(std::cos(a), std::sin(a)) * r.width());
        }
        break;
    case 1: // rings
        // Radii run from 5% to 65% of the width.
        for (int i = 1; i < 14; ++i)
            p.drawEllipse(r.center(), i * r.width() / 20, i * r.width() / 20);
        break;
    case 2: // diamonds
        // Each diamond touches the next in its row: the one at x = 0 has its right tip at (80,
        // 40), which is the left tip of the one at x = 80.
        for (double x = 0; x < r.width(); x += 80)
            for (double y = 0; y < r.height(); y += 80)
                p.drawPolygon(QPolygonF{{x + 40, y}, {x + 80, y + 40}, {x + 40, y + 80}, {x, y + 40}});
        break;
    default: // confetti dots
        for (int i = 0; i < 400; ++i) {
            // Fixed multipliers wrapped by fmod scatter the dots without a random generator, so
            // the same size gives the same picture on every run. With a width of 512, dot 1 lands
            // at 1003.81 - 512 = 491.81.
            const double x = std::fmod(i * 137.508 * 7.3, r.width());
            const double y = std::fmod(i * 97.31 * 3.7, r.height());
            QColor dot = i % 3 == 0 ? palette.light : (i % 3 == 1 ? palette.accent : palette.text);
            dot.setAlphaF(0.18);
            p.setBrush(dot);
            p.setPen(Qt::NoPen);
            // Radii cycle through 4 to 8 pixels while colours cycle through three, so a size and
            // colour pair repeats after 15 dots.
            p.drawEllipse(QPointF(x, y), 4 + i % 5, 4 + i % 5);
        }
    }
    p.restore();
}

void fittedText(QPainter &p, const QRectF &r, const QString &text, const QColor &colour, double maxPixelSize, bool outline)
{
    double size = maxPixelSize;
    QFont font = displayFont(size);
    // Each pass takes 8% off, for example 40, 36.8, 33.9, until the text fills at most 90% of the
    // width. The loop also stops at about 6 pixels, where a very long text may still be too wide.
    // Height isn't tested, so callers must pick a maximum size that suits the box.
    while (size > 6 && QFontMetricsF(font).horizontalAdvance(text) > r.width() * 0.9) {
        size *= 0.92;
        font = displayFont(size);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (outline) {
        QPainterPath path;
        const QFontMetricsF metrics(font);
        // addText expects the left end of the baseline, not a corner. With a centre at y = 100,
        // ascent 30 and descent 10, the baseline is 110 and the text spans 80 to 120.
        const QPointF origin(r.center().x() - metrics.horizontalAdvance(text) / 2,
                             r.center().y() + (metrics.ascent() - metrics.descent()) / 2);
        path.addText(origin, font, text);
        // The path is filled first and stroked after, so half of the pen's width darkens the
        // inside edge of the letters. At size 48 the pen is 4 wide.
        p.setPen(QPen(QColor(0, 0, 0, 160), std::max(2.0, size / 12)));
        p.setBrush(colour);
        p.drawPath(path);
    } else {
        p.setFont(font);
        p.setPen(colour);
        p.drawText(r, Qt::AlignCenter, text);
    }
    p.restore();
}

void plate(QPainter &p, const QRectF &r, const Palette &palette, const QString &label, double radiusFraction, bool labelBelow)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double border = std::max(2.0, std::min(r.width(), r.height()) * 0.06);
    // A pen is centred on its outline, so insetting by half the border keeps the rim inside r. A
    // 200 by 100 plate has a border of 6 and an inset of 3.
    const QRectF body = r.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const double radius = std::min(r.width(), r.height()) * radiusFraction;
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, palette.base.lighter(130));
    fill.setColorAt(1, palette.base.darker(140));
    p.setBrush(fill);
    p.setPen(QPen(palette.accent, border));
    p.drawRoundedRect(body, radius, radius);
    if (!label.isEmpty()) {
        // Leaves room for the figure the screen writes.
        const double top = labelBelow ? 0.52 : 0.06;
        // The band spans 6% to 44% of the body's height, or 52% to 90% with labelBelow, leaving
        // the other half free.
        const QRectF band(body.x(), body.y() + body.height() * top, body.width(), body.height() * 0.38);
        fittedText(p, band, label, palette.text, band.height() * 0.75);
    }
    p.restore();
}

void button(QPainter &p, const QRectF &r, const Palette &palette, const QString &label)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = r.height() * 0.35;
    // The bottom inset is larger to make room for the shadow, which is the same shape moved down
    // by 3 and ends 1 pixel above the edge of r.
    const QRectF body = r.adjusted(2, 2, -2, -4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(body.translated(0, 3), radius, radius);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, palette.light);
    fill.setColorAt(0.5, palette.base);
    fill.setColorAt(1, palette.base.darker(150));
    p.setBrush(fill);
    p.setPen(QPen(palette.accent, std::max(2.0, r.height() * 0.05)));
    p.drawRoundedRect(body, radius, radius);
    // Gloss on the upper half.
    QLinearGradient gloss(body.topLeft(), QPointF(body.x(), body.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 110));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    // The gradient is fully transparent from the body's centre on, and this shape ends 3 pixels
    // below it, so the gloss shows no lower edge. The label is painted afterwards and stays
    // unveiled.
    p.drawRoundedRect(QRectF(body.x() + 4, body.y() + 3, body.width() - 8, body.height() / 2), radius * 0.8, radius * 0.8);
    if (!label.isEmpty())
        fittedText(p, body, label, palette.text, body.height() * 0.5, true);
    p.restore();
}

void chip(QPainter &p, const QRectF &r, const QColor &colour, const QString &label)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = r.center();
    // The 3 pixel margin holds the outer half of the rim's pen, 1.5 pixels.
    const double radius = std::min(r.width(), r.height()) / 2 - 3;
    p.setPen(QPen(colour.darker(170), 3));
    p.setBrush(colour);
    p.drawEllipse(c, radius, radius);
    // Edge spots, as on a casino chip.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (int i = 0; i < 8; ++i) {
        // Saving per spot makes every rotation start from the untransformed painter; otherwise the
        // translations and angles would add up.
        p.save();
        p.translate(c);
        p.rotate(i * 45);
        // In the rotated frame the spot reaches from 0.98 down to 0.72 of the radius, between the
        // rim and the inner disc at 0.66.
        p.drawRoundedRect(QRectF(-radius * 0.12, -radius * 0.98, radius * 0.24, radius * 0.26), 3, 3);
        p.restore();
    }
    p.setPen(QPen(Qt::white, std::max(2.0, radius * 0.05), Qt::DashLine));
    p.setBrush(colour.lighter(115));
    p.drawEllipse(c, radius * 0.66, radius * 0.66);
    fittedText(p, QRectF(c.x() - radius * 0.6, c.y() - radius * 0.45, radius * 1.2, radius * 0.9), label, Qt::white, radius * 0.55, true);
    p.restore();
}

void emoji(QPainter &p, const QRectF &r, const QString &text)
{
    // Drawn large, then scaled into the box: the colour emoji font carries bitmaps of one size.
    QImage big = canvas(160, 160);
    {
        // The inner block ends this painter before the image is read below.
        QPainter q(&big);
        QFont font(QStringLiteral("Noto Color Emoji"));
        font.setPixelSize(109);
        q.setFont(font);
        q.drawText(QRectF(0, 0, 160, 160), Qt::AlignCenter, text);
    }
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The square scratch image is stretched to r, so a box that isn't square distorts the glyph.
    p.drawImage(r, big);
    p.restore();
}

void closeIcon(QPainter &p, const QRectF &r, const Palette &palette)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = std::min(r.width(), r.height()) / 2 - 3;
    QRadialGradient fill(r.center(), radius);
    fill.setColorAt(0, palette.light);
    fill.setColorAt(1, palette.base);
    p.setBrush(fill);
    p.setPen(QPen(palette.accent, std::max(2.0, radius * 0.1)));
    p.drawEllipse(r.center(), radius, radius);
    p.setPen(QPen(palette.text, radius * 0.22, Qt::SolidLine, Qt::RoundCap));
    // The arms end at about 0.59 of the radius from the centre, and their round caps add 0.11, so
    // the cross stays inside the disc.
    const double d = radius * 0.42;
    p.drawLine(r.center() + QPointF(-d, -d), r.center() + QPointF(d, d));
    p.drawLine(r.center() + QPointF(d, -d), r.center() + QPointF(-d, d));
    p.restore();
}

void spinningTop(QPainter &p, const QRectF &r)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const double w = r.width(), h = r.height();
    QPainterPath body;
    // The outline starts at the bottom tip, climbs the left side, crosses the shoulder and returns
    // down the right. Left and right x fractions add up to 1, such as 0.15 and 0.85, so changing
    // one side means changing its partner.
    body.moveTo(r.x() + w * 0.5, r.y() + h * 0.95);
    body.cubicTo(r.x() + w * 0.2, r.y() + h * 0.7, r.x() + w * 0.02, r.y() + h * 0.45, r.x() + w * 0.15, r.y() + h * 0.32);
    body.lineTo(r.x() + w * 0.85, r.y() + h * 0.32);
    body.cubicTo(r.x() + w * 0.98, r.y() + h * 0.45, r.x() + w * 0.8, r.y() + h * 0.7, r.x() + w * 0.5, r.y() + h * 0.95);
    QLinearGradient fill(r.topLeft(), r.topRight());
    fill.setColorAt(0, QColor(0xd8, 0x43, 0x15));
    fill.setColorAt(0.5, QColor(0xff, 0xb3, 0x00));
    fill.setColorAt(1, QColor(0xd8, 0x43, 0x15));
    p.setBrush(fill);
    p.setPen(QPen(QColor(0x5d, 0x21, 0x0a), w * 0.03));
    p.drawPath(body);
    p.setBrush(QColor(0x1e, 0x88, 0xe5));
    // The ellipse is centred on the shoulder line at 0.32 of the height and hides that straight
    // edge. It must follow the body and precede the stem, whose foot overlaps it.
    p.drawEllipse(QRectF(r.x() + w * 0.14, r.y() + h * 0.24, w * 0.72, h * 0.16));
    p.setBrush(QColor(0x6d, 0x4c, 0x41));
    p.drawRoundedRect(QRectF(r.x() + w * 0.45, r.y() + h * 0.04, w * 0.1, h * 0.24), w * 0.04, w * 0.04);
    p.restore();
}

} // namespace assetgen
