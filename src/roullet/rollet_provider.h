#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The roulette game: the results as text and the wheel's angle input.
class RoulletProvider : public lakvora::engine::GameState { // named in full for the QML type registrar
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString recentResultsText READ recentResultsText NOTIFY changed)

public:
    explicit RoulletProvider(Services services, QObject *parent = nullptr);
    static RoulletProvider *create(QQmlEngine *engine, QJSEngine *js);

    QString recentResultsText() const { return m_recentResultsText; }
    animation::NumberInput *angleInput() const { return secondInput(); }
};

} // namespace lakvora
