/*
 * Carries out one command of a command-line tool that makes, changes, shows, checks, watches and
 * deletes player documents in a local or cloud store. run() parses the arguments, looks the
 * command up in the table of commands(), refuses options it does not list, and passes a Context to
 * its coroutine, which finish() drives to an exit status. Refusals and store errors travel as
 * exceptions until reportFailure() turns them into one line and a status. list, health and watch
 * share fleet(), which reads each player into a PlayerState; health and watch then judge that
 * state with verdictOf().
 */
#include "admin.h"

#include "app/settings.h"
#include "auth/password.h"
#include "engine/player_document.h"
#include "platform/store/paths.h"
#include "platform/system/tasks.h"
#include "platform/store/store_instance.h"
#include "platform/system/console.h"
#include "platform/time/formats.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <numeric>
#include <set>

namespace lakvora::admin {

namespace {

QString typeName(const store::Value &value)
{
    return store::Value::kindName(value.kind());
}

// Passed on as the source of drawn numbers wherever fresh results are made. A bound of 10 gives 0
// to 9; the bound must be positive.
int randomBelow(int bound)
{
    return int(QRandomGenerator::global()->bounded(bound));
}

// --- checks ---------------------------------------------------------------------------------------

// Reads a player document through the readers the programs use, so that what the check finds is what a
// sign-in or a game would refuse; each problem comes with the command that mends it.
class Checker {
public:
    // The fields are wrapped in a snapshot built on the spot, so a check needs no store and the
    // shared readers can be used on fields from anywhere.
    Checker(const QString &name, const store::Fields &fields) : m_name(name), m_doc(player::document(name), fields) {}

    // The field's value as `read` gives it, or nothing after reporting why it cannot be read.
    template<typename Read>
    std::optional<std::invoke_result_t<Read, const store::DocumentSnapshot &, const QString &>>
    read(Read read, const QString &field, const QString &consequence, const QString &fix)
    {
        // A FieldError becomes a reported problem and an empty result, so a caller can go on to
        // the next field and one run lists everything it finds. Other exceptions pass through.
        try {
            return read(m_doc, field);
        } catch (const player::FieldError &error) {
            report(field, error.reason() + QStringLiteral("; ") + consequence, fix);
            return std::nullopt;
        }
    }
    // Fix texts arrive with %1 still open and get the player's name here, so a text handed in as a
    // fix must keep that place.
    void report(const QString &field, const QString &problem, const QString &fix) { problems.append({field, problem, fix.arg(m_name)}); }
    const store::DocumentSnapshot &doc() const { return m_doc; }

    QList<Problem> problems;

private:
    QString m_name;
    store::DocumentSnapshot m_doc;
};

// Whether a device holds the player's session: only that device can let her in until it logs out.
bool holdsSession(const store::DocumentSnapshot &doc)
{
    // A missing field, a value that is not text and an empty text all count as free; --logout
    // relies on the last of these. What the text says does not matter.
    const std::optional<store::Value> session = doc.field(player::field::loginSession);
    return session && !session->toText().value_or(QString()).isEmpty();
}

QString heldSessionText(const QString &name)
{
    return QStringLiteral("%1 is signed in on a device; only that device can let her in; 'lakvora-admin player set %1 --logout' frees it.")
        .arg(name);
}

QString rangeText(const engine::GameRules &game)
{
    // With an offset of 1 and a bound of 12 this reads "1 to 12": the bound is a count of numbers,
    // so the last one is offset + bound - 1.
    return QStringLiteral("%1 to %2").arg(game.drawOffset).arg(game.drawOffset + game.drawBound - 1);
}

bool inRange(const engine::GameRules &game, int n)
{
    return n >= game.drawOffset && n < game.drawOffset + game.drawBound;
}

} // namespace

std::optional<QString> undecodableArgument(const QList<QByteArray> &arguments)
{
    // Works on the raw bytes, because once converted to a QString a broken sequence is a
    // replacement character and no longer tells that something was lost. The first bad argument
    // ends the search; arguments count from 1 in the message.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Stateless: a sequence cut off at the end is an error too, not a start kept for later.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoder works lazily: the bytes are decoded when its result is converted to a
        // QString, so hasError() has a meaning only after this assignment. With auto in place of
        // QString it would be asked too soon.
        const QString text = utf8(arguments[i]);
        if (utf8.hasError())
            return QStringLiteral("argument %1 is not valid UTF-8: names and values must be UTF-8 text").arg(i + 1);
    }
    return std::nullopt;
}

QList<Problem> checkPlayer(const QString &name, const store::Fields &fields)
{
    // Nothing is read from or written to a store here: fields go in, problems come out, in the
    // order of the checks, and an empty list means that none was found. verdictOf() later names
    // the first problem, so the order decides which one the fleet views show.
    Checker c(name, fields);
    const QString recreate = QStringLiteral("lakvora-admin player create %1 --games LIST --replace");
    const auto integer = &player::integer;

    // A name that cannot be read is reported by read() and leaves user empty, so the comparison
    // with the document id adds a second problem only for a readable name that differs.
    if (const auto user = c.read(&player::text, player::field::username, QStringLiteral("nobody can sign in"), recreate);
        user && *user != name)
        c.report(player::field::username, QStringLiteral("is \"%1\", not the document id \"%2\"; nobody can sign in").arg(*user, name),
                 recreate);
    c.read(&player::text, player::field::password, QStringLiteral("nobody can sign in"),
           QStringLiteral("lakvora-admin player set %1 --password"));
    c.read(&player::boolean, player::field::status, QStringLiteral("sign-in is refused and games never read the account switch"),
           QStringLiteral("lakvora-admin player set %1 --status on"));
    // A document without a token has nobody signed in, as the sign-in reads it.
    if (c.doc().field(player::field::loginSession))
        c.read(&player::text, player::field::loginSession, QStringLiteral("sign-in is refused on every device"),
               QStringLiteral("lakvora-admin player set %1 --logout"));
    else
        c.report(player::field::loginSession, QStringLiteral("is missing; it counts as nobody signed in until the next sign-in writes it"),
                 QStringLiteral("lakvora-admin player set %1 --logout"));
    c.read(integer, player::field::soundStart, QStringLiteral("games stop reading their results and the account switch"),
           QStringLiteral("lakvora-admin player set %1 --sound-start 10"));
    c.read(integer, player::field::soundEnd, QStringLiteral("the wheel keeps the previous result"),
           QStringLiteral("lakvora-admin player set %1 --sound-end 0"));

    const QString setGames = QStringLiteral("lakvora-admin player set %1 --games LIST");
    const QStringList games = c.read(&player::textList, player::field::gameNames,
                                     QStringLiteral("the game selection sends the player back to the login"), setGames)
                                  .value_or(QStringList());
    for (const QString &game : std::as_const(games)) {
        if (!engine::listedGameNames().contains(game))
            c.report(player::field::gameNames,
                     QStringLiteral("holds \"%1\", which is no game (%2)").arg(game, engine::listedGameNames().join(QStringLiteral(", "))),
                     setGames);
    }

    // Games that share a history field are examined once, under the first name in allGames that
    // the player may open; otherwise the same problem would be listed twice.
    QStringList checked;
    const QString reset = QStringLiteral("lakvora-admin player set %1 --reset-results");
    for (const engine::GameRules *game : engine::allGames) {
        if (!games.contains(game->listedName) || checked.contains(game->historyField))
            continue;
        checked.append(game->historyField);
        const QString &listed = game->listedName;
        // n is an optional: it is tested for presence, not for being non-zero, so a stored 0 is
        // checked against the range like other numbers.
        if (const auto n = c.read(integer, game->resultField, QStringLiteral("%1 stops at every read-back").arg(listed), reset);
            n && !inRange(*game, *n))
            c.report(game->resultField, QStringLiteral("is %1, outside %2").arg(*n).arg(rangeText(*game)), reset);
        const auto history =
            c.read(&player::integerList, game->historyField, QStringLiteral("%1 does not publish and shows no results").arg(listed), reset);
        if (!history)
            continue;
        // At most one problem per history, the coarsest first: empty, then a wrong length, then a
        // number out of range. An empty list would otherwise be reported as having 0 elements.
        if (history->isEmpty())
            c.report(game->historyField, QStringLiteral("is empty; %1 does not publish its results").arg(listed), reset);
        else if (history->size() != game->historyLength)
            c.report(game->historyField, QStringLiteral("has %1 elements, not %2").arg(history->size()).arg(game->historyLength), reset);
        else if (std::any_of(history->begin(), history->end(), [&](int n) { return !inRange(*game, n); }))
            c.report(game->historyField, QStringLiteral("holds a number outside %1").arg(rangeText(*game)), reset);
    }
    return c.problems;
}

store::Fields newPlayer(const QString &name, const QString &passwordHash, const QStringList &games, bool status, int soundStart)
{
    return player::newPlayer(name, passwordHash, games, status, soundStart, randomBelow);
}

