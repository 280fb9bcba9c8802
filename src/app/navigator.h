#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QUrl>
#include <QVariantMap>

namespace lakvora {

// The one way between screens: a move replaces the whole stack with a named screen and its arguments, and
// closes any open dialog first. There is no way back.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by MyApp")
    Q_PROPERTY(QString screen READ screen NOTIFY moved)

public:
    explicit Navigator(QObject *parent = nullptr);

    // Screen name to the QML file that shows it.
    void setScreens(QHash<QString, QUrl> screens) { m_screens = std::move(screens); }
    void addScreen(const QString &name, const QUrl &url) { m_screens.insert(name, url); }
    void addDialog(const QString &name, const QUrl &url) { m_dialogs.insert(name, url); }
    // A screen that the window also makes once, hidden, when its file has loaded ahead. Such a screen has a
    // `rehearsal` property, and starts nothing while it is set.
    void addRehearsal(const QString &name) { m_rehearsed.insert(name); }

    Q_INVOKABLE void go(const QString &screen, const QVariantMap &arguments = {});
    // Opens a named dialog over the current screen; the next move closes it.
    Q_INVOKABLE void openDialog(const QString &dialog, const QVariantMap &arguments = {});
    QString screen() const { return m_screen; }
    // Has the window load every other screen's file ahead, while nothing waits on it, and rehearse the
    // screens named for it: a screen's first opening then only makes it, with its first use already past.
    void prepareScreens();

signals:
    // Dialogs close on this, before the stack changes.
    void leaving();
    // The window replaces its stack with `url` on this.
    void moved(const QUrl &url, const QVariantMap &arguments);
    // The window makes the dialog on this and opens it.
    void dialogRequested(const QUrl &url, const QVariantMap &arguments);
    // The window loads the file on this, in the background, and then makes and drops a rehearsal of it.
    void preparing(const QUrl &url, bool rehearse);

private:
    QHash<QString, QUrl> m_screens;
    QHash<QString, QUrl> m_dialogs;
    QSet<QString> m_rehearsed;
    QString m_screen;
};

} // namespace lakvora
