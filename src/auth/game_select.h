#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace lakvora {

// The game menu: the player's game list decides which tiles open their game.
class GameSelectState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY changed)
    Q_PROPERTY(QStringList gameNames READ gameNames NOTIFY changed)

public:
    explicit GameSelectState(QObject *parent = nullptr);

    QString userName() const { return m_userName; }
    void setUserName(const QString &userName);
    QStringList gameNames() const { return m_gameNames; }

    // Reads the game list; the screen starts it once, when it is made.
    Q_INVOKABLE void start();
    QCoro::Task<void> getGameList();
    // A tap on the game row: place 1 to 5 from the left.
    Q_INVOKABLE void openGame(int place);
    // The exit area.
    Q_INVOKABLE void openExitDialog();

signals:
    void changed();

private:
    QString m_userName;
    QStringList m_gameNames;
};

} // namespace lakvora
