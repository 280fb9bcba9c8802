#pragma once

#include "engine/game_rules.h"
#include "platform/store/document_store.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace lakvora {

// The collection of player documents; every store access of the program starts here.
const store::CollectionRef &playerCollection();

} // namespace lakvora

// The player document as an operator keeps it and the games read and write it: its fields, its two
// sub-collections, the typed readers every reader of it goes through, and a complete new document.
namespace lakvora::player {

namespace field {
constexpr QLatin1String username("username");
constexpr QLatin1String password("password");
constexpr QLatin1String status("status");
constexpr QLatin1String loginSession("loginSession");
constexpr QLatin1String platform("platForm");
constexpr QLatin1String gameNames("gameNames");
constexpr QLatin1String soundStart("soundStart");
constexpr QLatin1String soundEnd("soundEnd");
} // namespace field

// One document per day played ("yyyy-MM-dd"), counting the draws published that day.
namespace day {
constexpr QLatin1String collection("timePlayed");
constexpr QLatin1String count("timeCount");
constexpr QLatin1String createdOn("createdOn");
constexpr QLatin1String updatedOn("updatedOn");
} // namespace day

// One record per published draw, under a random id.
namespace record {
constexpr QLatin1String collection("wheelNumber");
constexpr QLatin1String createdDate("createdDate");
constexpr QLatin1String result("winNumber");
constexpr QLatin1String history("lasttendata");
} // namespace record

store::DocumentRef document(const QString &name);
store::DocumentRef dayDocument(const QString &name, const QString &date);

// A field that is missing, of another type than its readers take, or an integer too large for any result.
class FieldError : public std::runtime_error {
public:
    enum class Kind { Missing, WrongType, OutOfRange };
    FieldError(const store::DocumentSnapshot &doc, const QString &field, Kind kind, const QString &detail = {},
               const QString &expected = {});

    // The line the programs log, naming the document.
    QString message() const { return QString::fromStdString(what()); }
    // What is wrong, after the field's name: "is missing", "is text "x", not a boolean".
    QString reason() const;

    QString field;
    Kind kind;

private:
    QString m_detail;   // the stored value, or the integer out of range
    QString m_expected; // "a boolean", ...
    QString m_typeName; // of the stored value
};

// The typed readers: each returns the field's value or throws FieldError.
int integer(const store::DocumentSnapshot &doc, const QString &name);
bool boolean(const store::DocumentSnapshot &doc, const QString &name);
QString text(const store::DocumentSnapshot &doc, const QString &name);
QList<int> integerList(const store::DocumentSnapshot &doc, const QString &name);
QStringList textList(const store::DocumentSnapshot &doc, const QString &name);

// The stored form of a result history.
store::Value integerListValue(const QList<int> &list);

// A game's result field and its history, the history ending with the result as a publication leaves them.
void setResults(store::Fields &fields, const engine::GameRules &rules, const QList<int> &history);
// A full history of results the game could have drawn, `below(n)` giving a number from 0 to n - 1.
QList<int> drawnHistory(const engine::GameRules &rules, const std::function<int(int)> &below);

// A complete player document: every field typed as the programs read it, and every game's result and
// history (listed or not, so that listing a game later needs nothing else) drawn with `below`.
store::Fields newPlayer(const QString &name, const QString &passwordHash, const QStringList &games, bool status, int soundStart,
                        const std::function<int(int)> &below);

} // namespace lakvora::player
