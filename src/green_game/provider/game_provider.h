#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The green game ("Green Mavelo"): the round multipliers shown beside the results, the board alert and the
// slider animation.
class GameProvider : public lakvora::engine::GameState { // named in full for the QML type registrar
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<int> multipliers READ multipliers NOTIFY changed)
    Q_PROPERTY(bool boardAlert READ boardAlert NOTIFY changed)

public:
    explicit GameProvider(Services services, QObject *parent = nullptr);
    static GameProvider *create(QQmlEngine *engine, QJSEngine *js);

    QList<int> multipliers() const { return m_multipliers; }
    bool boardAlert() const { return m_boardAlert; }
    animation::StateMachineController *sliderController() const { return pulseController(); }
    animation::NumberInput *sliderInput() const { return secondInput(); }

    // 300 twos and 1500 ones, shuffled twice with a generator of their own: one round in six carries 2.
    Q_INVOKABLE QList<int> generateListX();

protected:
    void updateFlags(int countdown) override;
    void afterWinCue() override;

private:
    QList<int> m_multipliers;
    bool m_boardAlert = false;
};

} // namespace lakvora
