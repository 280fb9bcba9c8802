/*
 * Turns screen and dialog names into URLs and announces them by signal; whoever is connected does
 * the loading and showing. An unknown name logs a warning and changes nothing.
 */
#include "navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcNavigation, "lakvora.navigation")

namespace lakvora {

Navigator::Navigator(QObject *parent) : QObject(parent) {}

void Navigator::go(const QString &screen, const QVariantMap &arguments)
{
    const auto it = m_screens.constFind(screen);
    if (it == m_screens.constEnd()) {
        qCWarning(lcNavigation) << "No screen named" << screen;
        return;
    }
    qCDebug(lcNavigation) << "to" << screen;
    // Set before the signals, so that handlers and bindings on `screen`, notified by moved, read
    // the new name.
    m_screen = screen;
    emit leaving();
    emit moved(*it, arguments);
}

} // namespace lakvora

namespace lakvora {

void Navigator::prepareScreens()
{
    // Before the first move m_screen is empty, so no named screen is skipped.
    for (auto it = m_screens.constBegin(); it != m_screens.constEnd(); ++it) {
        if (it.key() != m_screen)
            emit preparing(it.value(), m_rehearsed.contains(it.key()));
    }
}

void Navigator::openDialog(const QString &dialog, const QVariantMap &arguments)
{
    const auto it = m_dialogs.constFind(dialog);
    if (it == m_dialogs.constEnd()) {
        qCWarning(lcNavigation) << "No dialog named" << dialog;
        return;
    }
    emit dialogRequested(*it, arguments);
}

} // namespace lakvora
