/*
 * Turns stored player documents into typed C++ values and builds the field maps written back to
 * them. Each reader first fetches the field through one helper that rejects an absent one, then
 * converts the value, and integers also pass a range check before they are narrowed. A failure at
 * any of these steps leaves as a FieldError that carries its finished log line. The writing half
 * works from a result history, so a new player and a later update store a game's fields in the
 * same form.
 */
#include "player_document.h"

#include "platform/system/log_text.h"

#include <limits>

namespace lakvora {

const store::CollectionRef &playerCollection()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid and no other static's initialisation order matters.
    static const store::CollectionRef collection = store::CollectionRef::root(QStringLiteral("allPlayer"));
    return collection;
}

} // namespace lakvora

namespace lakvora::player {

namespace {

QString messageOf(const store::DocumentSnapshot &doc, const QString &field, FieldError::Kind kind, const QString &detail,
                  const QString &expected)
{
    const QString path = sys::forLog(doc.ref().path());
    switch (kind) {
    case FieldError::Kind::Missing: return QStringLiteral("Field \"%1\" is missing in %2").arg(field, path);
    case FieldError::Kind::WrongType:
        // The arguments go in with one call, so a stored text that itself contains "%1" is not
        // substituted again.
        return QStringLiteral("Field \"%1\" in %2 is not %3: %4").arg(field, path, expected, sys::forLog(detail));
    case FieldError::Kind::OutOfRange: return QStringLiteral("Field \"%1\" in %2 holds %3, which is out of range").arg(field, path, detail);
    }
    return {};
}

store::Value required(const store::DocumentSnapshot &doc, const QString &name)
{
    std::optional<store::Value> value = doc.field(name);
    if (!value)
        throw FieldError(doc, name, FieldError::Kind::Missing);
    return *value;
}

FieldError wrongType(const store::DocumentSnapshot &doc, const QString &name, const char *expected, const store::Value &value)
{
    return FieldError(doc, name, FieldError::Kind::WrongType, value.debugText(), QLatin1String(expected));
}

int inRange(const store::DocumentSnapshot &doc, const QString &name, qint64 integer)
{
    // Checked while still 64 bits wide, because the cast below would silently change a larger
    // number: 2147483647 passes, 2147483648 throws.
    if (integer < std::numeric_limits<int>::min() || integer > std::numeric_limits<int>::max())
        throw FieldError(doc, name, FieldError::Kind::OutOfRange, QString::number(integer));
    return int(integer);
}

} // namespace

store::DocumentRef document(const QString &name)
{
    return playerCollection().doc(name);
}

store::DocumentRef dayDocument(const QString &name, const QString &date)
{
    return document(name).collection(day::collection).doc(date);
}

FieldError::FieldError(const store::DocumentSnapshot &doc, const QString &field, Kind kind, const QString &detail, const QString &expected)
    : std::runtime_error(messageOf(doc, field, kind, detail, expected).toStdString())
    , field(field)
    , kind(kind)
    , m_detail(detail)
    , m_expected(expected)
{
    // A missing field has no value to name, so the type name stays empty; reason() uses it only
    // for a wrong type.
    if (const std::optional<store::Value> value = doc.field(field))
        m_typeName = store::Value::kindName(value->kind());
}

QString FieldError::reason() const
{
    switch (kind) {
    case Kind::Missing: return QStringLiteral("is missing");
    case Kind::WrongType: return QStringLiteral("is %1 %2, not %3").arg(m_typeName, m_detail, m_expected);
    case Kind::OutOfRange: return QStringLiteral("holds %1, which is out of range").arg(m_detail);
    }
    return {};
}

int integer(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<qint64> integer = value.toInteger();
    if (!integer)
        throw wrongType(doc, name, "an integer", value);
    return inRange(doc, name, *integer);
}

bool boolean(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<bool> flag = value.toBool();
    if (!flag)
        throw wrongType(doc, name, "a boolean", value);
    return *flag;
}

QString text(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    std::optional<QString> text = value.toText();
    if (!text)
        throw wrongType(doc, name, "a text", value);
    return *std::move(text);
}

QList<int> integerList(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    const std::optional<std::vector<qint64>> list = value.toIntegerList();
    if (!list)
        throw wrongType(doc, name, "a list of integers", value);
    QList<int> result;
    result.reserve(qsizetype(list->size()));
    // One element out of range rejects the whole list, so a caller never gets a shortened history.
    for (qint64 element : *list)
        result.append(inRange(doc, name, element));
    return result;
}

QStringList textList(const store::DocumentSnapshot &doc, const QString &name)
{
    const store::Value value = required(doc, name);
    // Null when the value is not an array. The loop then runs zero times and the check after it
    // throws, while a stored empty array returns an empty list.
    const store::Array *array = value.array();
    QStringList texts;
    for (const store::Value &element : array ? *array : store::Array{}) {
        std::optional<QString> text = element.toText();
        // The error shows the whole stored array, not just the element that is no text.
        if (!text)
            throw wrongType(doc, name, "a list of texts", value);
        texts.append(*std::move(text));
    }
    if (!array)
        throw wrongType(doc, name, "a list of texts", value);
    return texts;
}

store::Value integerListValue(const QList<int> &list)
{
    return store::integerArray(std::vector<qint64>(list.begin(), list.end()));
}

void setResults(store::Fields &fields, const engine::GameRules &rules, const QList<int> &history)
{
    // An empty history has no last element to take, so the result field is left out of the map or
    // as it was. With 4, 7, 2 the result becomes 2.
    if (!history.isEmpty())
        fields.insert_or_assign(rules.resultField, history.constLast());
    fields.insert_or_assign(rules.historyField, integerListValue(history));
}

QList<int> drawnHistory(const engine::GameRules &rules, const std::function<int(int)> &below)
{
    QList<int> history;
    // With an offset of 1 and a bound of 10, below gives 0 to 9 and the results run from 1 to 10.
    for (int i = 0; i < rules.historyLength; ++i)
        history.append(rules.drawOffset + below(rules.drawBound));
    return history;
}

store::Fields newPlayer(const QString &name, const QString &passwordHash, const QStringList &games, bool status, int soundStart,
                        const std::function<int(int)> &below)
{
    store::Array names;
    for (const QString &game : games)
        names.push_back(game);
    store::Fields fields{
        {field::username, name},   {field::password, passwordHash}, {field::status, status}, {field::loginSession, QStringLiteral("")},
        {field::gameNames, names}, {field::soundStart, soundStart}, {field::soundEnd, 0},
    };
    // Draws are taken game by game in the order of allGames, so a repeatable number source gives
    // the same document again.
    for (const engine::GameRules *rules : engine::allGames)
        setResults(fields, *rules, drawnHistory(*rules, below));
    return fields;
}

} // namespace lakvora::player
