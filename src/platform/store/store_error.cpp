/*
 * Implements the store's error type, keeping its message both as a QString and as UTF-8 bytes so
 * that what() can return a pointer that lives as long as the error.
 */
#include "store_error.h"

namespace lakvora::store {

// The bytes come from m_message, since the parameter has been moved from by then; this relies on
// m_message being declared before m_utf8.
StoreError::StoreError(Code code, QString message) : m_code(code), m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

QString StoreError::codeName(Code code)
{
    switch (code) {
    case Code::NotFound: return QStringLiteral("not found");
    case Code::InvalidArgument: return QStringLiteral("invalid argument");
    case Code::AlreadyExists: return QStringLiteral("already exists");
    case Code::FailedPrecondition: return QStringLiteral("failed precondition");
    case Code::Unavailable: return QStringLiteral("unavailable");
    case Code::DeadlineExceeded: return QStringLiteral("deadline exceeded");
    case Code::PermissionDenied: return QStringLiteral("permission denied");
    case Code::Internal: return QStringLiteral("internal");
    }
    return {};
}

} // namespace lakvora::store
