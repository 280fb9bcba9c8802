#pragma once

#include "platform/time/scheduler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace lakvora {

// The first screen: five seconds of progress, then back to the game selection when this device's
// sign-in still holds, else to the login screen.
class SplashState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY progressChanged)
    Q_PROPERTY(QString picture READ picture CONSTANT)

public:
    explicit SplashState(QObject *parent = nullptr);
    ~SplashState() override;

    double progress() const { return m_progress; }
    QString userName() const { return m_userName; }
    // The screen's background; start-up decodes it ahead of the screen.
    static QString picture() { return QStringLiteral("assets/login/splash.png"); }

    // Starts the one-second progress timer; the screen calls it once it exists.
    Q_INVOKABLE void start();
    // The decision itself, run at the fifth tick.
    QCoro::Task<void> getDataFromSP();

signals:
    void progressChanged();

private:
    void tick();

    double m_progress = 10;
    QString m_userName;
    std::optional<time::Scheduler::TimerId> m_timer;
};

} // namespace lakvora
