#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <memory>

using EVP_PKEY = struct evp_pkey_st;

namespace lakvora::test {

// A service account's key file as Google issues one, made fresh for the test run, and a self-signed
// certificate that lets a local fake answer as the cloud service.
class GoogleKey {
public:
    GoogleKey();
    ~GoogleKey();
    GoogleKey(const GoogleKey &) = delete;
    GoogleKey &operator=(const GoogleKey &) = delete;

    static QString email() { return QStringLiteral("kiosk-7@demo-fleet.iam.gserviceaccount.com"); }
    static QString keyId() { return QStringLiteral("5b1d6c0e9a4f3e2d1c0b9a8f7e6d5c4b3a291807"); }
    QByteArray privatePem() const;
    // The same key behind a passphrase, which no key file from Google has.
    QByteArray encryptedPem() const;
    // The key file's JSON, with `changes` merged over its fields (a null value drops the field).
    QByteArray json(const QByteArray &changes = "{}") const;
    // Writes `content` to `path` with exactly `mode` (such as 0600) and returns the path.
    static QString write(const QString &path, const QByteArray &content, unsigned mode);
    // A certificate for `host`, signed by this key, to be trusted as its own root.
    QByteArray certificatePem(const QString &host) const;
    // Whether `signature` is this key's RS256 signature of `data`.
    bool verifies(const QByteArray &data, const QByteArray &signature) const;

private:
    EVP_PKEY *m_key;
};

} // namespace lakvora::test
