#include "admin.h"

#include "app/settings.h"
#include "auth/password.h"
#include "auth/string.h"
#include "platform/store/paths.h"
#include "platform/store/store_instance.h"
#include "platform/time/formats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QStringDecoder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace lakvora::admin {

namespace {

const QStringList allGames{QStringLiteral("Sorat"), QStringLiteral("Green Mavelo"), QStringLiteral("Golden Tovrin"),
                           QStringLiteral("Roulette")};

// The result and history fields of each game; the green and golden games share theirs.
struct GameFields {
    QString game;
    QString result;
    QString history;
    int length;
    int low;
    int high;
};
const GameFields gameFields[] = {
    {QStringLiteral("Green Mavelo"), QStringLiteral("wheel_number"), QStringLiteral("last_ten_data"), 10, 0, 9},
    {QStringLiteral("Golden Tovrin"), QStringLiteral("wheel_number"), QStringLiteral("last_ten_data"), 10, 0, 9},
    {QStringLiteral("Roulette"), QStringLiteral("wheel_roullet"), QStringLiteral("last_five_data"), 5, 0, 37},
    {QStringLiteral("Sorat"), QStringLiteral("wheel_number12"), QStringLiteral("last_ten_data12"), 10, 1, 12},
};

QString typeName(const store::Value &value)
{
    switch (value.kind()) {
    case store::Value::Kind::Null: return QStringLiteral("null");
    case store::Value::Kind::Boolean: return QStringLiteral("boolean");
    case store::Value::Kind::Integer: return QStringLiteral("integer");
    case store::Value::Kind::Real: return QStringLiteral("real");
    case store::Value::Kind::Text: return QStringLiteral("text");
    case store::Value::Kind::Timestamp: return QStringLiteral("timestamp");
    case store::Value::Kind::Array: return QStringLiteral("array");
    case store::Value::Kind::Map: return QStringLiteral("map");
    }
    return {};
}

void addResultFields(store::Fields &fields, const GameFields &game)
{
    std::vector<qint64> history;
    history.reserve(size_t(game.length));
    for (int i = 0; i < game.length; ++i)
        history.push_back(game.low + QRandomGenerator::global()->bounded(game.high - game.low + 1));
    fields.insert_or_assign(game.result, history.back());
    fields.insert_or_assign(game.history, store::integerArray(history));
}

// --- checks ---------------------------------------------------------------------------------------

class Checker {
public:
    Checker(const QString &name, const store::Fields &fields) : m_name(name), m_fields(fields) {}

    const store::Value *find(const QString &field) const
    {
        const auto it = m_fields.find(field);
        return it == m_fields.end() ? nullptr : &it->second;
    }
    void report(const QString &field, const QString &problem, const QString &fix) { problems.append({field, problem, fix.arg(m_name)}); }
    // The type problem of a field, or nothing.
    std::optional<QString> typeProblem(const QString &field, store::Value::Kind kind, const char *expected) const
    {
        const store::Value *value = find(field);
        if (!value)
            return QStringLiteral("is missing");
        if (value->kind() != kind)
            return QStringLiteral("is %1 %2, not %3").arg(typeName(*value), value->debugText(), QLatin1String(expected));
        return std::nullopt;
    }

    QList<Problem> problems;

private:
    QString m_name;
    const store::Fields &m_fields;
};

QString rangeText(const GameFields &game)
{
    return QStringLiteral("%1 to %2").arg(game.low).arg(game.high);
}

} // namespace

std::optional<QString> undecodableArgument(const QList<QByteArray> &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Stateless: a sequence cut off at the end is an error too, not a start kept for later.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(arguments[i]);
        if (utf8.hasError())
            return QStringLiteral("argument %1 is not valid UTF-8: names and values must be UTF-8 text").arg(i + 1);
    }
    return std::nullopt;
}

