#include "qml.h"

#include "app/startup.h"

#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LakvoraPlugin)

namespace lakvora::test {

void prepareQml(QQmlEngine &engine)
{
    startup::prepareEngine(engine);
}

} // namespace lakvora::test
