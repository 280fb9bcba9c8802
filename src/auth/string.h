#pragma once

namespace lakvora {

// How often sign-in and logout write their token against a document that keeps changing under them.
constexpr int maxWriteAttempts = 3;

} // namespace lakvora