QList<Problem> checkPlayer(const QString &name, const store::Fields &fields)
{
    // A field is read only after typeProblem() found it of the kind it reads.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    using Kind = store::Value::Kind;
    Checker c(name, fields);
    const QString recreate = QStringLiteral("lakvora-admin player create %1 --games LIST --replace");

    if (auto p = c.typeProblem(QStringLiteral("username"), Kind::Text, "a text"))
        c.report(QStringLiteral("username"), *p + QStringLiteral("; nobody can sign in"), recreate);
    else if (*c.find(QStringLiteral("username"))->toText() != name)
        c.report(QStringLiteral("username"),
                 QStringLiteral("is \"%1\", not the document id \"%2\"; nobody can sign in")
                     .arg(*c.find(QStringLiteral("username"))->toText(), name),
                 recreate);
    if (auto p = c.typeProblem(QStringLiteral("password"), Kind::Text, "a text"))
        c.report(QStringLiteral("password"), *p + QStringLiteral("; nobody can sign in"),
                 QStringLiteral("lakvora-admin player set %1 --password"));
    if (auto p = c.typeProblem(QStringLiteral("status"), Kind::Boolean, "a boolean"))
        c.report(QStringLiteral("status"), *p + QStringLiteral("; sign-in is refused and games never read the account switch"),
                 QStringLiteral("lakvora-admin player set %1 --status on"));
    if (const store::Value *session = c.find(QStringLiteral("loginSession")); session && session->kind() != Kind::Text)
        c.report(QStringLiteral("loginSession"),
                 QStringLiteral("is %1, not a text; sign-in is refused on every device").arg(typeName(*session)),
                 QStringLiteral("lakvora-admin player set %1 --logout"));
    else if (!session)
        c.report(QStringLiteral("loginSession"),
                 QStringLiteral("is missing; it counts as nobody signed in until the next sign-in writes it"),
                 QStringLiteral("lakvora-admin player set %1 --logout"));
    if (auto p = c.typeProblem(QStringLiteral("soundStart"), Kind::Integer, "an integer"))
        c.report(QStringLiteral("soundStart"), *p + QStringLiteral("; games stop reading their results and the account switch"),
                 QStringLiteral("lakvora-admin player set %1 --sound-start 10"));
    if (auto p = c.typeProblem(QStringLiteral("soundEnd"), Kind::Integer, "an integer"))
        c.report(QStringLiteral("soundEnd"), *p + QStringLiteral("; the wheel keeps the previous result"),
                 QStringLiteral("lakvora-admin player set %1 --sound-end 0"));

    QStringList games;
    const QString setGames = QStringLiteral("lakvora-admin player set %1 --games LIST");
    if (auto p = c.typeProblem(QStringLiteral("gameNames"), Kind::Array, "an array")) {
        c.report(QStringLiteral("gameNames"), *p + QStringLiteral("; the game selection sends the player back to the login"), setGames);
    } else {
        for (const store::Value &entry : *c.find(QStringLiteral("gameNames"))->array()) {
            const std::optional<QString> text = entry.toText();
            if (!text) {
                c.report(
                    QStringLiteral("gameNames"),
                    QStringLiteral("holds %1, not a text; the game selection sends the player back to the login").arg(entry.debugText()),
                    setGames);
            } else if (!allGames.contains(*text)) {
                c.report(QStringLiteral("gameNames"),
                         QStringLiteral("holds \"%1\", which is no game (%2)").arg(*text, allGames.join(QStringLiteral(", "))), setGames);
            } else {
                games.append(*text);
            }
        }
    }

    QStringList checked;
    const QString reset = QStringLiteral("lakvora-admin player set %1 --reset-results");
    for (const GameFields &game : gameFields) {
        if (!games.contains(game.game) || checked.contains(game.history))
            continue;
        checked.append(game.history);
        if (auto p = c.typeProblem(game.result, Kind::Integer, "an integer")) {
            c.report(game.result, *p + QStringLiteral("; %1 stops at every read-back").arg(game.game), reset);
        } else if (const qint64 n = *c.find(game.result)->toInteger(); n < game.low || n > game.high) {
            c.report(game.result, QStringLiteral("is %1, outside %2").arg(n).arg(rangeText(game)), reset);
        }
        if (auto p = c.typeProblem(game.history, Kind::Array, "an array")) {
            c.report(game.history, *p + QStringLiteral("; %1 does not publish and shows no results").arg(game.game), reset);
            continue;
        }
        const std::optional<std::vector<qint64>> list = c.find(game.history)->toIntegerList();
        if (!list) {
            c.report(game.history,
                     QStringLiteral("holds something other than integers; %1 does not publish and shows no results").arg(game.game), reset);
        } else if (list->empty()) {
            c.report(game.history, QStringLiteral("is empty; %1 does not publish its results").arg(game.game), reset);
        } else if (int(list->size()) != game.length) {
            c.report(game.history, QStringLiteral("has %1 elements, not %2").arg(list->size()).arg(game.length), reset);
        } else if (std::any_of(list->begin(), list->end(), [&](qint64 n) { return n < game.low || n > game.high; })) {
            c.report(game.history, QStringLiteral("holds a number outside %1").arg(rangeText(game)), reset);
        }
    }
    return c.problems;
    // NOLINTEND(bugprone-unchecked-optional-access)
}