namespace {

// --- command line ---------------------------------------------------------------------------------

struct Context;

// One command: its words, its summary for the help, its own options besides the store options, --json and
// --help, and what runs it.
struct Command {
    QStringList words;
    QString summary;
    // Long names without the dashes. Apart from the general options, one that is given but not
    // listed here is refused by run() instead of being ignored.
    QStringList options;
    // The Context is taken by value: a coroutine keeps its parameters in its own frame, so the
    // copy lives across suspensions, where a reference to a caller's temporary might not.
    QCoro::Task<int> (*handler)(Context);
    // Whether it takes a player name after its words.
    bool named = true;
    // Whether it works on the store (the store command only names it).
    bool opensStore = true;
    // Whether it answers as a monitoring plugin, where every failure is 3, UNKNOWN, on standard output.
    bool plugin = false;
    // Whether it runs until it is stopped.
    bool endless = false;
};

const QList<Command> &commands();

class Failure : public std::runtime_error {
public:
    Failure(int status, const QString &message) : std::runtime_error(message.toStdString()), status(status) {}
    QString message() const { return QString::fromStdString(what()); }
    int status;
};

[[noreturn]] void usage(const QString &message)
{
    // Being [[noreturn]], it may end a function that has a result to give, as in parseStatus(),
    // and a check that calls it needs no else.
    throw Failure(Usage, message);
}

QString helpText(const QCommandLineParser &parser)
{
    QString text = QStringLiteral("Usage: lakvora-admin [store options] COMMAND ...\n\n"
                                  "Sets up and steers the players of Lakvora, on Firestore or the embedded store.\n"
                                  "The store options may also be set in the kiosk's configuration files, /etc/lakvora/lakvora.conf\n"
                                  "and then ~/.config/Lakvora/settings.conf, so that the tool opens the kiosk's store.\n\nCommands:\n");
    for (const Command &command : commands())
        text += QStringLiteral("  %1 %2\n").arg(command.words.join(u' '), command.summary);
    text += QStringLiteral("\nGames (for --games, comma-separated, exactly as written, or \"all\"): %1\n\n")
                .arg(engine::listedGameNames().join(QStringLiteral(", ")));
    // The option list of Qt's own help, without its usage line.
    const QString options = parser.helpText();
    const qsizetype at = options.indexOf(QStringLiteral("Options:"));
    text += at >= 0 ? options.mid(at) : options;
    return text;
}

QStringList parseGames(const QString &list)
{
    // "all" counts when it is the whole argument. In a list, blanks around names are dropped and
    // repeats are kept once: "Sorat, Roulette,Sorat" gives two games. An empty argument gives an
    // empty list, a player without games.
    if (list.trimmed() == u"all")
        return engine::listedGameNames();
    QStringList games;
    for (const QString &part : list.split(u',', Qt::SkipEmptyParts)) {
        const QString game = part.trimmed();
        if (!engine::listedGameNames().contains(game))
            usage(QStringLiteral("'%1' is no game; the games are %2").arg(game, engine::listedGameNames().join(QStringLiteral(", "))));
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
    // Text that is no number and a number too large for an int both clear ok, so neither reaches
    // the bounds, which are inclusive. The value goes into the message last: markers such as %1
    // typed by the user are then not filled by a later arg().
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        usage(QStringLiteral("--%1 must be a whole number from %2 to %3, not '%4'").arg(option).arg(low).arg(high).arg(value));
    return n;
}

void checkName(const QString &name)
{
    // Checked before the name becomes part of a document path: a '/' would point to another place
    // in the store. Blanks at the ends and an empty name are refused here, the rest is left to
    // isValidSegment().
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
        // Two blanks part the columns, so "ana" in a column of width 4 takes 6 places. The last
        // cell of a row stays unpadded, which leaves no padding at the end of the line.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
        text += line + u'\n';
    }
    return text;
}

QString shown(const QString &field, const store::Value &value)
{
    if (field == player::field::password) {
        const std::optional<QString> text = value.toText();
        if (!text)
            return value.debugText();
        // The stored text itself does not get out: its prefix decides between a hash and plain
        // text, and one of two fixed words is shown.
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
    // Arrays and maps call this function again for their elements, so nesting is followed to its
    // end. A timestamp becomes text in local time with milliseconds; typedJson() puts the type
    // beside it, which keeps it apart from plain text at the top level.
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
        out.insert(
            name, QJsonObject{{QStringLiteral("type"), typeName(value)},
                              {QStringLiteral("value"), name == player::field::password ? QJsonValue(shown(name, value)) : toJson(value)}});
    }
    return out;
}

void printJson(QTextStream &out, const QJsonObject &object)
{
    out << QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// --- the commands ---------------------------------------------------------------------------------

struct Context {
    // References, like io and the store pointer below: they belong to run(), which waits in
    // finish() until the coroutine has ended, so copies of the Context may share them.
    const QCommandLineParser &parser;
    Io &io;
    store::DocumentStore *store; // none for "store", which opens nothing
    store::StoreSettings settings;
    QString name;
    bool json;

    bool isSet(const char *option) const { return parser.isSet(QLatin1String(option)); }
    QString value(const char *option) const { return parser.value(QLatin1String(option)); }
    store::DocumentRef player() const { return player::document(name); }

    QString password(const QString &prompt) const
    {
        // The checks run from the cheapest to the one that asks again: nothing given, blanks at an
        // end, too short, then the repetition. A refusal throws before either caller has written
        // to the store.
        const std::optional<QString> typed = io.readPassword(prompt);
        if (!typed || typed->isEmpty())
            usage(QStringLiteral("no password: give it on standard input (it is never taken from the command line)"));
        if (*typed != typed->trimmed())
            usage(QStringLiteral("the password has blanks at an end, which the login screen trims away"));
        if (typed->size() < minimumPasswordLength)
            usage(QStringLiteral("the password must have at least %1 characters").arg(minimumPasswordLength));
        // The second reading happens only where confirmation is asked for. Two optionals are
        // compared, so a second reading that yields nothing counts as different.
        if (io.confirmPassword && io.readPassword(QStringLiteral("The same again: ")) != typed)
            usage(QStringLiteral("the two passwords differ; nothing was changed"));
        return *typed;
    }
    void done(const QString &text, const QJsonObject &json) const
    {
        if (this->json)
            printJson(io.out, json);
        else
            io.out << text << '\n';
    }

    // "local FILE" or "firestore PROJECT (emulator HOST)".
    QString storeName() const
    {
        const QJsonObject named = storeJson();
        const QString via = named.value(QStringLiteral("emulator")).toString();
        return QStringLiteral("%1 %2%3").arg(named.value(QStringLiteral("store")).toString(),
                                             named.value(QStringLiteral("place")).toString(),
                                             via.isEmpty() ? QString() : QStringLiteral(" (emulator %1)").arg(via));
    }

    QJsonObject storeJson() const
    {
        // For a local store with no path set, the default path is put in, so the answer names the
        // file and not an empty setting. The emulator stays empty for a local store, and
        // storeName() then leaves out the parenthesis.
        const bool local = settings.kind == store::StoreSettings::Kind::Local;
        return {{QStringLiteral("store"), local ? QStringLiteral("local") : QStringLiteral("firestore")},
                {QStringLiteral("place"),
                 local ? (settings.localPath.isEmpty() ? store::StoreSettings::defaultLocalPath() : settings.localPath) : settings.project},
                {QStringLiteral("emulator"), local ? QString() : settings.emulatorHost}};
    }

    // A change made: the text and the store it was made in, so that a tool that reached another store than
    // the kiosk's is seen at once.
    void wrote(const QString &text, QJsonObject json) const
    {
        json.insert(QStringLiteral("in"), storeJson());
        done(text + QStringLiteral("\nIn the store: ") + storeName(), json);
    }
};

QCoro::Task<store::DocumentSnapshot> fetchPlayer(Context c)
{
    try {
        co_return co_await c.store->get(c.player());
    } catch (const store::StoreError &error) {
        // A missing document turns into a Failure with its own exit status, which lets scripts
        // tell it from a store that could not be reached. Other store errors are passed on.
        if (error.code() == store::StoreError::Code::NotFound)
            throw Failure(NoPlayer, QStringLiteral("no player '%1'").arg(c.name));
        throw;
    }
}

QCoro::Task<int> create(Context c)
{
    // The options are checked first, then whether the player exists, then the password is asked
    // for, and the write comes last. Nobody types a password for a command that is refused anyway,
    // and a refusal leaves the store as it was.
    if (!c.isSet("games"))
        usage(QStringLiteral("player create needs --games (for example --games all)"));
    const QStringList games = parseGames(c.value("games"));
    const bool status = c.isSet("status") ? parseStatus(c.value("status")) : true;
    const int soundStart = c.isSet("sound-start") ? parseNumber(QStringLiteral("sound-start"), c.value("sound-start"), 0, 59) : 10;
    // With --replace the store is not asked, as the first operand is false and && stops there.
    if (!c.isSet("replace") && co_await c.store->exists(c.player()))
        throw Failure(Failed, QStringLiteral("player '%1' exists already; --replace makes it anew").arg(c.name));
    const QString hash = hashPassword(c.password(QStringLiteral("Password for %1: ").arg(c.name)));
    store::Fields fields = newPlayer(c.name, hash, games, status, soundStart);
    co_await c.store->set(c.player(), fields);
    c.wrote(QStringLiteral("Created player %1 (games: %2).")
                .arg(c.name, games.isEmpty() ? QStringLiteral("none") : games.join(QStringLiteral(", "))),
            {{QStringLiteral("created"), c.name}, {QStringLiteral("fields"), typedJson(fields)}});
    co_return Ok;
}

QCoro::Task<int> set(Context c)
{
    // Collects just the fields that were asked for; the update below sends these and nothing else,
    // so values a kiosk writes meanwhile are not put back to an older state.
    store::Fields change;
    if (c.isSet("status"))
        change.emplace(player::field::status, parseStatus(c.value("status")));
    if (c.isSet("games")) {
        store::Array names;
        for (const QString &game : parseGames(c.value("games")))
            names.push_back(game);
        change.emplace(player::field::gameNames, names);
    }
    if (c.isSet("sound-start"))
        change.emplace(player::field::soundStart, parseNumber(QStringLiteral("sound-start"), c.value("sound-start"), 0, 59));
    if (c.isSet("sound-end"))
        change.emplace(player::field::soundEnd, parseNumber(QStringLiteral("sound-end"), c.value("sound-end"), 0, 60));
    if (c.isSet("logout"))
        change.emplace(player::field::loginSession, QStringLiteral(""));
    if (c.isSet("reset-results")) {
        // Covers the whole of allGames, also games the player is not allowed to open, so that one
        // added to her list later finds results in place.
        for (const engine::GameRules *game : engine::allGames)
            player::setResults(change, *game, player::drawnHistory(*game, randomBelow));
    }
    // The password is not in change yet, since it is asked for further down, so its option has to
    // be looked at separately.
    if (change.empty() && !c.isSet("password"))
        usage(QStringLiteral("player set needs something to change (see lakvora-admin player set --help)"));
    // An update would make a missing player: look first.
    const std::optional<store::DocumentSnapshot> before = co_await c.store->find(c.player());
    if (!before)
        throw Failure(NoPlayer, QStringLiteral("no player '%1'").arg(c.name));
    // Switched on again, she still cannot sign in anywhere but on the device that holds her session.
    const bool stillHeld = holdsSession(*before) && !c.isSet("logout") && change.contains(player::field::status)
                           && change.at(player::field::status).toBool() == std::optional<bool>(true);
    // Asked for after the player has been found, so a mistyped name ends the command before the
    // prompt.
    if (c.isSet("password"))
        change.emplace(player::field::password, hashPassword(c.password(QStringLiteral("New password for %1: ").arg(c.name))));
    QStringList names;
    for (const auto &entry : change)
        names.append(entry.first);
    co_await c.store->update(c.player(), change);
    QJsonArray changed;
    for (const QString &n : names)
        changed.append(n);
    QString text = QStringLiteral("Updated player %1: %2.").arg(c.name, names.join(QStringLiteral(", ")));
    if (stillHeld)
        text += u'\n' + heldSessionText(c.name);
    c.wrote(text, {{QStringLiteral("updated"), c.name}, {QStringLiteral("fields"), changed}, {QStringLiteral("sessionHeld"), stillHeld}});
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
        printJson(
            c.io.out,
            {{QStringLiteral("player"), c.name}, {QStringLiteral("problems"), list}, {QStringLiteral("sessionHeld"), holdsSession(doc)}});
        // A held session does not count as a problem: it is told as a fact beside the list, and
        // the status depends on the list alone, here as in the text form below.
        co_return problems.isEmpty() ? Ok : Failed;
    }
    if (problems.isEmpty()) {
        c.io.out << QStringLiteral("%1: no problems; the player can sign in and every listed game can run.\n").arg(c.name);
    } else {
        c.io.out << QStringLiteral("%1: %2 problem(s)\n").arg(c.name).arg(problems.size());
        for (const Problem &p : problems)
            c.io.out << QStringLiteral("  %1 %2\n    fix: %3\n").arg(p.field, p.problem, p.fix);
    }
    if (holdsSession(doc))
        c.io.out << heldSessionText(c.name) << '\n';
    co_return problems.isEmpty() ? Ok : Failed;
}

// The game of a record is worked out from its history, which needs the records newest first. One
// entry comes back per record, in the same order, with "?" where nothing fits; stats() pairs the
// two lists by index.
QStringList gamesOfRecords(const store::Fields &player, const std::vector<store::DocumentSnapshot> &records)
{
    struct Stream {
        QString games;     // "Green Mavelo / Golden Tovrin" for games that share their history field
        QList<int> newest; // the history of the newest record placed so far, or the document's field
        bool known = false;
    };
    std::map<QString, Stream> streams; // by history field
    // Games with the same history field cannot be told apart by it, so they share a stream and
    // their names are joined into one label.
    for (const engine::GameRules *game : engine::allGames) {
        Stream &stream = streams[game->historyField];
        stream.games += (stream.games.isEmpty() ? QString() : QStringLiteral(" / ")) + game->listedName;
    }
    const store::DocumentSnapshot document(player::document(QStringLiteral("x")), player);
    for (auto &[field, stream] : streams) {
        try {
            stream.newest = player::integerList(document, field);
            stream.known = true;
        } catch (const player::FieldError &) {
            // A malformed field leads nowhere: its records are told by their shape.
            stream.known = false;
        }
    }
    const auto named = [&streams](const engine::GameRules &rules) { return streams.at(rules.historyField).games; };
    QStringList games;
    for (const store::DocumentSnapshot &record : records) {
        QList<int> history;
        try {
            history = player::integerList(record, player::record::history);
        } catch (const player::FieldError &) {
            // The placeholder keeps the result in step with the records; skipping the record would
            // shift the games of those that follow.
            games.append(QStringLiteral("?"));
            continue;
        }
        QString game;
        for (auto &[field, stream] : streams) {
            // A history is a sliding window with the newest result at its end. If the newest seen
            // is 5 9 2 7, the record before it may be 3 5 9 2: without its first it is 5 9 2, as
            // is the newest without its last. The match makes that record the new reference, so
            // the chain is followed back step by step; the first stream that fits is taken.
            const qsizetype n = stream.newest.size();
            // The newest record is the field itself; an older one, less its first result, is the newer one
            // less its last.
            if (stream.known && history.size() == n && (history == stream.newest || history.mid(1) == stream.newest.mid(0, n - 1))) {
                game = stream.games;
                stream.newest = history;
                break;
            }
        }
        if (game.isEmpty()) {
            // For an empty history both iterators are the end and must not be read, hence the
            // isEmpty() tests. The order counts: the length singles out roulette first, then a
            // number beyond green's range means sorat, then one below sorat's range means green.
            const auto [low, high] = std::minmax_element(history.begin(), history.end());
            if (history.size() == engine::rouletteRules.historyLength)
                game = named(engine::rouletteRules);
            else if (!history.isEmpty() && *high >= engine::greenRules.drawOffset + engine::greenRules.drawBound)
                game = named(engine::soratRules);
            else if (!history.isEmpty() && *low < engine::soratRules.drawOffset)
                game = named(engine::greenRules);
            else
                game = QStringLiteral("?");
            // A chain broken (results reset) starts again here.
            for (auto &[field, stream] : streams) {
                // Later records are older ones of the same chain, so from here they can be matched
                // by their windows again.
                if (stream.games == game) {
                    stream.newest = history;
                    stream.known = true;
                }
            }
        }
        games.append(game);
    }
    return games;
}

QCoro::Task<int> stats(Context c)
{
    const int days = c.isSet("days") ? parseNumber(QStringLiteral("days"), c.value("days"), 1, 3660) : 7;
    const int results = c.isSet("results") ? parseNumber(QStringLiteral("results"), c.value("results"), 1, 10000) : 10;
    const store::DocumentSnapshot playerDoc = co_await fetchPlayer(c);
    const std::vector<store::DocumentSnapshot> dayDocs =
        co_await c.store->list(c.player().collection(player::day::collection), QString(), days);
    // Ordered by the creation date and newest first, as the table below says; gamesOfRecords()
    // depends on that order.
    const std::vector<store::DocumentSnapshot> records =
        co_await c.store->list(c.player().collection(player::record::collection), player::record::createdDate, results);
    const auto field = [](const store::DocumentSnapshot &doc, const QString &name) {
        const std::optional<store::Value> value = doc.field(name);
        return value ? shown(QString(), *value) : QStringLiteral("-");
    };
    const QStringList games = gamesOfRecords(playerDoc.fields(), records);
    if (c.json) {
        QJsonArray dayList, recordList;
        for (const store::DocumentSnapshot &d : dayDocs) {
            QJsonObject o = typedJson(d.fields());
            o.insert(QStringLiteral("date"), d.ref().id());
            dayList.append(o);
        }
        for (size_t i = 0; i < records.size(); ++i) {
            QJsonObject o = typedJson(records[i].fields());
            o.insert(QStringLiteral("id"), records[i].ref().id());
            o.insert(QStringLiteral("game"), games[qsizetype(i)]);
            recordList.append(o);
        }
        printJson(c.io.out,
                  {{QStringLiteral("player"), c.name}, {QStringLiteral("days"), dayList}, {QStringLiteral("results"), recordList}});
        co_return Ok;
    }
    QList<QStringList> dayRows{{QStringLiteral("date"), QStringLiteral("plays"), QStringLiteral("created"), QStringLiteral("updated")}};
    for (const store::DocumentSnapshot &d : dayDocs)
        dayRows.append({d.ref().id(), field(d, player::day::count), field(d, player::day::createdOn), field(d, player::day::updatedOn)});
    QList<QStringList> recordRows{
        {QStringLiteral("published"), QStringLiteral("game"), QStringLiteral("result"), QStringLiteral("history")}};
    for (size_t i = 0; i < records.size(); ++i) {
        const store::DocumentSnapshot &r = records[i];
        recordRows.append({field(r, player::record::createdDate), games[qsizetype(i)], field(r, player::record::result),
                           field(r, player::record::history)});
    }
    c.io.out << QStringLiteral("Days played by %1, newest first\n").arg(c.name) << table(dayRows)
             << QStringLiteral("\nLatest results, newest first\n") << table(recordRows);
    co_return Ok;
}

// How long ago, in the largest unit that fits: "12 s", "3 min", "2 h", "4 d".
QString ageText(qint64 seconds)
{
    // A time ahead of this clock gives a negative age, shown as "0 s". Divisions drop the rest:
    // 119 s is "1 min", 7300 s is "2 h".
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(std::max<qint64>(seconds, 0));
    if (seconds < 3600)
        return QStringLiteral("%1 min").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 h").arg(seconds / 3600);
    return QStringLiteral("%1 d").arg(seconds / 86400);
}

// One player as the fleet views show her: what the document says and when she last published.
struct PlayerState {
    QString name;
    QString status = QStringLiteral("?"); // on, off, or ? when the field cannot be read
    QString games = QStringLiteral("?");
    bool held = false;
    QString lastResult = QStringLiteral("-");
    QString lastGame = QStringLiteral("-");
    // Empty when there is no record or its date is no timestamp; verdictOf() treats both as
    // nothing published.
    std::optional<QDateTime> published;
    // Plays counted today (the day document of the tool's day), when asked for.
    std::optional<qint64> today;
    QList<Problem> problems;
    bool operator==(const PlayerState &) const = default;
};

// One player: her document, her latest result record, and today's count when `withDay`.
QCoro::Task<PlayerState> stateOf(Context c, store::DocumentSnapshot doc, bool withDay)
{
    // The parameters are copies, kept in the coroutine's frame while it waits for the store. It
    // makes one request for the latest record and, with withDay, a second for the day count.
    PlayerState state;
    state.name = doc.ref().id();
    try {
        // An unreadable switch leaves "?", which verdictOf() does not take for "off": such a
        // player can still be found silent.
        state.status = player::boolean(doc, player::field::status) ? QStringLiteral("on") : QStringLiteral("off");
    } catch (const player::FieldError &) { // NOLINT(bugprone-empty-catch): "?" says it, the problems say why
    }
    try {
        state.games = player::textList(doc, player::field::gameNames).join(QStringLiteral(", "));
    } catch (const player::FieldError &) { // NOLINT(bugprone-empty-catch): as above
    }
    state.held = holdsSession(doc);
    state.problems = checkPlayer(state.name, doc.fields());
    const std::vector<store::DocumentSnapshot> latest =
        co_await c.store->list(doc.ref().collection(player::record::collection), player::record::createdDate, 1);
    if (!latest.empty()) {
        state.lastResult = latest.front().field(player::record::result).value_or(store::Value()).debugText();
        state.published = latest.front().field(player::record::createdDate).value_or(store::Value()).toTimestamp();
        state.lastGame = gamesOfRecords(doc.fields(), latest).value(0, QStringLiteral("?"));
    }
    if (withDay) {
        const QString day = time::dayId(QDateTime::currentDateTimeUtc());
        // No day document means no play yet, so today becomes 0; it stays empty when the count was
        // not asked for, which the views show as "-" or null.
        const std::optional<store::DocumentSnapshot> counted = co_await c.store->find(player::dayDocument(state.name, day));
        state.today = counted ? counted->field(player::day::count).value_or(store::Value()).toInteger().value_or(0) : 0;
    }
    co_return state;
}

// Every player, by name, with her latest result record, and today's count when `withDay`.
QCoro::Task<std::vector<PlayerState>> fleet(Context c, bool withDay = false)
{
    std::vector<store::DocumentSnapshot> players;
    try {
        players = co_await c.store->list(playerCollection(), QString(), 100000);
    } catch (const store::StoreError &error) {
        // A refusal is translated because its cause is the account's rights and the message can
        // say what to grant. Other store errors keep their own text.
        if (error.code() != store::StoreError::Code::PermissionDenied)
            throw;
        throw Failure(Failed, QStringLiteral("the store refused to list the players (%1): an open project's rules let nobody list "
                                             "them; give the tool credentials of an account with the role roles/datastore.user "
                                             "(operator guide, section 6)")
                                  .arg(error.message()));
    }
    // The order by name is a promise to the callers: judged() sorts stably and keeps it within
    // each kind.
    std::sort(players.begin(), players.end(), [](const auto &a, const auto &b) { return a.ref().id() < b.ref().id(); });
    std::vector<PlayerState> states;
    states.reserve(players.size());
    // One player after another, so the time taken grows with the number of players: with the day
    // count, ten players mean one listing and twenty further requests.
    for (const store::DocumentSnapshot &doc : players)
        states.push_back(co_await stateOf(c, doc, withDay));
    co_return states;
}

QCoro::Task<int> listPlayers(Context c)
{
    const std::vector<PlayerState> players = co_await fleet(c);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QStringList> rows{{QStringLiteral("name"), QStringLiteral("status"), QStringLiteral("games"), QStringLiteral("session"),
                             QStringLiteral("last result"), QStringLiteral("published")}};
    QJsonArray list;
    for (const PlayerState &p : players) {
        rows.append({p.name, p.status, p.games.isEmpty() ? QStringLiteral("none") : p.games,
                     p.held ? QStringLiteral("held") : QStringLiteral("free"), p.lastResult,
                     p.published ? ageText(p.published->secsTo(now)) : QStringLiteral("-")});
        list.append(
            QJsonObject{{QStringLiteral("name"), p.name},
                        {QStringLiteral("status"), p.status},
                        {QStringLiteral("games"), p.games},
                        {QStringLiteral("sessionHeld"), p.held},
                        {QStringLiteral("lastResult"), p.lastResult},
                        {QStringLiteral("published"), p.published ? QJsonValue(p.published->toString(Qt::ISODateWithMs)) : QJsonValue()}});
    }
    if (c.json)
        printJson(c.io.out, {{QStringLiteral("players"), list}});
    else if (players.empty())
        c.io.out << "No players.\n";
    else
        c.io.out << table(rows);
    co_return Ok;
}

// "136", "136s", "3min", "2h": a span of seconds, minutes or hours, at least a second.
std::optional<qint64> parseDuration(const QString &text)
{
    // At most seven digits, so even the largest count in hours, 9999999 * 3600, fits easily into
    // 64 bits. Being static, the pattern is compiled once.
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})\\s*(s|min|h)?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 count = match.captured(1).toLongLong();
    const QString unit = match.captured(2);
    // No unit counts as seconds: "136" is 136, "3min" is 180, "2h" is 7200. A zero matches the
    // pattern but is turned away on the next line.
    const qint64 seconds = count * (unit == u"h" ? 3600 : unit == u"min" ? 60 : 1);
    return seconds > 0 ? std::optional(seconds) : std::nullopt;
}

