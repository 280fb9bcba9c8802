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

// Every visible text under `root` that is drawn beyond its own box, or beyond the item it is placed on (its
// plate, past the rows and columns between them), as "NAME 'TEXT': why"; within a pixel, since drawn sizes
// are whole pixels.
inline QStringList textsOffTheirPlates(QQuickItem *root)
{
    QStringList found;
    QList<QQuickItem *> items;
    paintOrder(root, items);
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickText") || !item->isVisible() || item->opacity() == 0 || item->property("text").toString().isEmpty())
            continue;
        const QString name = QStringLiteral("%1 '%2'").arg(item->objectName(), item->property("text").toString());
        const qreal paintedWidth = item->property("paintedWidth").toReal();
        const qreal paintedHeight = item->property("paintedHeight").toReal();
        const qreal left = item->property("leftPadding").toReal(), right = item->property("rightPadding").toReal();
        const qreal top = item->property("topPadding").toReal(), bottom = item->property("bottomPadding").toReal();
        if (paintedWidth > item->width() - left - right + 1)
            found.append(QStringLiteral("%1: %2 px wide in a box of %3").arg(name).arg(paintedWidth).arg(item->width() - left - right));
        // Where the text is drawn in its box, by its alignment.
        const int horizontal = item->property("horizontalAlignment").toInt();
        const int vertical = item->property("verticalAlignment").toInt();
        const qreal x = horizontal & Qt::AlignHCenter ? (item->width() - paintedWidth) / 2
                        : horizontal & Qt::AlignRight ? item->width() - right - paintedWidth
                                                      : left;
        const qreal y = vertical & Qt::AlignVCenter  ? (item->height() - paintedHeight) / 2
                        : vertical & Qt::AlignBottom ? item->height() - bottom - paintedHeight
                                                     : top;
        // The plate: the nearest enclosing item that is not a Row or Column, which only grow with what they hold.
        QQuickItem *plate = item->parentItem();
        while (plate && (plate->inherits("QQuickBasePositioner") || plate->width() <= 0 || plate->height() <= 0))
            plate = plate->parentItem();
        if (!plate)
            continue;
        const QRectF drawn = item->mapRectToItem(plate, QRectF(x, y, paintedWidth, paintedHeight));
        if (!QRectF(-1, -1, plate->width() + 2, plate->height() + 2).contains(drawn))
            found.append(QStringLiteral("%1: drawn at %2 on %3 %4x%5")
                             .arg(name, describe(drawn), plate->objectName())
                             .arg(plate->width())
                             .arg(plate->height()));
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
