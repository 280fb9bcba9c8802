#pragma once

#include "../value.h"

#include <QByteArray>

namespace lakvora::store::local {

// Fields as JSON that keeps each value's type, in the shape of the cloud store's REST form:
// {"timeCount": {"integerValue": "3"}, "updatedOn": {"timestampValue": "2026-12-17T09:30:00.123Z"}}.
// Integers travel as text so that all 64 bits survive.
QByteArray encodeFields(const Fields &fields);
// Throws StoreError (internal) on anything that is not such a document.
Fields decodeFields(const QByteArray &json);

} // namespace lakvora::store::local