store::Fields newPlayer(const QString &name, const QString &passwordHash, const QStringList &games, bool status, int soundStart)
{
    store::Array names;
    for (const QString &game : games)
        names.push_back(game);
    store::Fields fields{
        {QStringLiteral("username"), name},   {QStringLiteral("password"), passwordHash},
        {QStringLiteral("status"), status},   {QStringLiteral("loginSession"), QStringLiteral("")},
        {QStringLiteral("gameNames"), names}, {QStringLiteral("soundStart"), soundStart},
        {QStringLiteral("soundEnd"), 0},
    };
    // Every game's fields, listed or not, so that adding a game later needs nothing else.
    for (const GameFields &game : gameFields)
        addResultFields(fields, game);
    return fields;
}

namespace {

// --- command line ---------------------------------------------------------------------------------

struct Command {
    QStringList words;
    QString summary;
    QStringList options; // besides the store options, --json and --help
};

const QList<Command> commands{
    {{QStringLiteral("player"), QStringLiteral("create")},
     QStringLiteral("NAME --games LIST [--status on|off] [--sound-start N] [--replace]\n"
                    "    Make a complete player document; the password is read from standard input."),
     {QStringLiteral("games"), QStringLiteral("status"), QStringLiteral("sound-start"), QStringLiteral("replace")}},
    {{QStringLiteral("player"), QStringLiteral("set")},
     QStringLiteral("NAME [--status on|off] [--games LIST] [--sound-start N] [--sound-end N] [--password] [--logout] [--reset-results]\n"
                    "    Change only the given fields; --password reads the new one from standard input, --logout frees\n"
                    "    the player's sign-in, --reset-results writes fresh results for every game."),
     {QStringLiteral("status"), QStringLiteral("games"), QStringLiteral("sound-start"), QStringLiteral("sound-end"),
      QStringLiteral("password"), QStringLiteral("logout"), QStringLiteral("reset-results")}},
    {{QStringLiteral("player"), QStringLiteral("show")},
     QStringLiteral("NAME\n    The document, fields typed; the password is never shown."),
     {}},
    {{QStringLiteral("player"), QStringLiteral("check")},
     QStringLiteral("NAME\n    Every field that would refuse a sign-in or stop a game, with a fix; exit status 1 when any."),
     {}},
    {{QStringLiteral("stats")},
     QStringLiteral("NAME [--days N] [--results N]\n    The latest day counts and published results, newest first."),
     {QStringLiteral("days"), QStringLiteral("results")}},
    {{QStringLiteral("store")}, QStringLiteral("\n    Which store the options name."), {}},
};

class Failure : public std::runtime_error {
public:
    Failure(int status, const QString &message) : std::runtime_error(message.toStdString()), status(status) {}
    QString message() const { return QString::fromStdString(what()); }
    int status;
};

[[noreturn]] void usage(const QString &message)
{
    throw Failure(Usage, message);
}

QString helpText(const QCommandLineParser &parser)
{
    QString text = QStringLiteral("Usage: lakvora-admin [store options] COMMAND ...\n\n"
                                  "Sets up and steers the players of Lakvora, on Firestore or the embedded store.\n\nCommands:\n");
    for (const Command &command : commands)
        text += QStringLiteral("  %1 %2\n").arg(command.words.join(u' '), command.summary);
    text += QStringLiteral("\nGames (for --games, comma-separated, exactly as written, or \"all\"): %1\n\n")
                .arg(allGames.join(QStringLiteral(", ")));
    // The option list of Qt's own help, without its usage line.
    const QString options = parser.helpText();
    const qsizetype at = options.indexOf(QStringLiteral("Options:"));
    text += at >= 0 ? options.mid(at) : options;
    return text;
}

QStringList parseGames(const QString &list)
{
    if (list.trimmed() == u"all")
        return allGames;
    QStringList games;
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString game = part.trimmed();
        if (!allGames.contains(game))
            usage(QStringLiteral("'%1' is no game; the games are %2").arg(game, allGames.join(QStringLiteral(", "))));
        if (!games.contains(game))
            games.append(game);
    }
    return games;
}

