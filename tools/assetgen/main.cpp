// Writes the default asset pack: every picture, sound, font and animated picture the screens and the
// engine name, drawn and synthesised here, the same bytes on every run.
//   lakvora-assetgen OUTPUT_DIR SOURCE_ASSETS_DIR   (the authored files, such as the animations)
#include "auth/session_layout.h"
#include "gif.h"
#include "paint.h"
#include "sound.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QBuffer>
#include <QPainterPath>
#include <QSet>
#include <QTextStream>

#include <functional>
#include <utility>

using namespace assetgen;

namespace {

QDir g_root;
QStringList g_written;

[[noreturn]] void die(const QString &message)
{
    QTextStream(stderr) << "lakvora-assetgen: " << message << '\n';
    std::exit(1);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    const QString file = g_root.filePath(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    // Unchanged files keep their time, so that the build does not redo what depends on them.
    if (out.open(QIODevice::ReadOnly) && out.readAll() == bytes) {
        g_written.append(path);
        return;
    }
    out.close();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        die(QStringLiteral("cannot write %1").arg(file));
    g_written.append(path);
}

bool opaque(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        die(QStringLiteral("cannot encode a PNG"));
    return bytes;
}

void picture(const QString &path, int width, int height, const std::function<void(QPainter &, QRectF)> &draw)
{
    QImage image = canvas(width, height);
    {
        QPainter p(&image);
        draw(p, QRectF(0, 0, width, height));
    }
    // A picture without transparency is stored without an alpha channel: the software renderer then
    // copies it where it has to redraw, instead of blending every pixel.
    if (opaque(image))
        image = image.convertToFormat(QImage::Format_RGB32);
    writeFile(QStringLiteral("assets/") + path, png(image));
}

void plates(const QString &path, int w, int h, const Palette &palette, const QString &label, bool labelBelow = false)
{
    picture(path, w, h, [&](QPainter &p, QRectF r) { plate(p, r, palette, label, 0.22, labelBelow); });
}

void buttons(const QString &path, int w, int h, const Palette &palette, const QString &label)
{
    picture(path, w, h, [&](QPainter &p, QRectF r) { button(p, r, palette, label); });
}

// For a box that the screen scales its picture to cover: across the six monitor shapes such a box's
// proportions vary by a factor of up to 1.42 (narrowest at 5:4). A picture of the widest proportions (16:9)
// is never cut at its top or bottom and loses at most 30 % of its width, so the drawing keeps to the middle
// 70 %: the plate and its text stay whole, and a figure that the screen writes near its top stays inside.
std::function<void(QPainter &, QRectF)> coverSafe(const std::function<void(QPainter &, QRectF)> &draw)
{
    return [draw](QPainter &p, QRectF r) { draw(p, r.adjusted(0.15 * r.width(), 0, -0.15 * r.width(), 0)); };
}

QColor chipColour(int value)
{
    switch (value) {
    case 1: return QColor(0x9e, 0x9e, 0x9e);
    case 2: return QColor(0x00, 0x96, 0x88);
    case 5: return QColor(0xd3, 0x2f, 0x2f);
    case 10: return QColor(0x19, 0x76, 0xd2);
    case 50: return QColor(0xf5, 0x7c, 0x00);
    case 100: return QColor(0x21, 0x21, 0x21);
    case 500: return QColor(0x7b, 0x1f, 0xa2);
    case 1000: return QColor(0xc2, 0x18, 0x5b);
    default: return QColor(0xb8, 0x86, 0x0b);
    }
}

void chips(const QString &path, int value)
{
    picture(path, 128, 128, [&](QPainter &p, QRectF r) { chip(p, r, chipColour(value), QString::number(value)); });
}

// --- the session pictures -------------------------------------------------------------------------

const Palette amber{QColor(0x3e, 0x27, 0x00), QColor(0xff, 0xa0, 0x00), QColor(0xff, 0xd5, 0x4f), QColor(0xff, 0xf3, 0xc4),
                    QColor(0x3e, 0x27, 0x00)};

void title(QPainter &p, const QRectF &r, const QString &text, const Palette &palette)
{
    fittedText(p, r, text, palette.accent, r.height() * 0.8, true);
}

void sessionPictures()
{
    const QSizeF s(1920, 1080);
    picture(QStringLiteral("login/splash.png"), 1920, 1080, [&](QPainter &p, QRectF r) {
        background(p, r, brand, 0);
        // The screen covers the window with this picture, which a 5:4 monitor cuts by 15 % at each side:
        // the notice keeps to the middle 70 %.
        title(p, QRectF(0.15 * 1920, 0.86 * 1080, 0.7 * 1920, 90), QStringLiteral("FOR AMUSEMENT ONLY NO CASH VALUE."), brand);
    });
    picture(QStringLiteral("auth/login.png"), 1920, 1080, [&](QPainter &p, QRectF r) {
        background(p, r, brand, 1);
        p.setRenderHint(QPainter::Antialiasing);
        // The panel behind the two fields and the button.
        const QRectF user = lakvora::layout::loginUserBox(s), password = lakvora::layout::loginPasswordBox(s);
        const QRectF login = lakvora::layout::loginButton(s);
        const QRectF panel = user.united(login).adjusted(-60, -150, 60, 60);
        p.setPen(QPen(brand.accent, 4));
        p.setBrush(QColor(0, 0, 0, 120));
        p.drawRoundedRect(panel, 30, 30);
        title(p, QRectF(panel.x(), panel.y() + 20, panel.width(), 90), QStringLiteral("LAKVORA"), brand);
        fittedText(p, QRectF(panel.x(), panel.y() + 100, panel.width(), 30), QStringLiteral("PLAYER LOGIN"), brand.text, 26);
        Q_UNUSED(password); // the screen draws the two fields itself, in logical pixels
        button(p, login, amber, QStringLiteral("LOGIN"));
        button(p, lakvora::layout::loginExitButton(s), amber, QStringLiteral("EXIT"));
    });
    picture(QStringLiteral("auth/game-select.png"), 1920, 1080, [&](QPainter &p, QRectF r) {
        background(p, r, brand, 2);
        p.setRenderHint(QPainter::Antialiasing);
        const Palette nameplate{brand.deep, brand.light, brand.light, brand.accent, brand.text};
        plate(p, lakvora::layout::selectNamePlate(s), nameplate, QString(), 0.4);
        button(p, lakvora::layout::selectExitArea(s), amber, QStringLiteral("EXIT"));
        title(p, QRectF(0, 0.17 * 1080, 1920, 0.1 * 1080), QStringLiteral("CHOOSE YOUR GAME"), brand);
        const struct {
            const char *name;
            const Palette *palette;
            const char *picture;
        } tiles[] = {{"Sorat", &sorat, "\U0001F98B"},
                     {"Green Mavelo", &green, "\U0001F3A1"},
                     {"Golden Tovrin", &golden, "\U0001F451"},
                     {"Roulette", &roulette, "\U0001F3B0"},
                     {"COMING SOON", &brand, "\u23F3"}};
        for (int i = 0; i < 5; ++i) {
            const QRectF tile = lakvora::layout::selectTile(s, 0, i);
            const Palette &palette = *tiles[i].palette;
            p.setPen(QPen(palette.accent, 6));
            QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
            fill.setColorAt(0, palette.light);
            fill.setColorAt(1, palette.base);
            p.setBrush(fill);
            p.drawRoundedRect(tile.adjusted(3, 3, -3, -3), 28, 28);
            const double side = tile.width() * 0.55;
            emoji(p, QRectF(tile.center().x() - side / 2, tile.y() + tile.height() * 0.12, side, side),
                  QString::fromUtf8(tiles[i].picture));
            fittedText(p, QRectF(tile.x(), tile.bottom() - tile.height() * 0.3, tile.width(), tile.height() * 0.22),
                       QString::fromLatin1(tiles[i].name), palette.text, 40, true);
            const QRectF more = lakvora::layout::selectTile(s, 1, i);
            p.setPen(QPen(QColor(255, 255, 255, 40), 3, Qt::DashLine));
            p.setBrush(QColor(255, 255, 255, 14));
            p.drawRoundedRect(more.adjusted(3, 3, -3, -3), 28, 28);
        }
    });
    picture(QStringLiteral("CLOSE.png"), 128, 128, [&](QPainter &p, QRectF r) { closeIcon(p, r, green); });
}

// --- the four games -------------------------------------------------------------------------------

void greenPictures()
{
    picture(QStringLiteral("green_game/bakcground.png"), 1920, 1080, [](QPainter &p, QRectF r) {
        background(p, r, green, 0);
        // The screen writes its identifier in black in the top-left corner: a pale label behind it, wide
        // enough to stay under the text where a narrower window crops the picture's sides (5:4 crops 15 %).
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(green.accent, 3));
        p.setBrush(QColor(0xdc, 0xf2, 0xe0));
        const QRectF label(-40, -40, 0.27 * r.width() + 40, 0.088 * r.height() + 40);
        p.drawRoundedRect(label, 36, 36);
        p.restore();
    });
    // The plates and buttons that the screen writes white figures on are deeper than the pack's green, so
    // that every figure reads at 4.5:1 or better.
    const Palette greenDeep{green.deep, green.base.darker(160), green.base, green.accent, green.text};
    plates(QStringLiteral("green_game/USER.png"), 422, 76, greenDeep, QString());
    picture(QStringLiteral("green_game/timer.png"), 202, 205, [&](QPainter &p, QRectF r) {
        plate(p, r, greenDeep, QString(), 0.5);
        fittedText(p, QRectF(0, 12, r.width(), 34), QStringLiteral("TIME"), green.text, 26);
    });
    // The value plates (0.107 W by 0.1 H) and the bet options (0.07 W by 0.075 H) cover their boxes, drawn
    // at the boxes' proportions at 16:9.
    for (const auto &[file, label] : {std::pair{"balance", "BALANCE"}, std::pair{"totalbet", "TOTAL BET"}, std::pair{"winning", "WIN"}})
        picture(QStringLiteral("green_game/options/%1.png").arg(QLatin1String(file)), 304, 160,
                coverSafe([&, label](QPainter &p, QRectF r) { plate(p, r, greenDeep, QLatin1String(label), 0.22, true); }));
    for (const auto &[file, label] : {std::pair{"betok", "BET OK"}, std::pair{"clear", "CLEAR"}, std::pair{"double", "DOUBLE"}})
        picture(QStringLiteral("green_game/options/%1.png").arg(QLatin1String(file)), 234, 141,
                coverSafe([label](QPainter &p, QRectF r) { button(p, r, green, QLatin1String(label)); }));
    // The digits on these buttons are black: a pale green.
    buttons(QStringLiteral("green_game/butonn green.png"), 125, 135,
            Palette{green.deep, green.light, QColor(0xb9, 0xf6, 0xca), green.accent, green.text}, QString());
    for (int value : {1, 5, 10, 50, 100, 500, 1000, 5000})
        chips(QStringLiteral("green_game/chips/chip%1.png").arg(value), value);
    picture(QStringLiteral("green_game/chips/trash.png"), 128, 128, [](QPainter &p, QRectF r) {
        closeIcon(p, r, green);
        emoji(p, r.adjusted(28, 28, -28, -28), QStringLiteral("\U0001F5D1"));
    });
}

// The golden game's pale plates, for black texts.
const Palette goldenLight{golden.light, golden.light.lighter(110), Qt::white, golden.accent, Qt::black};

void goldenPictures()
{
    picture(QStringLiteral("golden_game/demo/BG.png"), 1920, 1080, [](QPainter &p, QRectF r) { background(p, r, golden, 2); });
    picture(QStringLiteral("golden_game/demo/Last 10 Data.png"), 300, 44,
            [](QPainter &p, QRectF r) { fittedText(p, r, QStringLiteral("Last 10 Data"), golden.light, 36, true); });
    buttons(QStringLiteral("golden_game/demo/betok.png"), 250, 56, golden, QStringLiteral("BET OK"));
    buttons(QStringLiteral("golden_game/demo/take.png"), 250, 56, golden, QStringLiteral("TAKE"));
    buttons(QStringLiteral("golden_game/demo/cancelbet.png"), 384, 57, golden, QStringLiteral("CANCEL BET"));
    buttons(QStringLiteral("golden_game/demo/cancelsb.png"), 326, 46, golden, QStringLiteral("CANCEL SPECIFIC BET"));
    // Pale under the black notice the screen writes on it, the only amusement notice of the screen.
    plates(QStringLiteral("golden_game/demo/bottam line.png"), 1300, 70, goldenLight, QString());
    for (int value : {1, 5, 10, 50, 100, 500, 5000})
        chips(QStringLiteral("golden_game/demo/coin_images/%1.png").arg(value), value);
    plates(QStringLiteral("golden_game/demo/coinleftbg.png"), 520, 130, golden, QString());
    plates(QStringLiteral("golden_game/demo/coinrightbg.png"), 520, 130, golden, QString());
    picture(QStringLiteral("golden_game/demo/firebox.png"), 154, 65, [](QPainter &p, QRectF r) {
        plate(p, r, golden, QString(), 0.3);
        emoji(p, QRectF(r.center().x() - 24, r.center().y() - 24, 48, 48), QStringLiteral("\U0001F525"));
    });
    for (int n = 0; n <= 9; ++n) {
        picture(QStringLiteral("golden_game/demo/select_numbers/%1.png").arg(n), 83, 108, [n](QPainter &p, QRectF r) {
            plate(p, r, golden, QString(), 0.2);
            fittedText(p, r, QString::number(n), golden.light, 72, true);
        });
    }
    picture(QStringLiteral("golden_game/images/Score.png"), 200, 40,
            [](QPainter &p, QRectF r) { fittedText(p, r, QStringLiteral("SCORE"), golden.light, 32, true); });
    picture(QStringLiteral("golden_game/images/Winner.png"), 200, 40,
            [](QPainter &p, QRectF r) { fittedText(p, r, QStringLiteral("WINNER"), golden.light, 32, true); });
    picture(QStringLiteral("golden_game/images/Time.png"), 160, 34,
            [](QPainter &p, QRectF r) { fittedText(p, r, QStringLiteral("TIME"), golden.light, 28, true); });
    plates(QStringLiteral("golden_game/images/left.png"), 163, 162, golden, QString());
    plates(QStringLiteral("golden_game/images/right.png"), 163, 108, golden, QString());
    picture(QStringLiteral("golden_game/rive/bb.png"), 384, 110, [](QPainter &p, QRectF r) { plate(p, r, goldenLight, QString(), 0.45); });
}

void roulettePictures()
{
    picture(QStringLiteral("roullet/bg.png"), 1920, 1080, [](QPainter &p, QRectF r) { background(p, r, roulette, 3); });
    // 0.32 H high, so no wider than 3.9 times that for a 5:4 monitor.
    picture(QStringLiteral("roullet/table.png"), 1280, 346, [](QPainter &p, QRectF r) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(roulette.deep);
        p.setPen(QPen(roulette.accent, 6));
        p.drawRoundedRect(r.adjusted(3, 3, -3, -3), 20, 20);
        // Zero, then three rows of twelve numbers in their colours.
        const double cell = (r.width() - 40) / 13.0, row = (r.height() - 40) / 3.0;
        const QSet<int> reds{1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36};
        QRectF zero(20, 20, cell, row * 3);
        p.setBrush(roulette.deep.lighter(130));
        p.setPen(QPen(Qt::white, 2));
        p.drawRect(zero);
        fittedText(p, zero, QStringLiteral("0"), Qt::white, 48);
        for (int n = 1; n <= 36; ++n) {
            const int column = (n - 1) / 3, line = 2 - (n - 1) % 3;
            const QRectF box(20 + cell * (column + 1), 20 + row * line, cell, row);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(box);
            p.setPen(Qt::NoPen);
            p.setBrush(reds.contains(n) ? roulette.base : QColor(0x11, 0x11, 0x11));
            p.drawEllipse(box.center(), cell * 0.32, cell * 0.32);
            fittedText(p, box, QString::number(n), Qt::white, 30);
        }
    });
    plates(QStringLiteral("roullet/score.png"), 300, 140, roulette, QStringLiteral("SCORE"));
    plates(QStringLiteral("roullet/winner.png"), 300, 119, roulette, QStringLiteral("WINNER"));
    plates(QStringLiteral("roullet/tIMER 1.png"), 442, 108, roulette, QString());
    for (int value : {1, 5, 10, 50, 100, 500, 1000, 5000})
        chips(QStringLiteral("roullet/chip/chip-%1.png").arg(value), value);
    const auto strip = [](const QString &path, int w, int h, const QString &text) {
        picture(path, w, h, [&](QPainter &p, QRectF r) {
            plate(p, r, roulette, QString(), 0.45);
            fittedText(p, r, text, roulette.accent, h * 0.55);
        });
    };
    // These take their width from their height, a fraction of the window's: proportions narrow enough that
    // the side panels (2/7 of the width) and the bottom strip hold them at 5:4, the narrowest monitor.
    strip(QStringLiteral("roullet/Group 247.png"), 264, 33, QStringLiteral("PLACE YOUR BETS"));
    strip(QStringLiteral("roullet/Group 265.png"), 260, 65, QStringLiteral("LAST 5"));
    strip(QStringLiteral("roullet/Group 237.png"), 264, 33, QStringLiteral("GOOD LUCK"));
    strip(QStringLiteral("roullet/Group 249.png"), 645, 86, QStringLiteral("FOR AMUSEMENT ONLY NO CASH VALUE."));
    strip(QStringLiteral("roullet/Group 250.png"), 356, 81, QStringLiteral("MIN 1   MAX 5000"));
    buttons(QStringLiteral("roullet/Group 239.png"), 180, 60, roulette, QStringLiteral("EXIT"));
    buttons(QStringLiteral("roullet/take.png"), 150, 54, roulette, QStringLiteral("TAKE"));
    buttons(QStringLiteral("roullet/betok.png"), 150, 54, roulette, QStringLiteral("BET OK"));