// What a player's state asks of the operator. A kiosk whose session is held and that has published
// nothing for longer than `silentAfter` is silent; a player switched off while her session is held, or
// whose document a game cannot use, needs a look.
struct Verdict {
    // The values rise with urgency, and judged() sorts by them; a new kind has to be placed
    // accordingly.
    enum Kind { Fine, Attention, Silent } kind = Fine;
    QString mark; // "silent", "off", "document"
    QString why;
    // Set independently of the kind: a player switched off who published a moment ago is both
    // publishing and in need of a look.
    bool publishing = false;
};

Verdict verdictOf(const PlayerState &p, const QDateTime &now, qint64 silentAfter)
{
    Verdict v;
    const bool known = p.published.has_value();
    const qint64 age = known ? p.published->secsTo(now) : 0;
    v.publishing = p.held && known && age <= silentAfter;
    // The order of the branches is the order of urgency, and the first that holds wins. The bound
    // itself is still in time: with 136, an age of 136 s counts as publishing and 137 s as silent.
    // A player switched off is excluded here, whatever the age.
    if (p.held && p.status != u"off" && (!known || age > silentAfter)) {
        v.kind = Verdict::Silent;
        v.mark = QStringLiteral("silent");
        v.why = known ? QStringLiteral("nothing published for %1").arg(ageText(age)) : QStringLiteral("nothing ever published");
    } else if (!p.problems.isEmpty()) {
        v.kind = Verdict::Attention;
        v.mark = QStringLiteral("document");
        v.why = QStringLiteral("document a game cannot use: %1").arg(p.problems.front().field);
    } else if (p.held && p.status == u"off") {
        v.kind = Verdict::Attention;
        v.mark = QStringLiteral("off");
        v.why = QStringLiteral("switched off while her session is held");
    }
    return v;
}

