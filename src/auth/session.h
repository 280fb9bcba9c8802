#pragma once

#include "platform/services.h"

#include <QCoro/QCoroTask>

namespace lakvora {

// How often sign-in and logout write their token against a document that keeps changing under them.
constexpr int maxWriteAttempts = 3;

// Frees the session that this device holds in `userName`'s document, as a logout does: the token is cleared
// only while the document still holds `mine`, so that a session another device took since is never ended (a
// token that is no text is cleared too). A missing document has nothing to free. Throws StoreError when the
// store cannot be read or written.
QCoro::Task<void> releaseSession(Services services, QString userName, std::optional<QString> mine);

} // namespace lakvora
