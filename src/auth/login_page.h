#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

namespace lakvora {

// Sign-in with the single-login rule: the player document's session token must be free, or be the one
// this device holds.
class LoginPageState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit LoginPageState(QObject *parent = nullptr);

    bool busy() const { return m_busy; }

    // The login area. Taps while an attempt waits on the store are ignored.
    Q_INVOKABLE void login(const QString &userName, const QString &password);
    QCoro::Task<void> signIn(QString userName, QString password);
    // The exit area: ends the program at once, writing nothing.
    Q_INVOKABLE void exitApp();

signals:
    void busyChanged();

private:
    void setBusy(bool busy);
    bool m_busy = false;
    bool m_exiting = false;
};

} // namespace lakvora
