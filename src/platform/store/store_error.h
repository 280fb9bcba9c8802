#pragma once

#include <QString>

#include <exception>

namespace lakvora::store {

// The one error type of every store operation: a code that callers may branch on and the text that
// goes to the console log.
class StoreError : public std::exception {
public:
    enum class Code {
        NotFound,
        InvalidArgument,
        AlreadyExists,
        FailedPrecondition,
        Unavailable,
        DeadlineExceeded,
        PermissionDenied,
        Internal
    };

    StoreError(Code code, QString message);

    Code code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    static QString codeName(Code code);
    // The same error with what was being done in front, such as "reading allPlayer/ana: unavailable".
    StoreError during(const QString &what) const { return StoreError(m_code, what + QStringLiteral(": ") + m_message); }
    // A write whose outcome is unknown: it may still be applied after this error.
    // A write that required an unchanged document and found it changed or gone since it was read.
    bool conflict() const { return m_code == Code::FailedPrecondition || m_code == Code::NotFound; }
    bool outcomeUnknown() const { return m_code == Code::DeadlineExceeded || m_code == Code::Unavailable || m_code == Code::Internal; }

private:
    Code m_code;
    QString m_message;
    QByteArray m_utf8;
};

} // namespace lakvora::store
