/*
 * Reads, compares and prints the typed value held in a variant. The conversions match on the
 * stored kind and answer nothing on a mismatch, with one widening from integer to real. Equality
 * is strict about kind while compareValues() puts integers and reals on one scale, so 1 and 1.0
 * are unequal yet compare as 0. Arrays and maps recurse through their elements, and
 * compareValues() orders them by debugText(), so a change to that text also changes sort order.
 */
#include "value.h"

#include <QStringList>

namespace lakvora::store {

std::optional<bool> Value::toBool() const
{
    if (auto p = std::get_if<bool>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<qint64> Value::toInteger() const
{
    if (auto p = std::get_if<qint64>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<double> Value::toReal() const
{
    if (auto p = std::get_if<double>(&m_data))
        return *p;
    // The one conversion across kinds. Whole numbers beyond 2^53 may be rounded here, which is why
    // compareValues() keeps two integers out of this path.
    if (auto p = std::get_if<qint64>(&m_data))
        return double(*p);
    return std::nullopt;
}

std::optional<QString> Value::toText() const
{
    if (auto p = std::get_if<QString>(&m_data))
        return *p;
    return std::nullopt;
}

std::optional<QDateTime> Value::toTimestamp() const
{
    if (auto p = std::get_if<QDateTime>(&m_data))
        return *p;
    return std::nullopt;
}

// All or nothing: [1, 2] gives both numbers, [1, 2.0] gives nothing because toInteger() refuses a
// real, and an empty array gives an empty list rather than nothing.
std::optional<std::vector<qint64>> Value::toIntegerList() const
{
    const Array *a = array();
    if (!a)
        return std::nullopt;
    std::vector<qint64> out;
    out.reserve(a->size());
    for (const Value &v : *a) {
        auto i = v.toInteger();
        if (!i)
            return std::nullopt;
        out.push_back(*i);
    }
    return out;
}

bool Value::operator==(const Value &other) const
{
    // Equal kinds mean that both variants hold the same alternative, so the std::get on the other
    // value below cannot throw.
    if (kind() != other.kind())
        return false;
    // Instants compare equal whatever their time zone.
    if (auto t = std::get_if<QDateTime>(&m_data))
        return t->toMSecsSinceEpoch() == std::get<QDateTime>(other.m_data).toMSecsSinceEpoch();
    // Arrays and maps come back to this operator for their elements, so timestamps nested in them
    // are compared as instants too.
    return m_data == other.m_data;
}

QString Value::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Boolean: return QStringLiteral("boolean");
    case Kind::Integer: return QStringLiteral("integer");
    case Kind::Real: return QStringLiteral("real");
    case Kind::Text: return QStringLiteral("text");
    case Kind::Timestamp: return QStringLiteral("timestamp");
    case Kind::Array: return QStringLiteral("array");
    case Kind::Map: return QStringLiteral("map");
    }
    // Reached only by a number cast to Kind that names none of its values.
    return {};
}

QString Value::debugText() const
{
    switch (kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Boolean: return std::get<bool>(m_data) ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Integer: return QString::number(std::get<qint64>(m_data));
    case Kind::Real: {
        // 17 significant digits are enough to tell any two doubles apart, at the price of 0.1
        // printing as 0.10000000000000001.
        QString s = QString::number(std::get<double>(m_data), 'g', 17);
        // Keep a real recognisable as one: 10.0, not 10.
        if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u'n') && !s.contains(u'i'))
            s += QStringLiteral(".0");
        return s;
    }
    case Kind::Text: {
        QString s = std::get<QString>(m_data);
        // Backslashes go first; the other way round, the backslash put before a quote would itself
        // be doubled. The text a"b comes out as "a\"b".
        s.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return u'"' + s + u'"';
    }
    case Kind::Timestamp: return std::get<QDateTime>(m_data).toString(Qt::ISODateWithMs);
    case Kind::Array: {
        QStringList parts;
        for (const Value &v : std::get<Array>(m_data))
            parts << v.debugText();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Kind::Map: {
        QStringList parts;
        // std::map walks its keys in order, so equal maps print alike however they were filled.
        for (const auto &[k, v] : std::get<Map>(m_data))
            parts << k + QStringLiteral(": ") + v.debugText();
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    }
    return {};
}

// The way back from toIntegerList(): the elements are qint64, so they are stored as integers and
// read back by it.
Array integerArray(const std::vector<qint64> &values)
{
    Array out;
    out.reserve(values.size());
    for (qint64 v : values)
        out.emplace_back(v);
    return out;
}

int compareValues(const Value &a, const Value &b)
{
    // Integers and reals share rank 2, so 2 sorts before 2.5 and 2.5 before 3 whatever their
    // kinds; values of different ranks are settled by rank alone.
    const auto rank = [](const Value &v) {
        switch (v.kind()) {
        case Value::Kind::Null: return 0;
        case Value::Kind::Boolean: return 1;
        case Value::Kind::Integer:
        case Value::Kind::Real: return 2;
        case Value::Kind::Timestamp: return 3;
        case Value::Kind::Text: return 4;
        case Value::Kind::Array: return 5;
        case Value::Kind::Map: return 6;
        }
        return 7;
    };
    const auto sign = [](const auto &x, const auto &y) { return x < y ? -1 : (y < x ? 1 : 0); };
    if (rank(a) != rank(b))
        return sign(rank(a), rank(b));
    // Both values are of the kind switched on (or both numbers), so each optional below holds a value.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    switch (a.kind()) {
    case Value::Kind::Null: return 0;
    case Value::Kind::Boolean: return sign(*a.toBool(), *b.toBool());
    case Value::Kind::Integer:
    case Value::Kind::Real:
        // Two integers are compared as such, since as doubles 9007199254740993 and
        // 9007199254740992 would come out equal.
        if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
            return sign(*a.toInteger(), *b.toInteger());
        return sign(*a.toReal(), *b.toReal());
    case Value::Kind::Timestamp: return sign(*a.toTimestamp(), *b.toTimestamp());
    // QString::compare() may return any negative or positive number; sign() brings it to -1, 0 or
    // 1 like the other cases.
    case Value::Kind::Text: return sign(a.toText()->compare(*b.toText()), 0);
    default: return sign(a.debugText(), b.debugText());
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
}

} // namespace lakvora::store
