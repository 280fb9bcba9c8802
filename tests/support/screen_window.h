#pragma once

// The program's real window in a test: the screens as a player sees them, their items found by objectName,
// their rectangles in window coordinates, taps at their centres.
#include "app/startup.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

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

// The two window sizes every screen is checked at.
inline void addSizes()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1920x1080") << QSize(1920, 1080);
    QTest::newRow("1280x800") << QSize(1280, 800);
}

} // namespace lakvora::test
