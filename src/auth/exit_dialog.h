#pragma once

#include "engine/game_state.h"
#include "platform/services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace lakvora {

// What the exit confirmation does, wherever it is opened: from a game (`game` set) Logout stops the round
// clock first and Exit goes back to the game selection; from the game selection Exit ends the program.
class ExitConfirmation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY changed)
    Q_PROPERTY(lakvora::engine::GameState *game READ game WRITE setGame NOTIFY changed)
    Q_PROPERTY(bool dialogOpen READ dialogOpen WRITE setDialogOpen NOTIFY changed)

public:
    explicit ExitConfirmation(QObject *parent = nullptr);

    // The player whose document a logout frees: the game's user, else the one given.
    QString userName() const;
    void setUserName(const QString &userName);
    engine::GameState *game() const { return m_game; }
    void setGame(engine::GameState *game);
    bool dialogOpen() const { return m_dialogOpen; }
    void setDialogOpen(bool open);

    Q_INVOKABLE void logout();
    QCoro::Task<void> signOut();
    Q_INVOKABLE void exit();

signals:
    void changed();

private:
    QString m_userName;
    QPointer<engine::GameState> m_game;
    bool m_dialogOpen = false;
};

} // namespace lakvora
