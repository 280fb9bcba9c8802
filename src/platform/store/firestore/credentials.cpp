/*
 * Decides what the channel to the cloud presents: the identity in a key file, the account of a
 * Google Cloud machine, or TLS without an identity. A key file passes its checks in order (mode,
 * JSON, type, required fields) before gRPC gets its content, so that a bad one stops the start
 * with a message naming the file. Each rejection goes through refuse() and reaches the caller as
 * an InvalidArgument error. An identity is always combined with TLS.
 */
#include "credentials.h"

#include "../store_error.h"

#include <grpcpp/security/credentials.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/pem.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace lakvora::store::firestore {

namespace {

[[noreturn]] void refuse(const QString &message)
{
    throw StoreError(StoreError::Code::InvalidArgument, message);
}

// Read only after the mode is checked, as ssh does with a private key: a key that others can read may
// already be theirs.
QByteArray readKey(const QString &path)
{
    struct stat info {};
    const QByteArray local = QFile::encodeName(path);
    // stat() follows symbolic links, so the kind and mode tested are those of the file the link
    // leads to.
    if (::stat(local.constData(), &info) != 0)
        refuse(QStringLiteral("The key file %1 cannot be read: %2").arg(path, QString::fromLocal8Bit(strerror(errno))));
    // Tested before the file is opened, since opening a named pipe for reading would block until
    // something opens it for writing.
    if (!S_ISREG(info.st_mode))
        refuse(QStringLiteral("The key file %1 is not a file").arg(path));
    // A single bit for the group or others is enough to refuse: 0640 leaves 040, while 0600 leaves
    // 0. The message masks off the file type bits and pads to four digits, giving 0640.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        refuse(QStringLiteral("The key file %1 is open to others than its owner (mode %2): make it private with "
                              "'chmod 600 %1'")
                   .arg(path, QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0')));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("The key file %1 cannot be read: %2").arg(path, file.errorString()));
    return file.readAll();
}

// gRPC takes a key it cannot decode and only fails the calls later, so the key is tried here first.
bool decodes(const QString &pem)
{
    const QByteArray bytes = pem.toLatin1();
    // The BIO reads the bytes in place without copying them, so they must outlive it.
    BIO *bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    // No passphrase: OpenSSL would otherwise ask for one at the terminal, and a kiosk would wait for ever.
    const auto noPassphrase = [](char *, int, int, void *) { return 0; };
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, noPassphrase, nullptr);
    const bool ok = key != nullptr;
    // Freeing a null key does nothing, so a failed parse takes the same path and the BIO is
    // released either way.
    EVP_PKEY_free(key);
    BIO_free(bio);
    return ok;
}

bool runsOnGoogleCloud(const QString &machineFile)
{
    QFile file(machineFile);
    // A machine file that is missing or unreadable counts as not being on Google Cloud. Only the
    // start is compared, so longer product names and the closing line break do not matter.
    return file.open(QIODevice::ReadOnly) && file.readAll().startsWith("Google");
}

std::shared_ptr<grpc::ChannelCredentials> tls(const QByteArray &trustedRoots)
{
    grpc::SslCredentialsOptions options;
    options.pem_root_certs = trustedRoots.toStdString();
    return grpc::SslCredentials(options);
}

} // namespace

CloudCredentials cloudCredentials(const QString &keyFile, const QByteArray &trustedRoots, const QString &machineFile)
{
    if (keyFile.isEmpty()) {
        if (runsOnGoogleCloud(machineFile))
            return {grpc::CompositeChannelCredentials(tls(trustedRoots), grpc::GoogleComputeEngineCredentials()),
                    QStringLiteral("this machine's Google Cloud account")};
        // The empty name tells the backend that calls carry no identity, and it logs a warning.
        return {tls(trustedRoots), {}};
    }

    const QByteArray key = readKey(keyFile);
    QJsonParseError parseError{};
    const QJsonObject json = QJsonDocument::fromJson(key, &parseError).object();
    // Both tests are needed: [1] parses without error but is no object, and object() would quietly
    // answer an empty one.
    if (parseError.error != QJsonParseError::NoError || !QJsonDocument::fromJson(key).isObject())
        refuse(QStringLiteral("The key file %1 is not a Google key: it is not a JSON object").arg(keyFile));
    const QString type = json.value(QStringLiteral("type")).toString();
    if (type.isEmpty())
        refuse(QStringLiteral("The key file %1 is not a Google key: it names no \"type\"").arg(keyFile));
    // toString() answers empty text for a field that is missing or not a string, so both are
    // refused like an empty one. The first such field is the one named.
    const auto needs = [&](std::initializer_list<const char *> fields) {
        for (const char *field : fields) {
            if (json.value(QLatin1String(field)).toString().isEmpty())
                refuse(QStringLiteral("The key file %1 lacks \"%2\"").arg(keyFile, QLatin1String(field)));
        }
    };

    std::shared_ptr<grpc::CallCredentials> call;
    QString who;
    if (type == u"service_account") {
        needs({"client_email", "private_key", "private_key_id"});
        // The JSON parser has already turned the escaped \n into the line breaks that PEM needs.
        if (!decodes(json.value(QStringLiteral("private_key")).toString()))
            refuse(QStringLiteral("The key file %1 holds a \"private_key\" that is not a private key").arg(keyFile));
        call = grpc::ServiceAccountJWTAccessCredentials(key.toStdString(), grpc::kMaxAuthTokenLifetimeSecs);
        who = QStringLiteral("service account %1").arg(json.value(QStringLiteral("client_email")).toString());
    } else if (type == u"authorized_user") {
        needs({"client_id", "client_secret", "refresh_token"});
        // Only the presence of the fields is known here; whether Google accepts the refresh token
        // shows when a call needs a token.
        call = grpc::GoogleRefreshTokenCredentials(key.toStdString());
        who = QStringLiteral("the user whose credentials are in %1").arg(keyFile);
    } else {
        refuse(QStringLiteral("The key file %1 holds credentials of type \"%2\"; use a service-account key").arg(keyFile, type));
    }
    // Checked before the composition below, which needs both the TLS and the call credentials.
    if (!call)
        refuse(QStringLiteral("The key file %1 is not a usable %2 key").arg(keyFile, type));
    return {grpc::CompositeChannelCredentials(tls(trustedRoots), call), who};
}

} // namespace lakvora::store::firestore