    // The animated title: a gleam runs across it.
    QList<QImage> frames;
    for (int f = 0; f < 16; ++f) {
        QImage frame(480, 140, QImage::Format_RGB32);
        frame.fill(roulette.base.darker(160));
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gleam(QPointF(-200 + f * 55, 0), QPointF(-80 + f * 55, 140));
        gleam.setColorAt(0, roulette.accent);
        gleam.setColorAt(0.5, Qt::white);
        gleam.setColorAt(1, roulette.accent);
        QPainterPath text;
        QFont font = displayFont(76);
        text.addText(QPointF(0, 0), font, QStringLiteral("ROULETTE"));
        const QRectF bounds = text.boundingRect();
        p.translate(240 - bounds.center().x(), 70 - bounds.center().y());
        p.setPen(QPen(Qt::black, 4));
        p.setBrush(gleam);
        p.drawPath(text);
        p.end();
        frames.append(frame);
    }
    writeFile(QStringLiteral("assets/roullet/tovrin animation.gif"), loopingGif(frames, 8));
}

void soratPictures()
{
    // The background and the plates that the screen writes white texts on are deeper than the pack's
    // orange, so that every text reads at 4.5:1 or better.
    const Palette soratDeep{sorat.deep, sorat.base.darker(190), sorat.light, sorat.accent, sorat.text};
    picture(QStringLiteral("sorat_game/bg.png"), 1920, 1080, [&](QPainter &p, QRectF r) { background(p, r, soratDeep, 3); });
    picture(QStringLiteral("sorat_game/massage.png"), 640, 65, [](QPainter &p, QRectF r) {
        plate(p, r, sorat, QString(), 0.45);
        fittedText(p, r, QStringLiteral("FOR AMUSEMENT ONLY NO CASH VALUE."), sorat.text, 30);
    });
    picture(QStringLiteral("sorat_game/Icon-close.png"), 96, 96, [](QPainter &p, QRectF r) { closeIcon(p, r, sorat); });
    picture(QStringLiteral("sorat_game/Icon-more.png"), 96, 96, [](QPainter &p, QRectF r) {
        closeIcon(p, r, sorat);
        p.fillRect(r.adjusted(18, 18, -18, -18), sorat.base);
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRectF(26, 30 + i * 16, 44, 8), Qt::white);
    });
    // The screen writes the two figures of this plate 30 px above its bottom, spread over its width: the
    // first a little left of the middle, the second at three quarters, on every monitor. Each label stands
    // over its figure, in the top third, which the figures never reach.
    picture(QStringLiteral("sorat_game/MIn-max.png"), 326, 190, [&](QPainter &p, QRectF r) {
        plate(p, r, soratDeep, QString());
        const double top = r.height() * 0.07, band = r.height() * 0.28;
        for (const auto &[centre, label] : {std::pair{0.435, "MIN"}, std::pair{0.75, "MAX"}})
            fittedText(p, QRectF(r.width() * (centre - 0.15), top, r.width() * 0.3, band), QLatin1String(label), sorat.text, band * 0.6);
    });
    // The screen writes its two figures one above the other at 58 % of this plate's width, their heights
    // following the monitor's: each label stands to the left of its figure, clear of it at every shape.
    picture(QStringLiteral("sorat_game/Play-win.png"), 346, 160, [&](QPainter &p, QRectF r) {
        plate(p, r, soratDeep, QString(), 0.22);
        const double band = r.height() * 0.3;
        for (const auto &[middle, label] : {std::pair{0.3, "PLAY"}, std::pair{0.7, "WIN"}})
            fittedText(p, QRectF(r.width() * 0.1, r.height() * middle - band / 2, r.width() * 0.4, band), QLatin1String(label), sorat.text,
                       band * 0.7);
    });
    plates(QStringLiteral("sorat_game/chip_box.png"), 883, 140, sorat, QString());
    picture(QStringLiteral("sorat_game/lastdatabox.png"), 902, 248, [](QPainter &p, QRectF r) {
        plate(p, r, sorat, QString(), 0.12);
        fittedText(p, QRectF(0, 8, r.width(), 60), QStringLiteral("Last 10 Data"), sorat.light, 44, true);
    });
    for (int value : {1, 2, 5, 10, 100, 500, 1000})
        chips(QStringLiteral("sorat_game/chips/%1.png").arg(value), value);
    buttons(QStringLiteral("sorat_game/Button-Bet.png"), 200, 80, sorat, QStringLiteral("BET"));
    buttons(QStringLiteral("sorat_game/Button-Take.png"), 200, 80, sorat, QStringLiteral("TAKE"));
    buttons(QStringLiteral("sorat_game/Button-Rebet.png"), 200, 80, sorat, QStringLiteral("REBET"));
    buttons(QStringLiteral("sorat_game/Button-Double Up.png"), 200, 80, sorat, QStringLiteral("DOUBLE UP"));
    buttons(QStringLiteral("sorat_game/Button-Clear.png"), 200, 80, sorat, QStringLiteral("CLEAR"));
    // The twelve pictures, in the order of the picture table.
    const struct {
        const char *file;
        const char *picture; // empty: drawn here
    } icons[] = {{"umbrella", "\u2602\uFE0F"}, {"ball", "\u26BD"},        {"sun", "\u2600\uFE0F"}, {"lamp", "\U0001FA94"},
                 {"bull", "\U0001F402"},       {"bucket", "\U0001FAA3"},  {"kite", "\U0001FA81"},  {"top", ""},
                 {"rose", "\U0001F339"},       {"buttfly", "\U0001F98B"}, {"egirl", "\U0001F467"}, {"rabbit", "\U0001F407"}};
    for (const auto &icon : icons) {
        picture(QStringLiteral("sorat_game/icons/%1.png").arg(QLatin1String(icon.file)), 128, 128, [&](QPainter &p, QRectF r) {
            if (*icon.picture)
                emoji(p, r.adjusted(4, 4, -4, -4), QString::fromUtf8(icon.picture));
            else
                spinningTop(p, r.adjusted(14, 6, -14, -6));
        });
    }
}

