/*
 * Sets up the common game state with the golden rules and hands QML the singleton instance.
 */
#include "golden_provider.h"

#include "app/my_app.h"

namespace lakvora {

GoldenProvider::GoldenProvider(Services services, QObject *parent) : GameState(engine::goldenRules, std::move(services), parent) {}

GoldenProvider *GoldenProvider::create(QQmlEngine *engine, QJSEngine *js)
{
    return gameSingleton<GoldenProvider>(engine, js);
}

} // namespace lakvora
