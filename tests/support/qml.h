#pragma once

class QQmlEngine;

namespace lakvora::test {

// Makes the program's QML modules available to an engine, as start-up does.
void prepareQml(QQmlEngine &engine);

} // namespace lakvora::test
