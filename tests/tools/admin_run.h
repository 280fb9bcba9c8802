#pragma once

// The operator tool run in-process, as its tests drive it.
#include "admin.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace lakvora::test {

struct AdminResult {
    int status;
    QString out;
    QString err;
    QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

// One run of the tool, with the password that standard input would give.
inline AdminResult runAdmin(const QStringList &arguments, const std::optional<QString> &password = std::nullopt,
                            const QStringList &configFiles = {})
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    admin::Io io{outStream, errStream, [password](const QString &) { return password; }};
    const int status = admin::run(arguments, QProcessEnvironment(), io, configFiles);
    outStream.flush();
    errStream.flush();
    return {status, out, err};
}

// The options that name an embedded store file, before `arguments`.
inline QStringList localStore(const QString &file, const QStringList &arguments)
{
    return QStringList{QStringLiteral("--store"), QStringLiteral("local"), QStringLiteral("--store-path"), file} + arguments;
}

} // namespace lakvora::test
