/*
 * Builds the root collection of player documents once, on first use.
 */
#include "string.h"

namespace lakvora {

const store::CollectionRef &playerCollection()
{
    static const store::CollectionRef collection = store::CollectionRef::root(QStringLiteral("allPlayer"));
    return collection;
}

} // namespace lakvora
