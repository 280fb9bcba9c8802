#pragma once

#include <QString>

#include <exception>

namespace lakvora::store {

// The one error type of every store operation: a code that callers may branch on and the text that
// goes to the console log.
class StoreError : public std::exception {
public:
    enum class Code { NotFound, InvalidArgument, AlreadyExists, Unavailable, DeadlineExceeded, PermissionDenied, Internal };

    StoreError(Code code, QString message);

    Code code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    static QString codeName(Code code);

private:
    Code m_code;
    QString m_message;
    QByteArray m_utf8;
};

} // namespace lakvora::store