// --- sounds ---------------------------------------------------------------------------------------

void mp3(const QString &path, const std::vector<float> &samples, QTemporaryDir &scratch)
{
    const QString in = scratch.filePath(QStringLiteral("cue.wav")), out = scratch.filePath(QStringLiteral("cue.mp3"));
    QFile wavFile(in);
    if (!wavFile.open(QIODevice::WriteOnly) || wavFile.write(wav(samples)) < 0)
        die(QStringLiteral("cannot write %1").arg(in));
    wavFile.close();
    QProcess lame;
    lame.start(QStringLiteral("lame"), {QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), in, out});
    if (!lame.waitForFinished(60000) || lame.exitStatus() != QProcess::NormalExit || lame.exitCode() != 0)
        die(QStringLiteral("lame could not encode %1: %2").arg(path, QString::fromLocal8Bit(lame.readAllStandardError())));
    QFile encoded(out);
    if (!encoded.open(QIODevice::ReadOnly))
        die(QStringLiteral("lame wrote nothing for %1").arg(path));
    writeFile(QStringLiteral("assets/") + path, encoded.readAll());
}

void sounds()
{
    QTemporaryDir scratch;
    const Voice greenVoice{523.25, 0.2}, goldenVoice{392.0, 0.6}, rouletteVoice{329.6, 0.4}, soratVoice{659.3, 0.1};
    mp3(QStringLiteral("green_game/mp3/timer.mp3"), timerCue(greenVoice), scratch);
    mp3(QStringLiteral("green_game/mp3/wheel.mp3"), wheelCue(greenVoice, 4.0), scratch);
    mp3(QStringLiteral("green_game/mp3/wina.mp3"), winCue(greenVoice), scratch);
    writeFile(QStringLiteral("assets/golden_game/mp3/wheelStart.wav"), wav(wheelCue(goldenVoice, 4.5)));
    writeFile(QStringLiteral("assets/golden_game/mp3/win.WAV"), wav(winCue(goldenVoice)));
    mp3(QStringLiteral("golden_game/mp3/timer.mp3"), timerCue(goldenVoice), scratch);
    mp3(QStringLiteral("roullet/rive/rollet_audio.mp3"), wheelCue(rouletteVoice, 5.0), scratch);
    mp3(QStringLiteral("sorat_game/mp3/nomore.mp3"), timerCue(soratVoice), scratch);
    mp3(QStringLiteral("sorat_game/mp3/sorat.mp3"), wheelCue(soratVoice, 4.0), scratch);
    mp3(QStringLiteral("sorat_game/mp3/win.mp3"), winCue(soratVoice), scratch);
}

