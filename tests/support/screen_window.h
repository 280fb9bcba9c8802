#pragma once

// The program's real window in a test: the screens as a player sees them, their items found by objectName,
// their rectangles in window coordinates, taps at their centres.
#include "app/startup.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace lakvora::test {

struct ScreenWindow {
    explicit ScreenWindow(QSize size)
    {
        window = startup::loadWindow(engine);
        QString error;
        startup::enterFullScreen(*window, -1, true, error);
        window->resize(size);
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the window was not shown");
    }

    // Screens hang in the visual tree, not always in the object tree.
    static QQuickItem *find(QQuickItem *root, const QString &name)
    {
        if (root->objectName() == name)
            return root;
        for (QQuickItem *child : root->childItems()) {
            if (QQuickItem *found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // The property (the text, by default) of the items prefix0 to prefix9 under `root`.
    static QStringList row(QQuickItem *root, const QString &prefix, const char *property = "text")
    {
        QStringList out;
        for (int i = 0; i < 10; ++i)
            out.append(find(root, prefix + QString::number(i))->property(property).toString());
        return out;
    }
    QStringList row(const QString &prefix, const char *property = "text") const { return row(window->contentItem(), prefix, property); }
    QQuickItem *item(const QString &name) const { return find(window->contentItem(), name); }
    QQuickItem *item(const char *name) const { return item(QLatin1String(name)); }
    QRectF rect(const QString &name) const
    {
        QQuickItem *found = item(name);
        if (!found)
            qFatal("no item %s", qPrintable(name));
        return found->mapRectToScene(QRectF(0, 0, found->width(), found->height()));
    }
    QRectF rect(const char *name) const { return rect(QLatin1String(name)); }
    void tap(const QString &name) const { QTest::mouseClick(window, Qt::LeftButton, {}, rect(name).center().toPoint()); }
    void tap(const char *name) const { tap(QLatin1String(name)); }
    void tapItem(QQuickItem *target) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {}, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }
    // One frame rendered: rows and columns place their children when the window polishes them.
    void frame() const
    {
        QSignalSpy rendered(window, &QQuickWindow::afterRendering);
        window->update();
        rendered.wait(2000);
    }
    QString text(const char *name) const { return item(name)->property("text").toString(); }
    QObject *screen() const { return window->findChild<QQuickItem *>(QStringLiteral("stack"))->property("currentItem").value<QObject *>(); }
    // The open dialog of that name, or null.
    QObject *openDialog(const char *name) const
    {
        QObject *dialog = window->findChild<QObject *>(QLatin1String(name));
        return dialog && dialog->property("opened").toBool() ? dialog : nullptr;
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
};

// Within a pixel: the layouts are fractions of the window, and centring anchors round to whole pixels.
inline bool near(const QRectF &actual, const QRectF &expected)
{
    const auto close = [](qreal a, qreal b) { return qAbs(a - b) <= 1.0; };
    return close(actual.x(), expected.x()) && close(actual.y(), expected.y()) && close(actual.width(), expected.width())
           && close(actual.height(), expected.height());
}

inline QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

#define COMPARE_RECT(actual, expected)                                                                                                     \
    QVERIFY2(::lakvora::test::near(actual, expected),                                                                                      \
             qPrintable(::lakvora::test::describe(actual) + QStringLiteral(" expected ") + ::lakvora::test::describe(expected)))

// The six shapes of kiosk monitors every screen is checked at: 16:9, 16:10, 4:3 and 5:4.
inline void addSizes()
{
    QTest::addColumn<QSize>("size");
    for (const QSize size : {QSize(1920, 1080), QSize(1366, 768), QSize(1280, 800), QSize(1920, 1200), QSize(1024, 768), QSize(1280, 1024)})
        QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()))) << size;
}

// A player's name wider than any plate: the login screen takes names of any length.
inline const QString widestName = QStringLiteral("Maximiliana-Wolkenstein-Oberhausen-Hohenzollern-Sigmaringen-Tyrol");

// The items under `root` in the order they are painted: an item before its children, siblings by z and
// then in the order they were declared.
inline void paintOrder(QQuickItem *root, QList<QQuickItem *> &out)
{
    out.append(root);
    QList<QQuickItem *> children = root->childItems();
    std::stable_sort(children.begin(), children.end(), [](QQuickItem *a, QQuickItem *b) { return a->z() < b->z(); });
    for (QQuickItem *child : children)
        paintOrder(child, out);
}

// A text item that shows something.
inline bool shownText(const QQuickItem *item)
{
    return item->inherits("QQuickText") && item->isVisible() && item->opacity() > 0
           && !item->property("text").toString().trimmed().isEmpty();
}

inline QString textName(const QQuickItem *item)
{
    return QStringLiteral("%1 '%2'").arg(item->objectName(), item->property("text").toString());
}

// Where a text item draws its text in its own box, by its size, paddings and alignment.
inline QRectF drawnText(const QQuickItem *item)
{
    const qreal paintedWidth = item->property("paintedWidth").toReal();
    const qreal paintedHeight = item->property("paintedHeight").toReal();
    const qreal left = item->property("leftPadding").toReal(), right = item->property("rightPadding").toReal();
    const qreal top = item->property("topPadding").toReal(), bottom = item->property("bottomPadding").toReal();
    const int horizontal = item->property("horizontalAlignment").toInt();
    const int vertical = item->property("verticalAlignment").toInt();
    const qreal x = horizontal & Qt::AlignHCenter ? (item->width() - paintedWidth) / 2
                    : horizontal & Qt::AlignRight ? item->width() - right - paintedWidth
                                                  : left;
    const qreal y = vertical & Qt::AlignVCenter  ? (item->height() - paintedHeight) / 2
                    : vertical & Qt::AlignBottom ? item->height() - bottom - paintedHeight
                                                 : top;
    return {x, y, paintedWidth, paintedHeight};
}