qint64 silentAfterOption(const Context &c)
{
    if (!c.isSet("silent-after"))
        return 136; // two rounds of 68 s
    const std::optional<qint64> parsed = parseDuration(c.value("silent-after"));
    if (!parsed)
        usage(QStringLiteral("--silent-after must be a duration such as 136s, 5min or 1h, not '%1'").arg(c.value("silent-after")));
    return *parsed;
}

// For monitoring systems: one line, the state in the plugins' convention, and figures after "|".
QCoro::Task<int> health(Context c)
{
    const qint64 silentAfter = silentAfterOption(c);
    const std::vector<PlayerState> players = co_await fleet(c);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList silent, attention;
    QJsonArray silentJson, attentionJson;
    int publishing = 0;
    for (const PlayerState &p : players) {
        const Verdict v = verdictOf(p, now, silentAfter);
        publishing += v.publishing ? 1 : 0;
        if (v.kind == Verdict::Fine)
            continue;
        (v.kind == Verdict::Silent ? silent : attention).append(QStringLiteral("%1 (%2)").arg(p.name, v.why));
        (v.kind == Verdict::Silent ? silentJson : attentionJson)
            .append(QJsonObject{{QStringLiteral("name"), p.name}, {QStringLiteral("why"), v.why}});
    }
    // One silent player outweighs any number that merely need a look. The value is both the exit
    // status and the index into names, so the three states must stay 0, 1 and 2.
    const int state = !silent.isEmpty() ? HealthCritical : !attention.isEmpty() ? HealthWarning : HealthOk;
    const QStringList names{QStringLiteral("OK"), QStringLiteral("WARNING"), QStringLiteral("CRITICAL")};
    QStringList parts{(players.size() == 1 ? QStringLiteral("1 player") : QStringLiteral("%1 players").arg(players.size()))
                      + QStringLiteral(", %1 publishing").arg(publishing)};
    if (!silent.isEmpty())
        parts.append(QStringLiteral("silent: %1").arg(silent.join(QStringLiteral(", "))));
    if (!attention.isEmpty())
        parts.append(QStringLiteral("to look at: %1").arg(attention.join(QStringLiteral(", "))));
    // The figures with thresholds read value;warning;critical, where a threshold of 0 is passed by
    // anything above it. "silent=1;;0" therefore has no warning level and is critical, while
    // "attention=1;0" is a warning.
    const QString figures = QStringLiteral("players=%1 publishing=%2 silent=%3;;0 attention=%4;0")
                                .arg(players.size())
                                .arg(publishing)
                                .arg(silent.size())
                                .arg(attention.size());
    if (c.json)
        printJson(c.io.out, {{QStringLiteral("state"), names[state]},
                             {QStringLiteral("players"), qint64(players.size())},
                             {QStringLiteral("publishing"), publishing},
                             {QStringLiteral("silent"), silentJson},
                             {QStringLiteral("attention"), attentionJson}});
    else
        c.io.out << names[state] << " - " << parts.join(QStringLiteral("; ")) << " | " << figures << '\n';
    co_return state;
}