// --- fonts ----------------------------------------------------------------------------------------

void fonts()
{
    const struct {
        const char *family; // the name the screens use
        const char *source;
    } map[] = {
        {"DigitalDismay", "/usr/share/fonts/truetype/dseg/DSEG7Classic-Bold.ttf"},
        {"FalstaffMTStd", "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf"},
        {"AbrilFatface", "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf"},
    };
    QJsonObject families;
    for (const auto &entry : map) {
        QFile source(QString::fromLatin1(entry.source));
        if (!source.open(QIODevice::ReadOnly))
            die(QStringLiteral("missing font %1 (scripts/install-deps installs it)").arg(source.fileName()));
        const QString name = QFileInfo(source.fileName()).fileName();
        writeFile(QStringLiteral("fonts/") + name, source.readAll());
        families.insert(QLatin1String(entry.family), name);
    }
    writeFile(QStringLiteral("fonts/families.json"), QJsonDocument(families).toJson(QJsonDocument::Indented));
}

// Pictures that the animation files use as layers.
void animationPictures()
{
    picture(QStringLiteral("roullet/rive/ball_orbit.png"), 540, 540, [](QPainter &p, QRectF r) {
        p.setRenderHint(QPainter::Antialiasing);
        QRadialGradient ball(QPointF(r.center().x() - 5, 52), 22);
        ball.setColorAt(0, Qt::white);
        ball.setColorAt(1, QColor(0xb0, 0xb0, 0xb0));
        p.setBrush(ball);
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.drawEllipse(QPointF(r.center().x(), 58), 17, 17);
    });
    picture(QStringLiteral("golden_game/rive/centre_star.png"), 220, 220, [](QPainter &p, QRectF r) {
        p.setRenderHint(QPainter::Antialiasing);
        QPolygonF star;
        for (int i = 0; i < 16; ++i) {
            const double a = i * M_PI / 8, radius = i % 2 ? 52 : 104;
            star << r.center() + QPointF(std::sin(a), -std::cos(a)) * radius;
        }
        QRadialGradient fill(r.center(), 104);
        fill.setColorAt(0, golden.text);
        fill.setColorAt(1, golden.accent);
        p.setBrush(fill);
        p.setPen(QPen(QColor(0x3a, 0x2a, 0x05), 4));
        p.drawPolygon(star);
        p.setBrush(golden.deep);
        p.drawEllipse(r.center(), 30, 30);
    });
}

