/*
 * Binds the shared game state to the Sorat rules and gives QML the object that gameSingleton
 * finds.
 */
#include "sorat_provider.h"

#include "app/my_app.h"

namespace lakvora {

SoratProvider::SoratProvider(Services services, QObject *parent) : GameState(engine::soratRules, std::move(services), parent) {}

SoratProvider *SoratProvider::create(QQmlEngine *engine, QJSEngine *js)
{
    return gameSingleton<SoratProvider>(engine, js);
}

} // namespace lakvora