bool parseStatus(const QString &value)
{
    if (value == u"on" || value == u"true")
        return true;
    if (value == u"off" || value == u"false")
        return false;
    usage(QStringLiteral("--status must be on or off, not '%1'").arg(value));
}

int parseNumber(const QString &option, const QString &value, int low, int high)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        usage(QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'").arg(option).arg(low).arg(high).arg(value));
    return n;
}

void checkName(const QString &name)
{
    if (name.isEmpty() || name != name.trimmed() || !store::isValidSegment(name))
        usage(QStringLiteral("'%1' cannot be a player name: it must be one document id, without blanks at either end, "
                             "'/', control characters, '.' or '..', and at most 1500 bytes")
                  .arg(name));
}

// Aligned columns for people.
QString table(const QList<QStringList> &rows, const QString &indent = QStringLiteral("  "))
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    QString text;
    for (const QStringList &row : rows) {
        QString line = indent;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        text += line + u'\n';
    }
    return text;
}

QString shown(const QString &field, const store::Value &value)
{
    if (field == u"password") {
        const std::optional<QString> text = value.toText();
        if (!text)
            return value.debugText();
        return text->startsWith(QStringLiteral("$argon2id$")) ? QStringLiteral("(hash)") : QStringLiteral("(plain text!)");
    }
    if (const auto t = value.toTimestamp())
        return time::local(*t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.debugText();
}

QJsonValue toJson(const store::Value &value)
{
    // Each case reads the kind it is the case of, so each optional holds a value.
    // NOLINTBEGIN(bugprone-unchecked-optional-access)
    switch (value.kind()) {
    case store::Value::Kind::Null: return QJsonValue::Null;
    case store::Value::Kind::Boolean: return *value.toBool();
    case store::Value::Kind::Integer: return *value.toInteger();
    case store::Value::Kind::Real: return *value.toReal();
    case store::Value::Kind::Text: return *value.toText();
    case store::Value::Kind::Timestamp: return time::local(*value.toTimestamp()).toString(Qt::ISODateWithMs);
    case store::Value::Kind::Array: {
        QJsonArray array;
        for (const store::Value &v : *value.array())
            array.append(toJson(v));
        return array;
    }
    case store::Value::Kind::Map: {
        QJsonObject object;
        for (const auto &[k, v] : *value.map())
            object.insert(k, toJson(v));
        return object;
    }
    }
    // NOLINTEND(bugprone-unchecked-optional-access)
    return {};
}

QJsonObject typedJson(const store::Fields &fields)
{
    QJsonObject out;
    for (const auto &[name, value] : fields) {
        out.insert(name, QJsonObject{{QStringLiteral("type"), typeName(value)},
                                     {QStringLiteral("value"), name == u"password" ? QJsonValue(shown(name, value)) : toJson(value)}});
    }
    return out;
}

void printJson(QTextStream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// --- the commands ---------------------------------------------------------------------------------

struct Context {
    const QCommandLineParser &parser;
    Io &io;
    store::DocumentStore *store; // none for "store", which opens nothing
    store::StoreSettings settings;
    QString name;
    bool json;

    bool isSet(const char *option) const { return parser.isSet(QLatin1String(option)); }
    QString value(const char *option) const { return parser.value(QLatin1String(option)); }
    store::DocumentRef player() const { return playerCollection().doc(name); }

    QString password(const QString &prompt) const
    {
        const std::optional<QString> typed = io.readPassword(prompt);
        if (!typed || typed->isEmpty())
            usage(QStringLiteral("no password: give it on standard input (it is never taken from the command line)"));
        if (*typed != typed->trimmed())
            usage(QStringLiteral("the password has blanks at an end, which the login screen trims away"));
        return *typed;
    }
    void done(const QString &text, const QJsonObject &json) const
    {
        if (this->json)
            printJson(io.out, json);
        else
            io.out << text << '\n';
    }
};

QCoro::Task<store::DocumentSnapshot> fetchPlayer(Context c)
{
    try {
        co_return co_await c.store->get(c.player());
    } catch (const store::StoreError &error) {
        if (error.code() == store::StoreError::Code::NotFound)
            throw Failure(NoPlayer, QStringLiteral("no player '%1'").arg(c.name));
        throw;
    }
}

QCoro::Task<int> create(Context c)
{
    if (!c.isSet("games"))
        usage(QStringLiteral("player create needs --games (for example --games all)"));
    const QStringList games = parseGames(c.value("games"));
    const bool status = c.isSet("status") ? parseStatus(c.value("status")) : true;
    const int soundStart = c.isSet("sound-start") ? parseNumber(QStringLiteral("sound-start"), c.value("sound-start"), 0, 59) : 10;
    if (!c.isSet("replace") && co_await c.store->exists(c.player()))
        throw Failure(Failed, QStringLiteral("player '%1' exists already; --replace makes it anew").arg(c.name));
    const QString hash = hashPassword(c.password(QStringLiteral("Password for %1: ").arg(c.name)));
    store::Fields fields = newPlayer(c.name, hash, games, status, soundStart);
    co_await c.store->set(c.player(), fields);
    c.done(QStringLiteral("Created player %1 (games: %2).")
               .arg(c.name, games.isEmpty() ? QStringLiteral("none") : games.join(QStringLiteral(", "))),
           {{QStringLiteral("created"), c.name}, {QStringLiteral("fields"), typedJson(fields)}});
    co_return Ok;
}

QCoro::Task<int> set(Context c)
{
    store::Fields change;
    if (c.isSet("status"))
        change.emplace(QStringLiteral("status"), parseStatus(c.value("status")));
    if (c.isSet("games")) {
        store::Array names;
        for (const QString &game : parseGames(c.value("games")))
            names.push_back(game);
        change.emplace(QStringLiteral("gameNames"), names);
    }
    if (c.isSet("sound-start"))
        change.emplace(QStringLiteral("soundStart"), parseNumber(QStringLiteral("sound-start"), c.value("sound-start"), 0, 59));
    if (c.isSet("sound-end"))
        change.emplace(QStringLiteral("soundEnd"), parseNumber(QStringLiteral("sound-end"), c.value("sound-end"), 0, 60));
    if (c.isSet("logout"))
        change.emplace(QStringLiteral("loginSession"), QStringLiteral(""));
    if (c.isSet("reset-results")) {
        for (const GameFields &game : gameFields)
            addResultFields(change, game);
    }
    if (change.empty() && !c.isSet("password"))
        usage(QStringLiteral("player set needs something to change (see lakvora-admin player set --help)"));
    // An update would make a missing player: look first.
    if (!co_await c.store->exists(c.player()))
        throw Failure(NoPlayer, QStringLiteral("no player '%1'").arg(c.name));
    if (c.isSet("password"))
        change.emplace(QStringLiteral("password"), hashPassword(c.password(QStringLiteral("New password for %1: ").arg(c.name))));
    QStringList names;
    for (const auto &entry : change)
        names.append(entry.first);
    co_await c.store->update(c.player(), change);
    QJsonArray changed;
    for (const QString &n : names)
        changed.append(n);
    c.done(QStringLiteral("Updated player %1: %2.").arg(c.name, names.join(QStringLiteral(", "))),
           {{QStringLiteral("updated"), c.name}, {QStringLiteral("fields"), changed}});
    co_return Ok;
}

QCoro::Task<int> show(Context c)
{
    const store::DocumentSnapshot doc = co_await fetchPlayer(c);
    if (c.json) {
        printJson(c.io.out, {{QStringLiteral("path"), doc.ref().path()}, {QStringLiteral("fields"), typedJson(doc.fields())}});
        co_return Ok;
    }
    QList<QStringList> rows;
    for (const auto &[name, value] : doc.fields())
        rows.append({name, typeName(value), shown(name, value)});
    c.io.out << doc.ref().path() << '\n' << table(rows);
    co_return Ok;
}

QCoro::Task<int> check(Context c)
{
    const store::DocumentSnapshot doc = co_await fetchPlayer(c);
    const QList<Problem> problems = checkPlayer(c.name, doc.fields());
    if (c.json) {
        QJsonArray list;
        for (const Problem &p : problems)
            list.append(
                QJsonObject{{QStringLiteral("field"), p.field}, {QStringLiteral("problem"), p.problem}, {QStringLiteral("fix"), p.fix}});
        printJson(c.io.out, {{QStringLiteral("player"), c.name}, {QStringLiteral("problems"), list}});
    } else if (problems.isEmpty()) {
        c.io.out << QStringLiteral("%1: no problems; the player can sign in and every listed game can run.\n").arg(c.name);
    } else {
        c.io.out << QStringLiteral("%1: %2 problem(s)\n").arg(c.name).arg(problems.size());
        for (const Problem &p : problems)
            c.io.out << QStringLiteral("  %1 %2\n    fix: %3\n").arg(p.field, p.problem, p.fix);
    }
    co_return problems.isEmpty() ? Ok : Failed;
}

QCoro::Task<int> stats(Context c)
{
    const int days = c.isSet("days") ? parseNumber(QStringLiteral("days"), c.value("days"), 1, 3660) : 7;
    const int results = c.isSet("results") ? parseNumber(QStringLiteral("results"), c.value("results"), 1, 10000) : 10;
    co_await fetchPlayer(c);
    const std::vector<store::DocumentSnapshot> dayDocs =
        co_await c.store->list(c.player().collection(QStringLiteral("timePlayed")), QString(), days);
    const std::vector<store::DocumentSnapshot> records =
        co_await c.store->list(c.player().collection(QStringLiteral("wheelNumber")), QStringLiteral("createdDate"), results);
    const auto field = [](const store::DocumentSnapshot &doc, const char *name) {
        const std::optional<store::Value> value = doc.field(QLatin1String(name));
        return value ? shown(QString(), *value) : QStringLiteral("-");
    };
    if (c.json) {
        QJsonArray dayList, recordList;
        for (const store::DocumentSnapshot &d : dayDocs) {
            QJsonObject o = typedJson(d.fields());
            o.insert(QStringLiteral("date"), d.ref().id());
            dayList.append(o);
        }
        for (const store::DocumentSnapshot &r : records) {
            QJsonObject o = typedJson(r.fields());
            o.insert(QStringLiteral("id"), r.ref().id());
            recordList.append(o);
        }
        printJson(c.io.out,
                  {{QStringLiteral("player"), c.name}, {QStringLiteral("days"), dayList}, {QStringLiteral("results"), recordList}});
        co_return Ok;
    }
    QList<QStringList> dayRows{{QStringLiteral("date"), QStringLiteral("plays"), QStringLiteral("created"), QStringLiteral("updated")}};
    for (const store::DocumentSnapshot &d : dayDocs)
        dayRows.append({d.ref().id(), field(d, "timeCount"), field(d, "createdOn"), field(d, "updatedOn")});
    QList<QStringList> recordRows{{QStringLiteral("published"), QStringLiteral("result"), QStringLiteral("history")}};
    for (const store::DocumentSnapshot &r : records)
        recordRows.append({field(r, "createdDate"), field(r, "winNumber"), field(r, "lasttendata")});
    c.io.out << QStringLiteral("Days played by %1, newest first\n").arg(c.name) << table(dayRows)
             << QStringLiteral("\nLatest results, newest first\n") << table(recordRows);
    co_return Ok;
}

QCoro::Task<int> where(Context c)
{
    const bool local = c.settings.kind == store::StoreSettings::Kind::Local;
    const QString place =
        local ? (c.settings.localPath.isEmpty() ? store::StoreSettings::defaultLocalPath() : c.settings.localPath) : c.settings.project;
    const QString via = local || c.settings.emulatorHost.isEmpty() ? QString() : c.settings.emulatorHost;
    c.done(QStringLiteral("%1 %2%3").arg(local ? QStringLiteral("local") : QStringLiteral("firestore"), place,
                                         via.isEmpty() ? QString() : QStringLiteral(" (emulator %1)").arg(via)),
           {{QStringLiteral("store"), local ? QStringLiteral("local") : QStringLiteral("firestore")},
            {QStringLiteral("place"), place},
            {QStringLiteral("emulator"), via}});
    co_return Ok;
}

QCoro::Task<int> dispatch(Command command, Context c)
{
    const QString words = command.words.join(u' ');
    if (words == u"player create")
        co_return co_await create(c);
    if (words == u"player set")
        co_return co_await set(c);
    if (words == u"player show")
        co_return co_await show(c);
    if (words == u"player check")
        co_return co_await check(c);
    if (words == u"stats")
        co_return co_await stats(c);
    co_return co_await where(c);
}

// Runs a task on a local event loop: the tool does one thing and then ends.
int finish(QCoro::Task<int> task, Io &io)
{
    int status = Failed;
    bool done = false;
    QEventLoop loop;
    // A named local, which outlives its coroutine.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-capturing-lambda-coroutines)
    auto body = [&]() -> QCoro::Task<void> {
        try {
            status = co_await std::move(task);
        } catch (const Failure &failure) {
            io.err << "lakvora-admin: " << failure.message() << '\n';
            if (failure.status == Usage)
                io.err << "Try 'lakvora-admin --help' for more information.\n";
            status = failure.status;
        } catch (const store::StoreError &error) {
            io.err << "lakvora-admin: " << error.message() << '\n';
            status = Failed;
        } catch (const std::exception &error) {
            io.err << "lakvora-admin: " << error.what() << '\n';
            status = Failed;
        }
        done = true;
        loop.quit();
    };
    auto running = body();
    if (!done)
        loop.exec();
    return status;
}

} // namespace

int run(const QStringList &arguments, const QProcessEnvironment &environment, Io &io)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sets up and steers the players of Lakvora."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const StoreOptions storeOptions;
    storeOptions.addTo(parser);
    parser.addOptions({
        {QStringLiteral("games"), QStringLiteral("Games the player may open: comma-separated names, or all."), QStringLiteral("list")},
        {QStringLiteral("status"), QStringLiteral("Account switch: on lets the player in, off refuses sign-in and ends running games."),
         QStringLiteral("on|off")},
        {QStringLiteral("sound-start"), QStringLiteral("Second at which the timer cue sounds (0 to 59; default 10)."), QStringLiteral("n")},
        {QStringLiteral("sound-end"), QStringLiteral("The stored \"soundEnd\" (0 to 60)."), QStringLiteral("n")},
        {QStringLiteral("password"), QStringLiteral("Set a new password, read from standard input.")},
        {QStringLiteral("logout"), QStringLiteral("Free the player's sign-in.")},
        {QStringLiteral("reset-results"), QStringLiteral("Write fresh results and histories for every game.")},
        {QStringLiteral("replace"), QStringLiteral("Make an existing player anew.")},
        {QStringLiteral("days"), QStringLiteral("Day documents to list (default 7)."), QStringLiteral("n")},
        {QStringLiteral("results"), QStringLiteral("Result records to list (default 10)."), QStringLiteral("n")},
        {QStringLiteral("json"), QStringLiteral("Write JSON for scripts.")},
    });

    if (!parser.parse(QStringList{QStringLiteral("lakvora-admin")} + arguments)) {
        io.err << "lakvora-admin: " << parser.errorText() << "\nTry 'lakvora-admin --help' for more information.\n";
        return Usage;
    }
    if (parser.isSet(version)) {
        io.out << "lakvora-admin " << QCoreApplication::applicationVersion() << '\n';
        return Ok;
    }
    const QStringList positional = parser.positionalArguments();
    const Command *command = nullptr;
    for (const Command &candidate : commands) {
        if (positional.mid(0, candidate.words.size()) == candidate.words)
            command = &candidate;
    }
    if (parser.isSet(help) || positional.isEmpty()) {
        if (command)
            io.out << "Usage: lakvora-admin [store options] " << command->words.join(u' ') << ' ' << command->summary << "\n\n"
                   << "Store options: --project ID, --emulator-host HOST:PORT, --store firestore|local, --store-path FILE,\n"
                   << "--store-deadline SECONDS; --json writes JSON.\n";
        else
            io.out << helpText(parser);
        return positional.isEmpty() && !parser.isSet(help) ? Usage : Ok;
    }

    try {
        if (!command)
            usage(QStringLiteral("unknown command '%1'").arg(positional.join(u' ')));
        const bool named = command->words.first() != u"store";
        const QStringList rest = positional.mid(command->words.size());
        if (rest.size() != (named ? 1 : 0))
            usage(named ? QStringLiteral("%1 needs one player name").arg(command->words.join(u' '))
                        : QStringLiteral("unexpected argument '%1'").arg(rest.value(0)));
        const QStringList general{QStringLiteral("help"),          QStringLiteral("json"),  QStringLiteral("project"),
                                  QStringLiteral("emulator-host"), QStringLiteral("store"), QStringLiteral("store-path"),
                                  QStringLiteral("store-deadline")};
        for (const QString &option : parser.optionNames()) {
            if (!general.contains(option) && !command->options.contains(option))
                usage(QStringLiteral("--%1 does not apply to '%2'").arg(option, command->words.join(u' ')));
        }
        if (named)
            checkName(rest.first());

        store::StoreSettings settings;
        if (const QString error = storeOptions.resolve(parser, environment, QStringLiteral(LAKVORA_DEFAULT_PROJECT), settings);
            !error.isEmpty())
            usage(error);
        std::unique_ptr<store::DocumentStore> store;
        if (command->words.first() != u"store")
            store = std::make_unique<store::DocumentStore>(store::makeBackend(settings));
        Context context{parser, io, store.get(), settings, named ? rest.first() : QString(), parser.isSet(QStringLiteral("json"))};
        return finish(dispatch(*command, context), io);
    } catch (const Failure &failure) {
        io.err << "lakvora-admin: " << failure.message() << '\n';
        if (failure.status == Usage)
            io.err << "Try 'lakvora-admin --help' for more information.\n";
        return failure.status;
    } catch (const store::StoreError &error) {
        io.err << "lakvora-admin: " << error.message() << '\n';
        return Failed;
    }
}

} // namespace lakvora::admin