// --- watch: the fleet live --------------------------------------------------------------------------

// Those that need attention first (silent, then the others), then by name.
std::vector<std::pair<PlayerState, Verdict>> judged(const std::vector<PlayerState> &players, const QDateTime &now, qint64 silentAfter)
{
    std::vector<std::pair<PlayerState, Verdict>> out;
    out.reserve(players.size());
    for (const PlayerState &p : players)
        out.emplace_back(p, verdictOf(p, now, silentAfter));
    // Stable and descending by kind: silent, then attention, then fine, with the names still in
    // order inside each. Input ana, bob (silent), cy (off), dee gives bob, cy, ana, dee.
    std::stable_sort(out.begin(), out.end(), [](const auto &a, const auto &b) { return a.second.kind > b.second.kind; });
    return out;
}

QString ageOf(const PlayerState &p, const QDateTime &now)
{
    return p.published ? ageText(p.published->secsTo(now)) : QStringLiteral("-");
}

// One player as a script reads her: the fields of the view, without the age, which a reader computes.
QJsonObject fleetJson(const PlayerState &p, const Verdict &v)
{
    return {{QStringLiteral("name"), p.name},
            {QStringLiteral("status"), p.status},
            {QStringLiteral("games"), p.games},
            {QStringLiteral("sessionHeld"), p.held},
            {QStringLiteral("lastGame"), p.lastGame},
            {QStringLiteral("lastResult"), p.lastResult},
            {QStringLiteral("published"), p.published ? QJsonValue(p.published->toString(Qt::ISODateWithMs)) : QJsonValue()},
            {QStringLiteral("today"), p.today ? QJsonValue(*p.today) : QJsonValue()},
            {QStringLiteral("mark"), v.mark.isEmpty() ? QJsonValue() : QJsonValue(v.mark)},
            {QStringLiteral("why"), v.why.isEmpty() ? QJsonValue() : QJsonValue(v.why)}};
}

// Nine columns in the order of fleetCells() and of the widths in fleetTable(); a column added here
// needs its place in both.
const QStringList fleetHeader{QStringLiteral("NAME"),    QStringLiteral("ON"),        QStringLiteral("GAMES"),
                              QStringLiteral("SESSION"), QStringLiteral("LAST GAME"), QStringLiteral("RESULT"),
                              QStringLiteral("AGO"),     QStringLiteral("TODAY"),     QStringLiteral("MARK")};

QStringList fleetCells(const PlayerState &p, const Verdict &v, const QDateTime &now)
{
    return {p.name,
            p.status,
            p.games.isEmpty() ? QStringLiteral("none") : p.games,
            p.held ? QStringLiteral("held") : QStringLiteral("free"),
            p.lastGame,
            p.lastResult,
            ageOf(p, now),
            p.today ? QString::number(*p.today) : QStringLiteral("-"),
            v.mark.isEmpty() ? QString() : QStringLiteral("!") + v.mark};
}

// A text cut to `width` with a mark where it was cut, padded to it.
QString fitted(const QString &text, qsizetype width)
{
    if (width <= 0)
        return {};
    // The mark takes one of the places: at width 12 a longer text keeps 11 characters and gets
    // "…", so the result is 12 long either way.
    return (text.size() > width ? text.left(width - 1) + QStringLiteral("…") : text).leftJustified(width);
}

// The table in `width` columns: every column but the name and the games at a fixed width; those two share
// the rest, the name up to 24.
QStringList fleetTable(const std::vector<std::pair<PlayerState, Verdict>> &rows, const QDateTime &now, int width)
{
    // The zeros at 0 and 2 belong to the name and the games and are filled in below. The fixed
    // widths add up to 49, and the eight blanks between nine columns bring that to 57.
    QList<qsizetype> widths{0, 3, 0, 7, 13, 6, 6, 5, 9};
    const qsizetype fixed = std::accumulate(widths.begin(), widths.end(), qsizetype(0)) + widths.size() - 1;
    // At 80 columns 23 are left: the name gets 11 and the games 12. At 132 it is 75; half would be
    // 37, but the name stops at 24 and the games get 51.
    const qsizetype free = std::max<qsizetype>(width - fixed, 10);
    widths[0] = std::clamp<qsizetype>(free / 2, 4, 24);
    widths[2] = free - widths[0];
    const auto line = [&](const QStringList &cells) {
        QStringList parts;
        for (qsizetype i = 0; i < cells.size(); ++i)
            parts.append(fitted(cells[i], widths[i]));
        // The floor of 10 free columns can make a line longer than a terminal narrower than 67, so
        // the line is cut to the width at the end.
        return parts.join(u' ').left(width);
    };
    QStringList out{line(fleetHeader)};
    for (const auto &[p, v] : rows)
        out.append(line(fleetCells(p, v, now)));
    return out;
}

