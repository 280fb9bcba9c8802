#pragma once

#include "platform/store/paths.h"

namespace lakvora {

// The collection of player documents; every store access of the program starts here.
const store::CollectionRef &playerCollection();

// How often sign-in and logout write their token against a document that keeps changing under them.
constexpr int maxWriteAttempts = 3;

} // namespace lakvora
