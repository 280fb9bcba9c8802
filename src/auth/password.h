#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace lakvora {

// Whether a typed password matches the stored one. A stored Argon2id hash ("$argon2id$...", as the
// operator tool writes it) is verified on a worker thread, since a check takes a good part of a second;
// any other stored text is compared exactly, so that documents made by hand keep working.
QCoro::Task<bool> passwordMatches(QString stored, QString typed);

// The hash the operator tool stores (Argon2id, interactive limits). Throws std::runtime_error when out of
// memory.
QString hashPassword(const QString &password);

} // namespace lakvora