QString fleetSummary(const std::vector<std::pair<PlayerState, Verdict>> &rows)
{
    // The three figures need not add up to the number of players: one who needs a look may be
    // publishing too, and a fine one may hold no session.
    qsizetype publishing = 0, silent = 0, attention = 0;
    for (const auto &[p, v] : rows) {
        publishing += v.publishing ? 1 : 0;
        silent += v.kind == Verdict::Silent ? 1 : 0;
        attention += v.kind == Verdict::Attention ? 1 : 0;
    }
    return QStringLiteral("%1 %2, %3 publishing, %4 silent, %5 to look at")
        .arg(rows.size())
        .arg(rows.size() == 1 ? QStringLiteral("player") : QStringLiteral("players"))
        .arg(publishing)
        .arg(silent)
        .arg(attention);
}

// What the live view waits on: any of its sources wakes it, on the next turn of the event loop. A wake
// while it is busy is dropped; what woke it is kept in flags that it reads before it waits again.
class Wakeup {
public:
    // The resumption is queued instead of called, so the waiting coroutine does not run inside the
    // signal or key handler that woke it.
    void wake()
    {
        // The handle is taken out before the resumption is queued, so a second wake in the same
        // turn finds nothing and the coroutine is not resumed twice.
        if (const std::coroutine_handle<> waiting = std::exchange(m_waiting, {}))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
    // Awaited as `co_await wakeup.next()`: the awaiter may be copied, the wakeup stays where it is.
    struct Awaiter {
        Wakeup *wakeup;
        bool await_ready() const { return false; }
        void await_suspend(std::coroutine_handle<> caller) { wakeup->m_waiting = caller; }
        void await_resume() const {}
    };
    Awaiter next() { return Awaiter{this}; }

private:
    // Room for one waiter: a second await would overwrite the first, whose coroutine would then
    // not be resumed.
    std::coroutine_handle<> m_waiting;
};

// Every player's state as it changes, without polling the cloud service: the store tells of each change
// to a player document (a kiosk writes hers every round), and the ages and marks move on every second.
// At a terminal a live table (q quits, / filters by name); with --json one line per changed player; else
// one snapshot.
QCoro::Task<int> watch(Context c)
{
    const qint64 silentAfter = silentAfterOption(c);
    // No screen is opened with --json, and openScreen may be unset or give nothing. In each of
    // these cases the pointer is null, and that is what the rest of the function goes by.
    std::unique_ptr<Screen> screen = !c.json && c.io.openScreen ? c.io.openScreen() : nullptr;
    if (!c.json && !screen) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto rows = judged(co_await fleet(c, true), now, silentAfter);
        QList<QStringList> cells{fleetHeader};
        for (const auto &[p, v] : rows)
            cells.append(fleetCells(p, v, now));
        c.io.out << fleetSummary(rows) << '\n' << table(cells, QString());
        co_return Ok;
    }

    // Everything that moves the view wakes it; what woke it is in the flags.
    Wakeup wakeup;
    // Players whose documents changed; everything, when the store cannot say which.
    std::set<QString> changedPlayers;
    bool changedAll = false, stop = false;
    // A store that applies a commit's writes one by one (the emulator) may tell of a player's document
    // before her new record is there: each player read on her change is read once more a moment later.
    std::set<QString> settling, again;
    QTimer settle;
    settle.setSingleShot(true);
    // merge() leaves names behind that were in again already, so settling is cleared as well. The
    // callback reads nothing itself: it marks the names and lets the loop do the work.
    QObject::connect(&settle, &QTimer::timeout, &settle, [&] {
        again.merge(settling);
        settling.clear();
        wakeup.wake();
    });
    QString notice, filter, keys;
    bool typing = false;
    // The feed is declared after the flags it writes to, so it is destroyed before them when the
    // coroutine ends, and its connections go with it.
    const std::unique_ptr<store::ChangeFeed> feed = c.store->watch(playerCollection());
    QObject::connect(feed.get(), &store::ChangeFeed::changed, feed.get(), [&](const QString &id) {
        // An empty id stands for a change the store cannot place. A change heard also shows that
        // the feed works again, so the notice of an interruption is taken down.
        if (id.isEmpty())
            changedAll = true;
        else
            changedPlayers.insert(id);
        notice.clear();
        wakeup.wake();
    });
    QObject::connect(feed.get(), &store::ChangeFeed::interrupted, feed.get(), [&](const QString &why) {
        notice = QStringLiteral("changes not heard (%1); trying again").arg(why);
        wakeup.wake();
    });
    QTimer second;
    // Besides moving the ages, the tick keeps a change from lying unseen: one that arrives while
    // the loop is reading finds nobody waiting, and a later tick picks its flag up.
    QObject::connect(&second, &QTimer::timeout, &second, [&] { wakeup.wake(); });
    second.start(std::chrono::seconds(1));
    // The callback holds references to variables of this function, so the guard below has to put
    // the usual handling back before they are gone, on each way out.
    sys::onTermination([&] {
        stop = true;
        wakeup.wake();
    });
    // What the signals do outlives this view.
    const auto restore = qScopeGuard([] { sys::quitOnTermination(); });
    if (screen) {
        screen->onKey = [&](QChar key) {
            keys.append(key);
            wakeup.wake();
        };
    }

