#pragma once

#include "../value.h"

#include <google/firestore/v1/document.pb.h>

namespace lakvora::store::firestore {

void toProto(const Value &value, google::firestore::v1::Value *out);
void toProto(const Fields &fields, google::protobuf::Map<std::string, google::firestore::v1::Value> *out);
// Kinds the program never writes still read: a reference as its path text, a geo point as a map of
// "latitude" and "longitude", bytes as text of their Base64 form.
Value fromProto(const google::firestore::v1::Value &value);
Fields fromProto(const google::protobuf::Map<std::string, google::firestore::v1::Value> &fields);

// A field path element as the update mask needs it: simple names as they are, others back-quoted.
std::string maskFieldPath(const QString &name);

} // namespace lakvora::store::firestore
