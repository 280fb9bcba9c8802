#include "game_provider.h"

#include "app/my_app.h"

namespace lakvora {

GameProvider::GameProvider(Services services, QObject *parent) : GameState(engine::greenRules, std::move(services), parent) {}

GameProvider *GameProvider::create(QQmlEngine *engine, QJSEngine *js)
{
    return gameSingleton<GameProvider>(engine, js);
}

QList<int> GameProvider::generateListX()
{
    time::Random shuffler = services().random();
    m_multipliers.clear();
    m_multipliers.reserve(1800);
    m_multipliers.insert(0, 300, 2);
    m_multipliers.insert(300, 1500, 1);
    shuffler.shuffle(m_multipliers);
    shuffler.shuffle(m_multipliers);
    requestChange();
    return m_multipliers;
}

void GameProvider::updateFlags(int countdown)
{
    m_boardAlert = countdown >= 11 && countdown <= 19;
}

void GameProvider::afterWinCue()
{
    if (!m_multipliers.isEmpty())
        m_multipliers.removeFirst();
    // The history strip shows ten multipliers; a list that ran short (after some 34 hours on the screen)
    // starts afresh rather than leaving results without one.
    if (m_multipliers.size() < 10)
        generateListX();
}

} // namespace lakvora
