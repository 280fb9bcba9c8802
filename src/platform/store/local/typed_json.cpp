#include "typed_json.h"

#include "../store_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace lakvora::store::local {

namespace {

QJsonObject encode(const Value &value);

QJsonObject encodeMap(const Map &map)
{
    QJsonObject out;
    for (const auto &[name, v] : map)
        out.insert(name, encode(v));
    return out;
}

QJsonValue encodeReal(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    return d;
}

QJsonObject encode(const Value &value)
{
    switch (value.kind()) {
    case Value::Kind::Null: return {{QStringLiteral("nullValue"), QJsonValue::Null}};
    case Value::Kind::Boolean: return {{QStringLiteral("booleanValue"), *value.toBool()}};
    case Value::Kind::Integer: return {{QStringLiteral("integerValue"), QString::number(*value.toInteger())}};
    case Value::Kind::Real: return {{QStringLiteral("doubleValue"), encodeReal(*value.toReal())}};
    case Value::Kind::Text: return {{QStringLiteral("stringValue"), *value.toText()}};
    case Value::Kind::Timestamp:
        return {{QStringLiteral("timestampValue"), value.toTimestamp()->toUTC().toString(Qt::ISODateWithMs)}};
    case Value::Kind::Array: {
        QJsonArray values;
        for (const Value &v : *value.array())
            values.append(encode(v));
        return {{QStringLiteral("arrayValue"), QJsonObject{{QStringLiteral("values"), values}}}};
    }
    case Value::Kind::Map:
        return {{QStringLiteral("mapValue"), QJsonObject{{QStringLiteral("fields"), encodeMap(*value.map())}}}};
    }
    return {};
}

[[noreturn]] void malformed(const QString &what)
{
    throw StoreError(StoreError::Code::Internal, QStringLiteral("Malformed stored document: ") + what);
}

Map decodeMap(const QJsonObject &object);

Value decode(const QJsonValue &json)
{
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
        const qint64 i = v.toString().toLongLong(&ok);
        if (!ok)
            malformed(QStringLiteral("integer ") + v.toString());
        return i;
    }
    if (type == u"doubleValue") {
        if (v.isDouble())
            return v.toDouble();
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
        return t.toLocalTime();
    }
    if (type == u"arrayValue" && v.isObject()) {
        Array array;
        for (const QJsonValue &element : v.toObject().value(QStringLiteral("values")).toArray())
            array.push_back(decode(element));
        return array;
    }
    if (type == u"mapValue" && v.isObject())
        return decodeMap(v.toObject().value(QStringLiteral("fields")).toObject());
    malformed(QStringLiteral("value of type ") + type);
}

Map decodeMap(const QJsonObject &object)
{
    Map out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace(it.key(), decode(it.value()));
    return out;
}

} // namespace

QByteArray encodeFields(const Fields &fields)
{
    return QJsonDocument(encodeMap(fields)).toJson(QJsonDocument::Compact);
}

Fields decodeFields(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (!document.isObject())
        malformed(error.errorString());
    return decodeMap(document.object());
}

} // namespace lakvora::store::local
