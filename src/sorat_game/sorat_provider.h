#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The Sorat picture game: the time of the next draw.
class SoratProvider : public lakvora::engine::GameState { // named in full for the QML type registrar
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString drawTime READ drawTime NOTIFY changed)

public:
    explicit SoratProvider(Services services, QObject *parent = nullptr);
    static SoratProvider *create(QQmlEngine *engine, QJSEngine *js);

    QString drawTime() const { return m_drawTime; }
};

} // namespace lakvora
