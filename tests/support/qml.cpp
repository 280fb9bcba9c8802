/*
 * Prepares a test's QML engine through the program's own start-up code.
 */
#include "qml.h"

#include "app/qml_plugins.h"
#include "app/startup.h"

namespace lakvora::test {

void prepareQml(QQmlEngine &engine)
{
    startup::prepareEngine(engine);
}

} // namespace lakvora::test
