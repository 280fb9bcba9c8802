/*
 * Gives QML the session screens' rectangles through a singleton without state of its own: each
 * method packs width and height into a size and forwards to the layout function of the same name.
 * Since both are plain arguments, a binding that passes the window's width and height is evaluated
 * again when they change.
 */
#pragma once

#include "auth/session_layout.h"

#include <QObject>
#include <QQmlEngine>

namespace lakvora {

// The session screens' layout for QML, from the one place the asset generator uses too.
class SessionLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QRectF loginUserBox(qreal w, qreal h) const { return layout::loginUserBox({w, h}); }
    Q_INVOKABLE QRectF loginPasswordBox(qreal w, qreal h) const { return layout::loginPasswordBox({w, h}); }
    Q_INVOKABLE QRectF loginArea(qreal w, qreal h) const { return layout::loginArea({w, h}); }
    Q_INVOKABLE QRectF loginExitArea(qreal w, qreal h) const { return layout::loginExitArea({w, h}); }
    Q_INVOKABLE QRectF loginLogo(qreal w, qreal h) const { return layout::loginLogo({w, h}); }
    Q_INVOKABLE QRectF selectPicture(qreal w, qreal h) const { return layout::selectPicture({w, h}); }
    Q_INVOKABLE QRectF selectNamePlate(qreal w, qreal h) const { return layout::selectNamePlate({w, h}); }
    Q_INVOKABLE QRectF selectExitArea(qreal w, qreal h) const { return layout::selectExitArea({w, h}); }
    // In a 1600 by 900 window the gap is 40, so row 1, index 1 starts at x 352 and y 555.
    Q_INVOKABLE QRectF selectTile(qreal w, qreal h, int row, int index) const { return layout::selectTile({w, h}, row, index); }
};

} // namespace lakvora