// Every visible text under `root` that is drawn beyond its own box, or beyond the item it is placed on (its
// plate, past the rows and columns between them), as "NAME 'TEXT': why"; within a pixel, since drawn sizes
// are whole pixels.
inline QStringList textsOffTheirPlates(QQuickItem *root)
{
    QStringList found;
    QList<QQuickItem *> items;
    paintOrder(root, items);
    for (QQuickItem *item : items) {
        if (!shownText(item))
            continue;
        const QString name = textName(item);
        const QRectF text = drawnText(item);
        const qreal inner = item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
        if (text.width() > inner + 1)
            found.append(QStringLiteral("%1: %2 px wide in a box of %3").arg(name).arg(text.width()).arg(inner));
        // The plate: the nearest enclosing item that is not a Row or Column, which only grow with what they hold.
        QQuickItem *plate = item->parentItem();
        while (plate && (plate->inherits("QQuickBasePositioner") || plate->width() <= 0 || plate->height() <= 0))
            plate = plate->parentItem();
        if (!plate)
            continue;
        const QRectF drawn = item->mapRectToItem(plate, text);
        if (!QRectF(-1, -1, plate->width() + 2, plate->height() + 2).contains(drawn))
            found.append(QStringLiteral("%1: drawn at %2 on %3 %4x%5")
                             .arg(name, describe(drawn), plate->objectName())
                             .arg(plate->width())
                             .arg(plate->height()));
    }
    return found;
}

// Relative luminance and contrast ratio as the usual accessibility guidelines define them.
inline qreal luminance(const QColor &c)
{
    const auto linear = [](qreal v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
inline qreal contrast(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every visible text of the window that does not stand out from what is drawn behind it by at least
// `least` to 1, as "NAME 'TEXT': ratio at where". What lies behind is the window drawn with every text
// hidden, read inside the box the text draws in; a text passes when nine tenths of those pixels give the
// ratio, so that a plate's rim or a picture's fine line under a corner of the box does not fail it.
inline QStringList textsOfLowContrast(QQuickWindow *window, qreal least = 4.5)
{
    QList<QQuickItem *> items;
    paintOrder(window->contentItem(), items);
    QList<QQuickItem *> texts;
    for (QQuickItem *item : items) {
        if (shownText(item))
            texts.append(item);
    }
    QList<qreal> opacities;
    for (QQuickItem *text : texts) {
        opacities.append(text->opacity());
        text->setOpacity(0);
    }
    const QImage behind = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    for (qsizetype i = 0; i < texts.size(); ++i)
        texts[i]->setOpacity(opacities[i]);

    QStringList found;
    const qreal scale = qreal(behind.width()) / window->width();
    for (QQuickItem *text : texts) {
        qreal opacity = 1;
        for (const QQuickItem *up = text; up; up = up->parentItem())
            opacity *= up->opacity();
        const QColor colour = text->property("color").value<QColor>();
        const float alpha = colour.alphaF() * float(opacity);
        const QRectF drawn = text->mapRectToScene(drawnText(text));
        const QRect box = QRectF(drawn.topLeft() * scale, drawn.size() * scale).toAlignedRect().intersected(behind.rect());
        QList<qreal> ratios;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x) {
                const QColor back = QColor::fromRgb(behind.pixel(x, y));
                // A translucent text is seen mixed with what lies behind it.
                const QColor seen = QColor::fromRgbF(alpha * colour.redF() + (1 - alpha) * back.redF(),
                                                     alpha * colour.greenF() + (1 - alpha) * back.greenF(),
                                                     alpha * colour.blueF() + (1 - alpha) * back.blueF());
                ratios.append(contrast(seen, back));
            }
        }
        if (ratios.isEmpty())
            continue;
        std::sort(ratios.begin(), ratios.end());
        const qreal ratio = ratios.at(ratios.size() / 10);
        if (ratio < least)
            found.append(QStringLiteral("%1: %2:1 at %3").arg(textName(text)).arg(ratio, 0, 'f', 2).arg(describe(QRectF(box))));
    }
    return found;
}

// Every visible picture of the window that is drawn partly outside it, as "NAME FILE: where".
inline QStringList picturesOffTheWindow(QQuickWindow *window)
{
    QStringList found;
    QList<QQuickItem *> items;
    paintOrder(window->contentItem(), items);
    const QRectF screen(-1, -1, window->width() + 2, window->height() + 2);
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickImage") || !item->isVisible() || item->opacity() == 0 || item->width() <= 0 || item->height() <= 0
            || item->property("source").toUrl().isEmpty())
            continue;
        // Fitted and unscaled pictures are drawn centred at their painted size; the others fill their box
        // (a covering one is cut to it).
        const int fill = item->property("fillMode").toInt();
        const bool centred = fill == 1 /* PreserveAspectFit */ || fill == 6 /* Pad */;
        const qreal w = centred ? item->property("paintedWidth").toReal() : item->width();
        const qreal h = centred ? item->property("paintedHeight").toReal() : item->height();
        QRectF drawn((item->width() - w) / 2, (item->height() - h) / 2, w, h);
        drawn = item->mapRectToScene(drawn);
        if (!screen.contains(drawn))
            found.append(QStringLiteral("%1 %2: %3").arg(item->objectName(), item->property("source").toUrl().fileName(), describe(drawn)));
    }
    return found;
}

} // namespace lakvora::test
