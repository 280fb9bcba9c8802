#pragma once

#include "engine/player_document.h"

namespace lakvora::test {

// A complete player document as an operator sets it up, with known histories.
inline store::Fields playerFields()
{
    store::Fields fields =
        player::newPlayer(QStringLiteral("ana"), QStringLiteral("secret"), engine::listedGameNames(), true, 10, [](int) { return 0; });
    fields.insert_or_assign(player::field::soundEnd, 5);
    player::setResults(fields, engine::greenRules, {3, 1, 4, 1, 5, 9, 2, 6, 5, 3});
    player::setResults(fields, engine::rouletteRules, {10, 20, 30, 0, 36});
    player::setResults(fields, engine::soratRules, {8, 4, 5, 9, 4, 6, 7, 7, 9, 2});
    return fields;
}

} // namespace lakvora::test
