#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The roulette game: the results as text and the wheel's angle input.
class RoulletProvider : public engine::GameState {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString recentResultsText READ recentResultsText NOTIFY changed)
    Q_PROPERTY(lakvora::animation::NumberInput *angleInput READ angleInput WRITE setAngleInput NOTIFY changed)

public:
    explicit RoulletProvider(Services services, QObject *parent = nullptr);
    static RoulletProvider *create(QQmlEngine *engine, QJSEngine *js);

    QString recentResultsText() const { return m_recentResultsText; }
    animation::NumberInput *angleInput() const { return m_angleInput; }
    void setAngleInput(animation::NumberInput *input) { m_angleInput = input; }

protected:
    animation::NumberInput *secondInput() const override { return m_angleInput; }

private:
    QPointer<animation::NumberInput> m_angleInput;
};

} // namespace lakvora
