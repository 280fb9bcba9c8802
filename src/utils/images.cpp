/*
 * Turns a stored result into the path of its picture by indexing one fixed table.
 */
#include "images.h"

#include <cmath>

namespace lakvora {

const QStringList &lasttenData()
{
    static const QStringList table = [] {
        QStringList paths;
        for (const char *name :
             {"umbrella", "umbrella", "ball", "sun", "lamp", "bull", "bucket", "kite", "top", "rose", "buttfly", "egirl", "rabbit"})
            paths.append(QStringLiteral("assets/sorat_game/icons/%1.png").arg(QLatin1String(name)));
        return paths;
    }();
    return table;
}

QString Images::soratPicture(const QVariant &result) const
{
    bool ok = false;
    const double value = result.toDouble(&ok);
    if (!ok || result.typeId() == QMetaType::QString || result.typeId() == QMetaType::Bool || std::floor(value) != value || value < 0
        || value >= lakvora::lasttenData().size())
        return {};
    return lakvora::lasttenData().at(qsizetype(value));
}

} // namespace lakvora