    // A store that cannot be read at the start ends the tool with its error; later, the view says so
    // and goes on with what it last read.
    std::vector<PlayerState> players = co_await fleet(c, true);
    changedAll = false;
    changedPlayers.clear();
    std::map<QString, QJsonObject> told; // the line last written for each player
    // Remembers the last trouble written, as the loop passes every second and would repeat it each
    // time.
    QString toldNotice;
    // One pass: read again what changed, report trouble, take the keys, draw or write lines, wait.
    // Nothing is read from the store on a pass that was woken by the clock or a key alone.
    while (!stop) {
        if (changedAll || !changedPlayers.empty() || !again.empty()) {
            // A publication writes one player document: her alone is read again, unless anything may
            // have changed.
            const bool all = std::exchange(changedAll, false);
            // Taken out before the first wait, so names that arrive during the reads go into a
            // fresh set and are neither lost nor met by a loop over this one.
            std::set<QString> names = std::exchange(changedPlayers, {});
            // Names from again join only afterwards. Were they put into settling too, each second
            // reading would schedule a third and so on for ever. Starting the timer anew moves the
            // moment on while changes keep coming.
            if (!names.empty()) {
                settling.insert(names.begin(), names.end());
                settle.start(std::chrono::seconds(1));
            }
            names.merge(again);
            again.clear();
            try {
                if (all) {
                    players = co_await fleet(c, true);
                } else {
                    for (const QString &name : names) {
                        // The old state goes first. A player whose document still exists is put
                        // back with fresh values; one that has been deleted is not, and so leaves
                        // the view.
                        std::erase_if(players, [&](const PlayerState &p) { return p.name == name; });
                        if (const std::optional<store::DocumentSnapshot> doc = co_await c.store->find(player::document(name)))
                            players.push_back(co_await stateOf(c, *doc, true));
                    }
                    std::sort(players.begin(), players.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
                }
            } catch (const store::StoreError &error) {
                notice = error.message();
            } catch (const Failure &failure) {
                notice = failure.message();
            }
        }
        // A text is written once, when it differs from the last; an emptied notice is remembered
        // too, so the same trouble coming back later is told again.
        if (!screen && notice != toldNotice) {
            // Scripts read the lines; a person reads the errors.
            if (!notice.isEmpty())
                c.io.err << "lakvora-admin: " << notice << Qt::endl;
            toldNotice = notice;
        }
        for (const QChar key : std::exchange(keys, QString())) {
            // While a filter is typed, q and / are letters of it; outside that state they are
            // commands. Typing /, b, o, Enter leaves filter at "bo" and typing off; Escape would
            // have emptied it.
            if (typing) {
                if (key == u'\r' || key == u'\n')
                    typing = false;
                else if (key == QChar(0x1b)) {
                    typing = false;
                    filter.clear();
                } else if (key == QChar(0x7f) || key == QChar(0x08))
                    filter.chop(1);
                else if (key.isPrint())
                    filter.append(key);
            } else if (key == u'q' || key == u'Q') {
                stop = true;
            } else if (key == u'/') {
                typing = true;
                filter.clear();
            } else if (key == QChar(0x1b)) {
                filter.clear();
            }
        }
        if (stop)
            break;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const auto rows = judged(players, now, silentAfter);
        if (!screen) {
            std::map<QString, QJsonObject> current;
            for (const auto &[p, v] : rows) {
                QJsonObject line = fleetJson(p, v);
                // Told again when the state changes, not when the time in the reason moves on.
                QJsonObject state = line;
                state.remove(QStringLiteral("why"));
                current[p.name] = state;
                // On the first pass told is empty, so each player gets a line; afterwards just
                // those whose state differs. A second reading that finds the same values therefore
                // writes nothing.
                if (told.count(p.name) && told[p.name] == state)
                    continue;
                // Added after the copy for comparison was made; a time inside it would make each
                // pass look like a change.
                line.insert(QStringLiteral("at"), now.toString(Qt::ISODateWithMs));
                // Qt::endl flushes, so a reader at the other end of a pipe gets the line now and
                // not when a buffer is full.
                c.io.out << QJsonDocument(line).toJson(QJsonDocument::Compact) << Qt::endl;
            }
            for (const auto &[name, line] : told) {
                if (!current.count(name))
                    c.io.out << QJsonDocument(QJsonObject{{QStringLiteral("name"), name},
                                                          {QStringLiteral("removed"), true},
                                                          {QStringLiteral("at"), now.toString(Qt::ISODateWithMs)}})
                                    .toJson(QJsonDocument::Compact)
                             << Qt::endl;
            }
            told = std::move(current);
        } else {
            std::vector<std::pair<PlayerState, Verdict>> shown;
            // An empty filter is contained in each name and lets everybody through. The title
            // still counts the whole fleet, as it is made from rows.
            for (const auto &row : rows) {
                if (row.first.name.contains(filter, Qt::CaseInsensitive))
                    shown.push_back(row);
            }
            // Asked anew on each pass, so a resized terminal is followed from the next tick on.
            // The clock with its leading blank takes 9 places: at 80 columns the title is fitted
            // into 71.
            const QSize size = screen->size();
            QStringList lines{fitted(QStringLiteral("Lakvora fleet: ") + fleetSummary(rows), size.width() - 9)
                              + time::local(now).toString(QStringLiteral(" HH:mm:ss"))};
            QStringList table = fleetTable(shown, now, size.width());
            // Title, table, the line of keys; what does not fit is counted.
            const qsizetype room = std::max<qsizetype>(size.height() - 2, 1);
            if (table.size() > room) {
                // At a height of 24 the table has 22 lines. With 30 players it would need 31, so
                // 21 are kept (the header and 20 players) and the last line says 31 - 22 + 1 = 10
                // more.
                const qsizetype more = table.size() - room + 1;
                table = table.mid(0, room - 1);
                table.append(QStringLiteral("… and %1 more").arg(more));
            }
            lines += table;
            while (lines.size() < size.height() - 1)
                lines.append(QString());
            QString foot = typing              ? QStringLiteral("filter by name: %1_   (Enter keeps it, Esc clears it)").arg(filter)
                           : !filter.isEmpty() ? QStringLiteral("q quit   / filter   Esc shows all   (filter: %1)").arg(filter)
                                               : QStringLiteral("q quit   / filter by name   In the store: %1").arg(c.storeName());
            if (!notice.isEmpty() && !typing)
                foot = notice;
            lines.append(fitted(foot, size.width()).trimmed());
            screen->show(lines);
        }
        co_await wakeup.next();
    }
    co_return Ok;
}

// Every document of the collection, in pages that one commit of the cloud store accepts; how many.
QCoro::Task<qint64> deleteCollection(store::DocumentStore *store, store::CollectionRef collection)
{
    qint64 count = 0;
    // The first page is asked for again and again, as deleted documents drop out of the listing;
    // an empty page is the end. 900 documents take three commits, of 400, 400 and 100, and four
    // listings.
    for (;;) {
        const std::vector<store::DocumentSnapshot> page = co_await store->list(collection, QString(), 400);
        if (page.empty())
            co_return count;
        store::WriteBatch batch;
        for (const store::DocumentSnapshot &doc : page)
            batch.remove(doc.ref());
        co_await store->commit(std::move(batch));
        count += qint64(page.size());
    }
}

QCoro::Task<int> remove(Context c)
{
    // Fetched before anything is deleted, for two reasons: a missing player ends the command here,
    // and whether a session was held can no longer be read afterwards.
    const store::DocumentSnapshot doc = co_await fetchPlayer(c);
    if (!c.isSet("yes")) {
        // askAtTerminal may be unset, and then counts like an answer that did not come: without
        // --yes the command is refused as wrong usage, not carried out.
        const std::optional<QString> typed =
            c.io.askAtTerminal ? c.io.askAtTerminal(QStringLiteral("Delete player %1 with every day count and result record? This "
                                                                   "cannot be undone.\nType the name to confirm: ")
                                                        .arg(c.name))
                               : std::nullopt;
        if (!typed)
            usage(QStringLiteral("player delete asks for the name at a terminal; give --yes to delete without asking"));
        if (typed->trimmed() != c.name)
            throw Failure(Failed, QStringLiteral("not deleted: the name typed was not '%1'").arg(c.name));
    }
    const store::CollectionRef days = c.player().collection(player::day::collection);
    const store::CollectionRef records = c.player().collection(player::record::collection);
    // The sub-collections first: a deletion cut short leaves the player, and running it again finishes.
    qint64 dayCount = co_await deleteCollection(c.store, days);
    qint64 recordCount = co_await deleteCollection(c.store, records);
    store::WriteBatch batch;
    batch.remove(c.player());
    co_await c.store->commit(std::move(batch));
    // A kiosk that published meanwhile added to what was emptied; it publishes no more now.
    dayCount += co_await deleteCollection(c.store, days);
    recordCount += co_await deleteCollection(c.store, records);
    QString text =
        QStringLiteral("Deleted player %1 with %2 day document(s) and %3 result record(s).").arg(c.name).arg(dayCount).arg(recordCount);
    if (holdsSession(doc))
        text += QStringLiteral("\nA device held her session: its game ends at its next read of the document, and it comes back on "
                               "its login screen.");
    c.wrote(text, {{QStringLiteral("deleted"), c.name},
                   {QStringLiteral("days"), dayCount},
                   {QStringLiteral("results"), recordCount},
                   {QStringLiteral("sessionHeld"), holdsSession(doc)}});
    co_return Ok;
}

QCoro::Task<int> where(Context c)
{
    c.done(c.storeName(), c.storeJson());
    co_return Ok;
}

const QList<Command> &commands()
{
    // Built once, on the first call, and then unchanged, so the pointers commandOf() hands out
    // stay valid. Entries are filled by position: after the handler come named, opensStore, plugin
    // and endless, and those left out keep their defaults. health ends in false, true, true: no
    // name, opens the store, plugin.
    static const QList<Command> table{
        {{QStringLiteral("player"), QStringLiteral("create")},
         QStringLiteral("NAME --games LIST [--status on|off] [--sound-start N] [--replace]\n"
                        "    Make a complete player document; the password is read from standard input."),
         {QStringLiteral("games"), QStringLiteral("status"), QStringLiteral("sound-start"), QStringLiteral("replace")},
         create},
        {{QStringLiteral("player"), QStringLiteral("set")},
         QStringLiteral(
             "NAME [--status on|off] [--games LIST] [--sound-start N] [--sound-end N] [--password] [--logout] [--reset-results]\n"
             "    Change only the given fields; --password reads the new one from standard input, --logout frees\n"
             "    the player's sign-in, --reset-results writes fresh results for every game."),
         {QStringLiteral("status"), QStringLiteral("games"), QStringLiteral("sound-start"), QStringLiteral("sound-end"),
          QStringLiteral("password"), QStringLiteral("logout"), QStringLiteral("reset-results")},
         set},
        {{QStringLiteral("player"), QStringLiteral("delete")},
         QStringLiteral("NAME [--yes]\n    Delete the player with her day counts and result records, after typing her name at a\n"
                        "    terminal, or at once with --yes."),
         {QStringLiteral("yes")},
         remove},
        {{QStringLiteral("player"), QStringLiteral("show")},
         QStringLiteral("NAME\n    The document, fields typed; the password is never shown."),
         {},
         show},
        {{QStringLiteral("player"), QStringLiteral("check")},
         QStringLiteral("NAME\n    Every field that would refuse a sign-in or stop a game, with a fix; exit status 1 when any."),
         {},
         check},
        {{QStringLiteral("player"), QStringLiteral("list")},
         QStringLiteral("\n    Every player: status, games, whether a device holds her session, the latest result and its age."),
         {},
         listPlayers,
         false},
        {{QStringLiteral("stats")},
         QStringLiteral("NAME [--days N] [--results N]\n    The latest day counts and published results, newest first."),
         {QStringLiteral("days"), QStringLiteral("results")},
         stats},
        {{QStringLiteral("watch")},
         QStringLiteral("[--silent-after DURATION]\n    Every player live, those that need attention first: a table at a terminal (q "
                        "quits, / filters\n"
                        "    by name), one snapshot without one, or one JSON line per change with --json."),
         {QStringLiteral("silent-after")},
         watch,
         false,
         true,
         false,
         true},
        {{QStringLiteral("health")},
         QStringLiteral(
             "[--silent-after DURATION]\n    One line for monitoring systems: 0 OK, 1 WARNING, 2 CRITICAL (a kiosk silent for longer\n"
             "    than DURATION, default 136s: two rounds), 3 UNKNOWN (the store cannot be read)."),
         {QStringLiteral("silent-after")},
         health,
         false,
         true,
         true},
        {{QStringLiteral("store")}, QStringLiteral("\n    Which store the options name."), {}, where, false, false},
    };
    return table;
}

// The edit distance between two texts: how many characters to insert, delete or replace.
qsizetype editDistance(const QString &a, const QString &b)
{
    // One row of the usual table is kept: row[j] is the distance between the part of a read so far
    // and the first j characters of b. It starts as 0, 1, 2 and so on, the cost of inserting j
    // characters.
    std::vector<qsizetype> row(size_t(b.size()) + 1);
    std::iota(row.begin(), row.end(), 0);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[size_t(j)];
            // Least of deleting, inserting and replacing, where equal characters replace for
            // nothing. "plyer" to "player" gives 1; swapped letters, as in "wacth" for "watch",
            // cost 2.
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

// The command the words name, or nothing.
const Command *commandOf(const QStringList &positional)
{
    for (const Command &command : commands()) {
        // mid() gives fewer words when fewer were typed, which then differ from the command's, so
        // "player" alone names no command.
        if (positional.mid(0, command.words.size()) == command.words)
            return &command;
    }
    return nullptr;
}

// The refusal of words that name no command, with the nearest command when one is close.
QString unknownCommand(const QStringList &positional)
{
    const Command *nearest = nullptr;
    qsizetype best = 0;
    for (const Command &command : commands()) {
        // Just as many words as the command has are compared, so a name behind them does not add
        // to the distance: "player crate ana" is measured as "player crate" and is 1 away from
        // "player create".
        const QString typed = positional.mid(0, command.words.size()).join(u' ');
        const QString name = command.words.join(u' ');
        const qsizetype distance = editDistance(typed.toLower(), name);
        if (!nearest || distance < best) {
            nearest = &command;
            best = distance;
        }
    }
    const QString typed = positional.join(u' ');
    // Close: a slip of a key or two, not another word.
    if (nearest && best <= std::max<qsizetype>(2, nearest->words.join(u' ').size() / 4))
        return QStringLiteral("unknown command '%1'; did you mean '%2'?").arg(typed, nearest->words.join(u' '));
    // Reached when the nearest is farther than the larger of 2 and a quarter of its length: for
    // "player create", 13 characters, that limit is 3, for "watch" it is 2.
    QStringList names;
    for (const Command &command : commands())
        names.append(command.words.join(u' '));
    return QStringLiteral("unknown command '%1'; the commands are %2").arg(typed, names.join(QStringLiteral(", ")));
}

// The line and the exit status of the error being handled; called inside a catch block. A monitoring
// plugin reads any failure as UNKNOWN, on standard output.
int reportFailure(Io &io, bool plugin = false)
{
    QString message;
    int status = Failed;
    try {
        // Throws the current exception again to sort it by type; outside a catch block there would
        // be none and the program would end. Failure comes before std::exception, from which it is
        // derived, or its status would be lost.
        throw;
    } catch (const Failure &failure) {
        message = failure.message();
        status = failure.status;
    } catch (const store::StoreError &error) {
        message = error.message();
    } catch (const std::exception &error) {
        message = QString::fromUtf8(error.what());
    }
    // A monitoring system reads one output and one status, so here even a usage error becomes
    // UNKNOWN and its own status is dropped.
    if (plugin) {
        io.out << "UNKNOWN - " << message << '\n';
        return HealthUnknown;
    }
    io.err << "lakvora-admin: " << message << '\n';
    if (status == Usage)
        io.err << "Try 'lakvora-admin --help' for more information.\n";
    return status;
}

// Runs a task on a local event loop: the tool does one thing and then ends.
int finish(QCoro::Task<int> task, Io &io, bool plugin, bool endless)
{
    // Exceptions thrown in the coroutine come out of runToEnd(), so the errors of a command are
    // turned into a status here, while the catch in run() serves the steps before it.
    try {
        // Store calls carry their own deadlines; this only keeps a hung tool from hanging for ever.
        return sys::runToEnd(std::move(task), endless ? std::chrono::milliseconds::max() : std::chrono::hours(1));
    } catch (...) {
        return reportFailure(io, plugin);
    }
}

} // namespace

int run(const QStringList &arguments, const QProcessEnvironment &environment, Io &io, const QStringList &configFiles)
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
        {QStringLiteral("yes"), QStringLiteral("Delete without asking.")},
        {QStringLiteral("silent-after"), QStringLiteral("How long a kiosk holding a session may publish nothing (default 136s)."),
         QStringLiteral("duration")},
    });

    // parse() reports a mistake and returns, where process() would print and end the program
    // itself. It takes the first entry for the program's name, hence the word put in front.
    if (!parser.parse(QStringList{QStringLiteral("lakvora-admin")} + arguments)) {
        // The words are available even after a failed parse, so a health command with a mistyped
        // option still answers in the form its caller reads.
        if (const Command *named = commandOf(parser.positionalArguments()); named && named->plugin) {
            io.out << "UNKNOWN - " << parser.errorText() << '\n';
            return HealthUnknown;
        }
        io.err << "lakvora-admin: " << parser.errorText() << "\nTry 'lakvora-admin --help' for more information.\n";
        return Usage;
    }
    if (parser.isSet(version)) {
        io.out << "lakvora-admin " << QCoreApplication::applicationVersion() << '\n';
        return Ok;
    }
    const QStringList positional = parser.positionalArguments();
    const Command *command = commandOf(positional);
    if (parser.isSet(help) || positional.isEmpty()) {
        if (command)
            io.out << "Usage: lakvora-admin [store options] " << command->words.join(u' ') << ' ' << command->summary << "\n\n"
                   << "Store options: --project ID, --emulator-host HOST:PORT, --credentials FILE, --store firestore|local,\n"
                   << "--store-path FILE, --store-deadline SECONDS, or the same settings in the kiosk's configuration files\n"
                   << "(/etc/lakvora/lakvora.conf, then ~/.config/Lakvora/settings.conf); --json writes JSON.\n";
        else
            io.out << helpText(parser);
        // Without words and without --help the text is an answer to wrong usage and the status
        // says so; help that was asked for is Ok.
        return positional.isEmpty() && !parser.isSet(help) ? Usage : Ok;
    }

    try {
        if (!command)
            usage(unknownCommand(positional));
        const bool named = command->named;
        const QStringList rest = positional.mid(command->words.size());
        // "player show ana" leaves "ana" after the two words. A command that takes a name needs
        // exactly one word here, the others none, so a stray word is not passed over.
        if (rest.size() != (named ? 1 : 0))
            usage(named ? QStringLiteral("%1 needs one player name").arg(command->words.join(u' '))
                        : QStringLiteral("unexpected argument '%1'").arg(rest.value(0)));
        // These apply to each command and are therefore not in the table's lists. A new store
        // option has to be entered here, or it is refused everywhere.
        const QStringList general{QStringLiteral("help"),          QStringLiteral("json"),          QStringLiteral("project"),
                                  QStringLiteral("emulator-host"), QStringLiteral("credentials"),   QStringLiteral("store"),
                                  QStringLiteral("store-path"),    QStringLiteral("store-deadline")};
        for (const QString &option : parser.optionNames()) {
            if (!general.contains(option) && !command->options.contains(option))
                usage(QStringLiteral("--%1 does not apply to '%2'").arg(option, command->words.join(u' ')));
        }
        if (named)
            checkName(rest.first());

        QString error;
        const std::optional<config::Configuration> files = config::Configuration::read(configFiles, error);
        if (!files)
            usage(error);
        store::StoreSettings settings;
        if (error = storeOptions.resolve(SettingSources(parser, environment, *files), QStringLiteral(LAKVORA_DEFAULT_PROJECT), settings);
            !error.isEmpty())
            usage(error);
        // Owned here and lent to the Context as a plain pointer. finish() returns after the
        // command has ended, so the store outlives its use. For the store command it stays null.
        std::unique_ptr<store::DocumentStore> store;
        if (command->opensStore)
            store = std::make_unique<store::DocumentStore>(store::makeBackend(settings));
        Context context{parser, io, store.get(), settings, named ? rest.first() : QString(), parser.isSet(QStringLiteral("json"))};
        return finish(command->handler(context), io, command->plugin, command->endless);
    } catch (...) {
        return reportFailure(io, command && command->plugin);
    }
}

} // namespace lakvora::admin
