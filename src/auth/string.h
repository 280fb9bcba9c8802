#pragma once

#include "platform/store/paths.h"

namespace lakvora {

// The collection of player documents; every store access of the program starts here.
const store::CollectionRef &playerCollection();

} // namespace lakvora
