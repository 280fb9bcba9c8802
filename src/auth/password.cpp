/*
 * Checks typed passwords against stored ones and makes new hashes, both through libsodium. Text
 * with the Argon2id prefix is verified on a pool thread while the coroutine waits; other text is
 * compared in place.
 */
#include "password.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sodium.h>

#include <stdexcept>

namespace lakvora {

namespace {

const QString hashPrefix = QStringLiteral("$argon2id$");

void initialiseSodium()
{
    // Run before each use of the library: 0 means a first success and 1 already initialised, so
    // only a negative result is an error.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

bool verify(const QByteArray &hash, const QByteArray &password)
{
    initialiseSodium();
    const bool ok = crypto_pwhash_str_verify(hash.constData(), password.constData(), quint64(password.size())) == 0;
    return ok;
}

} // namespace

QCoro::Task<bool> passwordMatches(QString stored, QString typed)
{
    if (!stored.startsWith(hashPrefix))
        co_return stored == typed;
    // The worker gets its own UTF-8 byte arrays and shares nothing with the coroutine's strings.
    QFuture<bool> check = QtConcurrent::run(verify, stored.toUtf8(), typed.toUtf8());
    co_return co_await check;
}

QString hashPassword(const QString &password)
{
    initialiseSodium();
    const QByteArray utf8 = password.toUtf8();
    // Holds the whole encoded string with salt, limits and closing zero, so verification needs
    // nothing else stored.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("out of memory while hashing the password");
    return QString::fromLatin1(hash);
}

} // namespace lakvora