// The authored files of the pack (the animations) go in as they are.
void copySources(const QDir &sources)
{
    QStringList files;
    QDirIterator it(sources.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(sources.relativeFilePath(it.next()));
    files.sort();
    for (const QString &file : files) {
        QFile in(sources.filePath(file));
        if (!in.open(QIODevice::ReadOnly))
            die(QStringLiteral("cannot read %1").arg(in.fileName()));
        writeFile(QStringLiteral("assets/") + file, in.readAll());
    }
}

void manifest()
{
    g_written.sort();
    QByteArray text = "# sha256  bytes  path, of every file of the pack\n";
    for (const QString &path : std::as_const(g_written)) {
        QFile file(g_root.filePath(path));
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        text += QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + "  " + QByteArray::number(bytes.size()) + "  "
                + path.toUtf8() + '\n';
    }
    g_written.clear();
    writeFile(QStringLiteral("manifest.txt"), text);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3)
        die(QStringLiteral("usage: lakvora-assetgen OUTPUT_DIR SOURCE_ASSETS_DIR"));
    g_root = QDir(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(g_root.path()))
        die(QStringLiteral("cannot make %1").arg(g_root.path()));
    sessionPictures();
    greenPictures();
    goldenPictures();
    roulettePictures();
    soratPictures();
    animationPictures();
    copySources(QDir(QString::fromLocal8Bit(argv[2])));
    sounds();
    fonts();
    manifest();
    return 0;
}
