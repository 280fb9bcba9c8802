#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

// Drawing helpers of the asset generator: one visual language per game, built from a palette.
namespace assetgen {

struct Palette {
    QColor deep;   // backgrounds
    QColor base;   // plates and buttons
    QColor light;  // highlights
    QColor accent; // borders, rims
    QColor text;
};

extern const Palette brand;    // Lakvora: night blue and amber
extern const Palette green;    // the green game: green and white
extern const Palette golden;   // the golden game: black and gold
extern const Palette roulette; // red, black and green felt
extern const Palette sorat;    // bright and playful

QImage canvas(int width, int height);
// A font of the display family at a pixel size; bold by default.
QFont displayFont(double pixelSize, bool bold = true);

void background(QPainter &p, const QRectF &r, const Palette &palette, int pattern);
// The label sits in the upper part, or the lower one where the screen writes its figure at the top.
void plate(QPainter &p, const QRectF &r, const Palette &palette, const QString &label, double radiusFraction = 0.22,
           bool labelBelow = false);
void button(QPainter &p, const QRectF &r, const Palette &palette, const QString &label);
void chip(QPainter &p, const QRectF &r, const QColor &colour, const QString &label);
void fittedText(QPainter &p, const QRectF &r, const QString &text, const QColor &colour, double maxPixelSize, bool outline = false);
void emoji(QPainter &p, const QRectF &r, const QString &text);
void closeIcon(QPainter &p, const QRectF &r, const Palette &palette);
void spinningTop(QPainter &p, const QRectF &r);

} // namespace assetgen
