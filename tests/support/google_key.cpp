/*
 * Generates an RSA key pair when the object is built and hands it out as PEM text, inside a
 * service account's JSON and as the signer of a certificate. These all come from the one m_key, so
 * a signature made with the exported private key passes verifies on the same object and not on
 * another. OpenSSL writes PEM into a memory BIO, which drain turns into bytes.
 */
#include "google_key.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <stdexcept>

namespace lakvora::test {

namespace {

// Takes ownership of the BIO. The bytes are copied out before the free, because data points into
// the BIO's own buffer.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray out(data, int(size));
    BIO_free(bio);
    return out;
}

} // namespace

GoogleKey::GoogleKey() : m_key(EVP_RSA_gen(2048))
{
    if (!m_key)
        throw std::runtime_error("no RSA key could be made");
}

GoogleKey::~GoogleKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray GoogleKey::privatePem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    // Without a cipher the key is written unencrypted, so no callback or passphrase is needed.
    PEM_write_bio_PrivateKey(bio, m_key, nullptr, nullptr, 0, nullptr, nullptr);
    return drain(bio);
}

QByteArray GoogleKey::encryptedPem() const
{
    BIO *bio = BIO_new(BIO_s_mem());
    char passphrase[] = "secret";
    // With a null callback OpenSSL reads the last argument as a NUL-terminated passphrase, so it
    // never prompts on the terminal.
    PEM_write_bio_PKCS8PrivateKey(bio, m_key, EVP_aes_256_cbc(), nullptr, 0, nullptr, passphrase);
    return drain(bio);
}

QByteArray GoogleKey::json(const QByteArray &changes) const
{
    QJsonObject key{{QStringLiteral("type"), QStringLiteral("service_account")},
                    {QStringLiteral("project_id"), QStringLiteral("demo-fleet")},
                    {QStringLiteral("private_key_id"), keyId()},
                    {QStringLiteral("private_key"), QString::fromLatin1(privatePem())},
                    {QStringLiteral("client_email"), email()},
                    {QStringLiteral("client_id"), QStringLiteral("104522982718371620931")},
                    {QStringLiteral("auth_uri"), QStringLiteral("https://accounts.google.com/o/oauth2/auth")},
                    {QStringLiteral("token_uri"), QStringLiteral("https://oauth2.googleapis.com/token")}};
    // Text that does not parse to an object gives an empty one and changes nothing. {"client_id":
    // null} drops that field, while any other value replaces the field or adds a new one.
    const QJsonObject overrides = QJsonDocument::fromJson(changes).object();
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        if (it.value().isNull())
            key.remove(it.key());
        else
            key.insert(it.key(), it.value());
    }
    return QJsonDocument(key).toJson();
}

QString GoogleKey::write(const QString &path, const QByteArray &content, unsigned mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    // chmod, not QFile's permissions: the test needs the exact mode bits whatever the umask.
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

QByteArray GoogleKey::certificatePem(const QString &host) const
{
    X509 *cert = X509_new();
    // The version counts from zero: 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from an hour ago until a day ahead, so a slightly slow clock still accepts it.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, m_key);
    // This points into the certificate, so the entry added below changes its subject directly;
    // using the same name as issuer makes it self-signed.
    X509_NAME *name = X509_get_subject_name(cert);
    const QByteArray cn = host.toLatin1();
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(cn.constData()), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const QByteArray alt = "DNS:" + cn;
    for (const auto &[nid, value] :
         {std::pair{NID_subject_alt_name, alt}, std::pair{NID_basic_constraints, QByteArray("critical,CA:TRUE")}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.constData());
        // The certificate keeps its own copy, so the extension is freed here.
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert, m_key, EVP_sha256());
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    X509_free(cert);
    return drain(bio);
}

bool GoogleKey::verifies(const QByteArray &data, const QByteArray &signature) const
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    // Only 1 means success; OpenSSL reports errors with zero or negative values, which must not
    // count as true.
    const bool ok = EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, m_key) == 1
                    && EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.constData()), size_t(signature.size()),
                                        reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()))
                           == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

} // namespace lakvora::test
