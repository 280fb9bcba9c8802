/*
 * Translates between the program's Value trees and Firestore's protobuf messages. The overloads
 * for a value and for a set of fields call each other, so nested arrays and maps are followed to
 * any depth. Reading is not the exact reverse of writing: a reference, geo point or bytes value
 * becomes text or a map, and would be stored as that if written back. An update also needs
 * maskFieldPath() for the name of each field it sends.
 */
#include "conversion.h"

#include <QByteArray>

namespace lakvora::store::firestore {

namespace fs = google::firestore::v1;

void toProto(const Value &value, fs::Value *out)
{
    // Each case reads the kind it is the case of, so each optional holds a value.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    switch (value.kind()) {
    case Value::Kind::Null: out->set_null_value(google::protobuf::NULL_VALUE); break;
    case Value::Kind::Boolean: out->set_boolean_value(*value.toBool()); break;
    case Value::Kind::Integer: out->set_integer_value(*value.toInteger()); break;
    case Value::Kind::Real: out->set_double_value(*value.toReal()); break;
    case Value::Kind::Text: out->set_string_value(value.toText()->toStdString()); break;
    case Value::Kind::Timestamp: {
        const qint64 ms = value.toTimestamp()->toMSecsSinceEpoch();
        qint64 seconds = ms / 1000;
        qint64 rest = ms % 1000;
        // Division rounds towards zero, but a protobuf timestamp wants nanos that count forward
        // from the second. For -1500 ms it gives -1 and -500, which become -2 s and 500 ms, so
        // nanos is 500000000.
        if (rest < 0) {
            rest += 1000;
            --seconds;
        }
        auto *ts = out->mutable_timestamp_value();
        ts->set_seconds(seconds);
        ts->set_nanos(int(rest * 1000000));
        break;
    }
    case Value::Kind::Array: {
        // Asking for the mutable array already selects this kind, so an empty array is stored as
        // an array and not as a message without a value. The same holds for an empty map.
        auto *array = out->mutable_array_value();
        for (const Value &v : *value.array())
            toProto(v, array->add_values());
        break;
    }
    case Value::Kind::Map: toProto(*value.map(), out->mutable_map_value()->mutable_fields()); break;
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
}

void toProto(const Fields &fields, google::protobuf::Map<std::string, fs::Value> *out)
{
    // The index makes the entry and the value is filled in place. Entries that the target holds
    // under other names stay.
    for (const auto &[name, value] : fields)
        toProto(value, &(*out)[name.toStdString()]);
}

Value fromProto(const fs::Value &value)
{
    switch (value.value_type_case()) {
    case fs::Value::kBooleanValue: return value.boolean_value();
    case fs::Value::kIntegerValue: return qint64(value.integer_value());
    case fs::Value::kDoubleValue: return value.double_value();
    case fs::Value::kStringValue: return QString::fromStdString(value.string_value());
    case fs::Value::kTimestampValue: {
        const auto &ts = value.timestamp_value();
        // Whole milliseconds only: 1 s and 234567000 ns reads as 1234 ms. A Revision must match
        // exactly, so the backend takes its seconds and nanos straight from the message. Times
        // before 1970 need no special case: -2 s and 500000000 ns gives -1500.
        return QDateTime::fromMSecsSinceEpoch(qint64(ts.seconds()) * 1000 + ts.nanos() / 1000000, Qt::UTC);
    }
    case fs::Value::kArrayValue: {
        Array array;
        array.reserve(value.array_value().values_size());
        for (const auto &v : value.array_value().values())
            array.push_back(fromProto(v));
        return array;
    }
    case fs::Value::kMapValue: return fromProto(value.map_value().fields());
    case fs::Value::kReferenceValue: return QString::fromStdString(value.reference_value());
    case fs::Value::kGeoPointValue:
        return Map{{QStringLiteral("latitude"), value.geo_point_value().latitude()},
                   {QStringLiteral("longitude"), value.geo_point_value().longitude()}};
    case fs::Value::kBytesValue: return QString::fromLatin1(QByteArray::fromStdString(value.bytes_value()).toBase64());
    // A message with no value set also ends here and reads as null.
    default:
        // Null, and the query-only kinds that never appear in a stored document.
        break;
    }
    return Null{};
}

Fields fromProto(const google::protobuf::Map<std::string, fs::Value> &fields)
{
    Fields out;
    for (const auto &[name, value] : fields)
        out.emplace(QString::fromStdString(name), fromProto(value));
    return out;
}

std::string maskFieldPath(const QString &name)
{
    bool simple = !name.isEmpty() && !name.front().isDigit();
    // isLetterOrNumber() accepts letters of every script, hence the ASCII test beside it. So
    // score_2 passes as it is, while 2nd, é and a.b get quoted; unquoted, a.b would mean field b
    // inside map a.
    for (QChar c : name)
        simple = simple && c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_');
    if (simple)
        return name.toStdString();
    QString quoted = name;
    // Backslashes go first, or those added before back-quotes would be doubled in turn. A name a`b
    // becomes a\`b inside the outer quotes.
    quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'`', QStringLiteral("\\`"));
    return (u'`' + quoted + u'`').toStdString();
}

} // namespace lakvora::store::firestore
