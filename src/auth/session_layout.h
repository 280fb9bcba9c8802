#pragma once

#include <QRectF>
#include <QSizeF>

// Where the controls of the session screens lie, as fractions of the window (W, H) and a few fixed
// logical pixels. The screens place their tap areas with these, and the asset generator draws the
// controls of the login and game selection pictures in the same places.
namespace lakvora::layout {

// Login screen: each box of the left half is centred across the half together with its left margin.
inline QRectF loginUserBox(QSizeF s)
{
    const double W = s.width(), H = s.height();
    return {(0.5 * W - (0.18 * W + 0.23 * W)) / 2 + 0.18 * W, 0.23 * H, 0.23 * W, 35};
}
inline QRectF loginPasswordBox(QSizeF s)
{
    const QRectF user = loginUserBox(s);
    return {user.x(), user.bottom() + 30, user.width(), 35};
}
// The tap area with its margins (0.29 H above, 0.18 W to the right), as the screen lays it out.
inline QRectF loginArea(QSizeF s)
{
    const double W = s.width(), H = s.height();
    const double width = 0.16 * W + 0.18 * W;
    return {(0.5 * W - width) / 2, loginPasswordBox(s).bottom(), width, 0.29 * H + 0.085 * H};
}
// The login button as the login picture draws it: centred under its tap area, a little taller than
// 0.085 H so that the centre stays on it when the fixed pixel sizes shift the areas on smaller windows.
inline QRectF loginButton(QSizeF s)
{
    const QRectF area = loginArea(s);
    const QSizeF size(0.16 * s.width(), 0.11 * s.height());
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}
// Right half: the exit area (with its margins: 0.55 H on the left, 0.07 H below) above the 0.7 H logo,
// the pair centred vertically.
inline QRectF loginExitArea(QSizeF s)
{
    const double W = s.width(), H = s.height();
    const double width = 0.05 * W + 0.55 * H, height = 0.08 * H + 0.07 * H;
    return {0.5 * W + (0.5 * W - width) / 2, (H - (height + 0.7 * H)) / 2, width, height};
}
inline QRectF loginExitButton(QSizeF s)
{
    const QRectF area = loginExitArea(s);
    const QSizeF size(0.05 * s.width(), 0.08 * s.height());
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}
inline QRectF loginLogo(QSizeF s)
{
    const QRectF exit = loginExitArea(s);
    return {0.5 * s.width(), exit.bottom(), 0.5 * s.width(), 0.7 * s.height()};
}

// Game selection: one 16:9 picture fitted into the window, with bars where the window has another shape.
// Its name plate and exit area lie 0.08 H from its top and its two rows of five tiles are spread evenly, W
// and H being the drawn picture's, so that every control and tap area sits on what is drawn.
inline QRectF selectPicture(QSizeF s)
{
    const QSizeF drawn = QSizeF(16, 9).scaled(s, Qt::KeepAspectRatio);
    return {QPointF((s.width() - drawn.width()) / 2, (s.height() - drawn.height()) / 2), drawn};
}
inline QRectF selectNamePlate(QSizeF s)
{
    const QRectF p = selectPicture(s);
    return {p.x() + 0.215 * p.width(), p.y() + 0.08 * p.height(), 0.17 * p.width(), 0.08 * p.height()};
}
inline QRectF selectExitArea(QSizeF s)
{
    const QRectF p = selectPicture(s);
    return {p.x() + (0.215 + 0.17 + 0.435) * p.width(), p.y() + 0.08 * p.height(), 0.17 * p.width(), 0.08 * p.height()};
}
// row 0: the games; row 1: the second row. index 0 to 4 from the left.
inline QRectF selectTile(QSizeF s, int row, int index)
{
    const QRectF p = selectPicture(s);
    const double W = p.width(), H = p.height();
    const double gap = (W - 5 * 0.17 * W) / 6;
    const double top = 0.16 * H + 0.14 * H + row * (0.3 * H + 15);
    return {p.x() + gap + index * (0.17 * W + gap), p.y() + top, 0.17 * W, 0.3 * H};
}

} // namespace lakvora::layout
