/*
 * Sets up the shared game state with the roulette rules and hands QML its instance through
 * gameSingleton.
 */
#include "rollet_provider.h"

#include "app/my_app.h"

namespace lakvora {

RoulletProvider::RoulletProvider(Services services, QObject *parent) : GameState(engine::rouletteRules, std::move(services), parent) {}

RoulletProvider *RoulletProvider::create(QQmlEngine *engine, QJSEngine *js)
{
    return gameSingleton<RoulletProvider>(engine, js);
}

} // namespace lakvora
