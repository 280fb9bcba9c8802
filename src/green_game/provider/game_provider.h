#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The green game ("Green Mavelo"): the round multipliers shown beside the results, the board alert and the
// slider animation.
class GameProvider : public engine::GameState {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QList<int> multipliers READ multipliers NOTIFY changed)
    Q_PROPERTY(bool boardAlert READ boardAlert NOTIFY changed)
    Q_PROPERTY(lakvora::animation::StateMachineController *sliderController READ sliderController WRITE setSliderController NOTIFY changed)
    Q_PROPERTY(lakvora::animation::NumberInput *sliderInput READ sliderInput WRITE setSliderInput NOTIFY changed)

public:
    explicit GameProvider(Services services, QObject *parent = nullptr);
    static GameProvider *create(QQmlEngine *engine, QJSEngine *js);

    QList<int> multipliers() const { return m_multipliers; }
    bool boardAlert() const { return m_boardAlert; }
    animation::StateMachineController *sliderController() const { return m_sliderController; }
    void setSliderController(animation::StateMachineController *controller) { m_sliderController = controller; }
    animation::NumberInput *sliderInput() const { return m_sliderInput; }
    void setSliderInput(animation::NumberInput *input) { m_sliderInput = input; }

    // 300 twos and 1500 ones, shuffled twice with a generator of their own: one round in six carries 2.
    Q_INVOKABLE QList<int> generateListX();

protected:
    animation::NumberInput *secondInput() const override { return m_sliderInput; }
    void updateFlags(int countdown) override;
    void afterWinCue() override;

private:
    QList<int> m_multipliers;
    bool m_boardAlert = false;
    QPointer<animation::StateMachineController> m_sliderController;
    QPointer<animation::NumberInput> m_sliderInput;
};

} // namespace lakvora
