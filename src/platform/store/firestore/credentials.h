#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace grpc {
class ChannelCredentials;
}

namespace lakvora::store::firestore {

// What the calls to the cloud service present, and who that is in the log's words.
struct CloudCredentials {
    std::shared_ptr<grpc::ChannelCredentials> channel;
    // "service account NAME", "the user whose credentials are in FILE", "this machine's Google Cloud
    // account"; empty: none at all.
    QString who;
};

// From a key file when one is named: a service-account key signs its own tokens, so a kiosk needs no
// token endpoint; a user's file from gcloud refreshes its token at Google. Without a file, the account of
// a Google Cloud machine when the program runs on one, else TLS alone. Throws a StoreError naming the file,
// never its content, when the file cannot be used, including when others than its owner may read it.
// `trustedRoots` replaces the system's certificates when not empty; `machineFile` is where Linux names the
// hardware, which says "Google" on Google's machines.
CloudCredentials cloudCredentials(const QString &keyFile, const QByteArray &trustedRoots,
                                  const QString &machineFile = QStringLiteral("/sys/class/dmi/id/product_name"));

} // namespace lakvora::store::firestore
