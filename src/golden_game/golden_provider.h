#pragma once

#include "engine/game_state.h"

namespace lakvora {

// The golden game ("Golden Tovrin"): board alert, win highlight, the results as text and the wheel centre.
class GoldenProvider : public lakvora::engine::GameState { // named in full for the QML type registrar
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool boardAlert READ boardAlert NOTIFY changed)
    Q_PROPERTY(bool winHighlight READ winHighlight NOTIFY changed)
    Q_PROPERTY(QString recentResultsText READ recentResultsText NOTIFY changed)

public:
    explicit GoldenProvider(Services services, QObject *parent = nullptr);
    static GoldenProvider *create(QQmlEngine *engine, QJSEngine *js);

    bool boardAlert() const { return m_boardAlert; }
    bool winHighlight() const { return m_winHighlight; }
    QString recentResultsText() const { return m_recentResultsText; }
    animation::StateMachineController *centreController() const { return pulseController(); }
    animation::NumberInput *centreInput() const { return secondInput(); }

protected:
    void updateFlags(int countdown) override
    {
        m_boardAlert = countdown >= 11 && countdown <= 19;
        m_winHighlight = countdown >= 43 && countdown <= 51;
    }

private:
    bool m_boardAlert = false;
    bool m_winHighlight = false;
};

} // namespace lakvora
