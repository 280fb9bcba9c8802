#pragma once

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace lakvora::store {

class Value;
using Array = std::vector<Value>;
using Map = std::map<QString, Value>;
// A document's fields.
using Fields = Map;

struct Null {
    bool operator==(const Null &) const = default;
};

// One stored value with its type. Integers and reals stay distinct so that what a peer wrote as an
// integer reads back as one; a timestamp reads back as an instant in UTC, so that a change of the machine's
// zone never moves it.
class Value {
public:
    enum class Kind { Null, Boolean, Integer, Real, Text, Timestamp, Array, Map };

    Value() = default;
    Value(Null) {}
    Value(bool b) : m_data(b) {}
    Value(int i) : m_data(qint64(i)) {}
    Value(qint64 i) : m_data(i) {}
    Value(double d) : m_data(d) {}
    Value(const QString &s) : m_data(s) {}
    Value(const char *s) : m_data(QString::fromUtf8(s)) {}
    Value(const QDateTime &t) : m_data(t) {}
    Value(Array a) : m_data(std::move(a)) {}
    Value(Map m) : m_data(std::move(m)) {}

    Kind kind() const { return Kind(m_data.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    std::optional<bool> toBool() const;
    std::optional<qint64> toInteger() const;
    // A caller that wants a real number accepts an integer too: peers write whole numbers as integers.
    std::optional<double> toReal() const;
    std::optional<QString> toText() const;
    std::optional<QDateTime> toTimestamp() const;
    const Array *array() const { return std::get_if<Array>(&m_data); }
    const Map *map() const { return std::get_if<Map>(&m_data); }
    // The list as integers, or nothing when it is no list or holds anything else.
    std::optional<std::vector<qint64>> toIntegerList() const;

    bool operator==(const Value &other) const;

    // Readable form for logs, diagnostics and test failures, such as `[1, 2.5, "a"]`.
    QString debugText() const;
    static QString kindName(Kind kind);

private:
    std::variant<Null, bool, qint64, double, QString, QDateTime, Array, Map> m_data;
};

Array integerArray(const std::vector<qint64> &values);

// The cloud store's order of values: null, booleans, numbers, timestamps, texts, then the rest; within a
// kind, the natural order. Negative, zero or positive as for strcmp.
int compareValues(const Value &a, const Value &b);

} // namespace lakvora::store
