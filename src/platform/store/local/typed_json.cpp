/*
 * Turns document fields into JSON text and back, wrapping every value in an object whose single
 * member names its type. Writing recurses between appendMap and appendValue into one shared
 * buffer. Reading parses the whole text into a Qt tree first, then recurses between decodeMap and
 * decode. The type names are spelled out once in each direction and must stay identical, or
 * documents already stored can no longer be read.
 */
#include "typed_json.h"

#include "../store_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QLocale>

#include <cmath>

namespace lakvora::store::local {

namespace {

// The writer builds the text directly: the fields of every write pass through here, and a QJsonObject tree
// per write cost more than the database itself.
void appendString(QByteArray &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    for (const char c : utf8) {
        // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would
        // pass the test for control characters below. As unsigned they are 0x80 or more and are
        // copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 0xf];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendValue(QByteArray &out, const Value &value);

void appendMap(QByteArray &out, const Map &map)
{
    out += '{';
    bool first = true;
    for (const auto &[name, v] : map) {
        if (!first)
            out += ',';
        first = false;
        appendString(out, name);
        out += ':';
        appendValue(out, v);
    }
    out += '}';
}

void appendReal(QByteArray &out, double d)
{
    if (std::isnan(d))
        out += "\"NaN\"";
    else if (std::isinf(d))
        out += d > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else
        out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
}

void appendValue(QByteArray &out, const Value &value)
{
    // Each case reads the kind it is the case of, so each optional holds a value.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    switch (value.kind()) {
    case Value::Kind::Null: out += "{\"nullValue\":null}"; return;
    case Value::Kind::Boolean: out += *value.toBool() ? "{\"booleanValue\":true}" : "{\"booleanValue\":false}"; return;
    case Value::Kind::Integer:
        out += "{\"integerValue\":\"";
        out += QByteArray::number(*value.toInteger());
        out += "\"}";
        return;
    case Value::Kind::Real:
        out += "{\"doubleValue\":";
        appendReal(out, *value.toReal());
        out += '}';
        return;
    case Value::Kind::Text:
        out += "{\"stringValue\":";
        appendString(out, *value.toText());
        out += '}';
        return;
    case Value::Kind::Timestamp:
        out += "{\"timestampValue\":";
        // Converting to UTC first gives one instant the same text whatever zone it was held in:
        // 10:30 at +01:00 is written as 09:30:00.000Z.
        appendString(out, value.toTimestamp()->toUTC().toString(Qt::ISODateWithMs));
        out += '}';
        return;
    case Value::Kind::Array: {
        // Elements keep their own wrappers, so a list may mix types: 1 and "a" become
        // [{"integerValue":"1"},{"stringValue":"a"}] inside values.
        out += "{\"arrayValue\":{\"values\":[";
        bool first = true;
        for (const Value &v : *value.array()) {
            if (!first)
                out += ',';
            first = false;
            appendValue(out, v);
        }
        out += "]}}";
        return;
    }
    case Value::Kind::Map:
        out += "{\"mapValue\":{\"fields\":";
        appendMap(out, *value.map());
        out += "}}";
        return;
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
}

// Being noreturn, it can stand as the last statement of decode, which then needs no value to
// return there.
[[noreturn]] void malformed(const QString &what)
{
    throw StoreError(StoreError::Code::Internal, QStringLiteral("Malformed stored document: ") + what);
}

Map decodeMap(const QJsonObject &object);

// A known type name whose content has the wrong JSON type matches none of the branches and ends at
// the last line as malformed. {"integerValue": 3} fails this way, because integers must be
// strings.
Value decode(const QJsonValue &json)
{
    // Anything but an object converts to an empty one, so a bare number or null is refused by the
    // size test as well.
    const QJsonObject object = json.toObject();
    if (object.size() != 1)
        malformed(QStringLiteral("a value needs exactly one type"));
    const QString type = object.begin().key();
    const QJsonValue v = object.begin().value();
    if (type == u"nullValue")
        return Null{};
    if (type == u"booleanValue" && v.isBool())
        return v.toBool();
    if (type == u"integerValue" && v.isString()) {
        bool ok = false;
        // Text that is not a number clears ok, and so does one out of range, such as
        // 9223372036854775808, one above the largest qint64.
        const qint64 i = v.toString().toLongLong(&ok);
        if (!ok)
            malformed(QStringLiteral("integer ") + v.toString());
        return i;
    }
    if (type == u"doubleValue") {
        if (v.isDouble())
            return v.toDouble();
        // toString gives an empty string for content that is not a string, so a boolean here
        // matches none of the three names and is refused at the end.
        if (v.toString() == u"NaN")
            return std::nan("");
        if (v.toString() == u"Infinity")
            return HUGE_VAL;
        if (v.toString() == u"-Infinity")
            return -HUGE_VAL;
    }
    if (type == u"stringValue" && v.isString())
        return v.toString();
    if (type == u"timestampValue" && v.isString()) {
        const QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
        if (!t.isValid())
            malformed(QStringLiteral("timestamp ") + v.toString());
        return t.toUTC();
    }
    if (type == u"arrayValue" && v.isObject()) {
        Array array;
        // A missing values member reads as an empty list, just as a missing fields member below
        // reads as an empty map.
        for (const QJsonValue element : v.toObject().value(QStringLiteral("values")).toArray())
            array.push_back(decode(element));
        return array;
    }
    if (type == u"mapValue" && v.isObject())
        return decodeMap(v.toObject().value(QStringLiteral("fields")).toObject());
    malformed(QStringLiteral("value of type ") + type);
}

// An error in any nested value leaves through all levels as an exception, so a partly decoded
// document is never returned.
Map decodeMap(const QJsonObject &object)
{
    Map out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace(it.key(), decode(it.value()));
    return out;
}

} // namespace

// The outermost map is written without a mapValue wrapper, which is why decodeFields starts at
// decodeMap and not at decode.
QByteArray encodeFields(const Fields &fields)
{
    QByteArray out;
    out.reserve(512);
    appendMap(out, fields);
    return out;
}

Fields decodeFields(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A failed parse yields a null document, so this one test catches both broken text and a
    // top-level array.
    if (!document.isObject())
        malformed(error.errorString());
    return decodeMap(document.object());
}

} // namespace lakvora::store::local
