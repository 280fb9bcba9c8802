// The operator tool run in-process against the embedded store and the local Firestore emulator.
#include "admin_run.h"

#include "app/my_app.h"
#include "auth/login_page.h"
#include "engine/player_document.h"
#include "engine/rig.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/local_backend.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"
#include "support/fakes.h"
#include "support/task.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace lakvora;

// Lets a store::Value be a column type in a data table; checkAndGamesGiveTheSameVerdict_data()
// adds such a column and its test fetches it. The macro specialises a Qt template, so it has to
// stand at global scope, outside the namespaces, and ahead of the class that uses it.
Q_DECLARE_METATYPE(lakvora::store::Value)

namespace {

using Result = test::AdminResult;
using test::runAdmin;

// The map is taken by value, so the caller's document stays as it was and can serve as the sound
// original. An empty optional removes the field: withChange(good, "soundEnd", nullopt) is the good
// document without "soundEnd". A value replaces the field, or adds it if it was absent.
store::Fields withChange(store::Fields fields, const QString &name, std::optional<store::Value> value)
{
    // insert_or_assign rather than insert, which would keep the value already there; the callers
    // change fields that a complete document already holds.
    if (value)
        fields.insert_or_assign(name, *value);
    else
        fields.erase(name);
    return fields;
}

} // namespace

// Drives the tool through its argument list and judges it by exit status, by the text or JSON it
// prints, and by what a separate store handle then reads from the same file. init() gives every
// test function, and every row of its data table, a new file name, so no test depends on what
// another one stored. Conditions the tool would not produce itself, such as a session token, a
// field of the wrong kind or an old result record, are written straight into the store between
// runs. A slot named like another with _data added fills that one's table.
class AdminTest : public QObject {
    Q_OBJECT

    QStringList local(const QStringList &arguments) const { return test::localStore(m_file, arguments); }
    // Reads the document back through a store handle of its own, so the tests compare what reached
    // the file and not what the tool claims to have written. The handle lives for this call; the
    // fields are returned by value and can be kept as a snapshot to compare with a later state.
    store::Fields stored(const QString &name = QStringLiteral("demo"))
    {
        store::DocumentStore s(store::LocalBackend::open(m_file));
        return test::await(s.get(playerCollection().doc(name))).fields();
    }

private slots:
    // Qt Test calls this before every test function and again before every data row. The counter
    // goes up first, so the files are store-1, store-2 and so on. It just picks a name: the file
    // itself comes into being when a store is first opened on it.
    void init() { m_file = m_dir.filePath(QStringLiteral("store-%1.sqlite3").arg(++m_run)); }

    // Follows one new player from the command line to the kiosk: the fields in the file and their
    // kinds, the values that depend on one another, the verdict of the check, and finally the
    // application's own sign-in with the password given here.
    void createMakesACompleteDocument()
    {
        const Result made =
            runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                            QStringLiteral("Sorat,Roulette"), QStringLiteral("--sound-start"), QStringLiteral("12")}),
                     QStringLiteral("c0rrect horse"));
        QCOMPARE(made.status, 0);
        const store::Fields fields = stored();
        // The kind matters as much as the name, since a whole number stored as a real or a switch
        // stored as a text counts as a broken field in the check tests below. A field added to new
        // documents needs an entry here, or the size comparison fails.
        const struct {
            const char *field;
            store::Value::Kind kind;
        } expected[] = {
            {"username", store::Value::Kind::Text},         {"password", store::Value::Kind::Text},
            {"status", store::Value::Kind::Boolean},        {"loginSession", store::Value::Kind::Text},
            {"gameNames", store::Value::Kind::Array},       {"soundStart", store::Value::Kind::Integer},
            {"soundEnd", store::Value::Kind::Integer},      {"wheel_number", store::Value::Kind::Integer},
            {"last_ten_data", store::Value::Kind::Array},   {"wheel_roullet", store::Value::Kind::Integer},
            {"last_five_data", store::Value::Kind::Array},  {"wheel_number12", store::Value::Kind::Integer},
            {"last_ten_data12", store::Value::Kind::Array},
        };
        // With thirteen fields stored and thirteen distinct names looked up below, the document
        // can hold nothing beyond this list.
        QCOMPARE(fields.size(), std::size(expected));
        for (const auto &e : expected)
            QVERIFY2(fields.at(QLatin1String(e.field)).kind() == e.kind, e.field);
        QCOMPARE(fields.at(QStringLiteral("username")).toText(), std::optional<QString>(QStringLiteral("demo")));
        // The prefix is how an encoded Argon2id hash starts, so this shows that a hash was stored
        // and not the password as given.
        QVERIFY(fields.at(QStringLiteral("password")).toText()->startsWith(QStringLiteral("$argon2id$")));
        QCOMPARE(fields.at(QStringLiteral("soundStart")).toInteger(), std::optional<qint64>(12));
        // Histories run from oldest to newest: the last of the five entries must be the number
        // stored as the latest roulette result, otherwise the document would contradict itself
        // from the start.
        QCOMPARE(fields.at(QStringLiteral("last_five_data")).toIntegerList()->size(), size_t(5));
        QCOMPARE(fields.at(QStringLiteral("last_five_data")).toIntegerList()->back(),
                 *fields.at(QStringLiteral("wheel_roullet")).toInteger());
        // Sorat has its own pair of fields, with ten entries in the history and numbers from 1 to
        // 12; a 0, which other games' histories may contain, would be wrong here.
        const std::vector<qint64> sorat = *fields.at(QStringLiteral("last_ten_data12")).toIntegerList();
        QCOMPARE(sorat.size(), size_t(10));
        for (qint64 n : sorat)
            QVERIFY(n >= 1 && n <= 12);
        // The check has to accept what create writes. It is asked twice: as a function on the
        // fields already read, and as a command that reads the file again and answers through its
        // exit status.
        QVERIFY(admin::checkPlayer(QStringLiteral("demo"), fields).isEmpty());
        const Result checked = runAdmin(local({QStringLiteral("player"), QStringLiteral("check"), QStringLiteral("demo")}));
        QCOMPARE(checked.status, 0);

        // The application's own login lets the player in with that password.
        test::Fakes fakes;
        // The services hold a plain pointer to this store, so it is declared before root and
        // therefore outlives it: locals are destroyed in reverse order.
        store::DocumentStore shared(store::LocalBackend::open(m_file));
        Services services = fakes.services();
        services.store = &shared;
        // The login object is handed no link to root, yet a successful sign-in is expected to move
        // root's navigator. Root must therefore exist before signIn() runs and still be alive when
        // the screen is read.
        MyApp root(services, fakes.dir.path());
        LoginPageState login;
        test::await(login.signIn(QStringLiteral("demo"), QStringLiteral("c0rrect horse")));
        QCOMPARE(root.navigator()->screen(), QStringLiteral("GameSelect"));
    }

    // Each row holds the words that follow "player create", the exit status and a piece of the
    // message. A piece is enough, so the rest of a message can be reworded without touching the
    // table.
    void createRefuses_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString create = QStringLiteral("player create");
        QTest::newRow("name with a slash") << QStringList{QStringLiteral("a/b"), QStringLiteral("--games"), QStringLiteral("all")} << 2
                                           << QStringLiteral("cannot be a player name");
        QTest::newRow("name with blanks") << QStringList{QStringLiteral(" demo"), QStringLiteral("--games"), QStringLiteral("all")} << 2
                                          << QStringLiteral("cannot be a player name");
        QTest::newRow("dot dot") << QStringList{QStringLiteral(".."), QStringLiteral("--games"), QStringLiteral("all")} << 2
                                 << QStringLiteral("cannot be a player name");
        // Game names are matched by case: "Sorat" is accepted in the test above, "sorat" is not.
        QTest::newRow("unknown game") << QStringList{QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("sorat")} << 2
                                      << QStringLiteral("'sorat' is no game");
        QTest::newRow("no games") << QStringList{QStringLiteral("demo")} << 2 << QStringLiteral("needs --games");
        QTest::newRow("bad status") << QStringList{QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("all"),
                                                   QStringLiteral("--status"), QStringLiteral("yes")}
                                    << 2 << QStringLiteral("--status must be on or off");
        // "10.0" is a whole number in value but not in form. Accepting it could lead to a real in
        // the document, which the check rejects for this field.
        QTest::newRow("bad second") << QStringList{QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("all"),
                                                   QStringLiteral("--sound-start"), QStringLiteral("10.0")}
                                    << 2 << QStringLiteral("--sound-start must be");
        // --logout is an option of "player set". An option that exists but belongs elsewhere must
        // be refused and not silently ignored.
        QTest::newRow("option of another command")
            << QStringList{QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("all"), QStringLiteral("--logout")} << 2
            << QStringLiteral("does not apply");
    }
    void createRefuses()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        // A usable password is supplied in every row. Without one, create also ends with status 2,
        // and a row could get the right status for the wrong reason.
        const Result r =
            runAdmin(local(QStringList{QStringLiteral("player"), QStringLiteral("create")} + arguments), QStringLiteral("pw-1234"));
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The refusal goes to standard error alone, so a script that reads standard output does
        // not mistake it for a result.
        QVERIFY(r.out.isEmpty());
    }

    // Runs the same create command three times. The second run must leave the document equal to
    // the first in every field, and the third, with --replace, must overwrite it; a changed
    // password field is the sign of that.
    void anExistingPlayerIsKeptUnlessReplaced()
    {
        const QStringList create = local(
            {QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("all")});
        QCOMPARE(runAdmin(create, QStringLiteral("first-pw")).status, 0);
        const store::Fields first = stored();
        // Status 1 and not 2: the command line is in order, it is the state of the store that
        // stands in the way. "second" has exactly the six characters a password needs, so its
        // length is not what stops this run.
        QCOMPARE(runAdmin(create, QStringLiteral("second")).status, 1);
        QVERIFY(stored() == first);
        QCOMPARE(runAdmin(create + QStringList{QStringLiteral("--replace")}, QStringLiteral("second")).status, 0);
        QVERIFY(stored().at(QStringLiteral("password")) != first.at(QStringLiteral("password")));
        // No password on standard input: nothing is made.
        const Result none = runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("other"),
                                            QStringLiteral("--games"), QStringLiteral("all")}));
        // A missing password counts as a usage error. The name "other" is new in this file, so an
        // existing player cannot be the cause.
        QCOMPARE(none.status, 2);
    }

    // Each row pairs the options of one "player set" with the fields they are allowed to alter. An
    // option that gains a side effect on another field makes its row fail.
    void setTouchesOnlyItsFields_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("status") << QStringList{QStringLiteral("--status"), QStringLiteral("off")} << QStringList{QStringLiteral("status")};
        QTest::newRow("games") << QStringList{QStringLiteral("--games"), QStringLiteral("Roulette")}
                               << QStringList{QStringLiteral("gameNames")};
        QTest::newRow("second") << QStringList{QStringLiteral("--sound-start"), QStringLiteral("30")}
                                << QStringList{QStringLiteral("soundStart")};
        QTest::newRow("logout") << QStringList{QStringLiteral("--logout")} << QStringList{QStringLiteral("loginSession")};
        QTest::newRow("password") << QStringList{QStringLiteral("--password")} << QStringList{QStringLiteral("password")};
        // A reset renews three pairs at once, a result and its history for each. A pair half
        // renewed would leave a history that does not end with its result.
        QTest::newRow("results") << QStringList{QStringLiteral("--reset-results")}
                                 << QStringList{QStringLiteral("wheel_number"),   QStringLiteral("last_ten_data"),
                                                QStringLiteral("wheel_roullet"),  QStringLiteral("last_five_data"),
                                                QStringLiteral("wheel_number12"), QStringLiteral("last_ten_data12")};
    }
    // Creates a player, plants a session token, takes a snapshot, runs one "player set" and
    // compares the document with the snapshot field by field. The token matters to the other rows
    // too: they must leave it in place.
    void setTouchesOnlyItsFields()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, changed);
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("first-pw"))
                     .status,
                 0);
        // A session token as a sign-in leaves it, so that --logout has something to free.
        {
            store::DocumentStore s(store::LocalBackend::open(m_file));
            test::await(
                s.update(playerCollection().doc(QStringLiteral("demo")), {{QStringLiteral("loginSession"), QStringLiteral("tok")}}));
        }
        const store::Fields before = stored();
        // A password is on offer in every row, though just one row asks for it with --password. In
        // the others the password field is compared like the rest, so a run that stored an
        // unrequested password would be caught.
        const Result r = runAdmin(local(QStringList{QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo")} + options),
                                  QStringLiteral("second"));
        QCOMPARE(r.status, 0);
        const store::Fields after = stored();
        // The loop below walks the old names and would not notice a new one; equal sizes rule that
        // out.
        QCOMPARE(after.size(), before.size());
        // Fields named in the row are skipped here, since for them a new value is expected.
        // Everything else must be equal in value and in kind.
        for (const auto &[name, value] : before) {
            if (!changed.contains(name))
                QVERIFY2(after.at(name) == value, qPrintable(name));
        }
        // Logging out empties the field and does not remove it. The field must stay, because a
        // document without "loginSession" is reported as broken by the check.
        if (changed.contains(QStringLiteral("loginSession")))
            QCOMPARE(after.at(QStringLiteral("loginSession")).toText(), std::optional<QString>(QString()));
        // The reset row is left out: numbers drawn anew may happen to equal the old ones, so a
        // difference cannot be demanded there. In the other rows the chosen value differs from the
        // one before.
        if (!changed.contains(QStringLiteral("wheel_number")))
            QVERIFY(after != before);
    }

    // Tells two refusals apart: status 3 for a player who does not exist, status 2 for a command
    // that asks for no change.
    void setNeedsAPlayerAndAChange()
    {
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("ghost"), QStringLiteral("--status"),
                                 QStringLiteral("on")}))
                     .status,
                 3);
        store::DocumentStore s(store::LocalBackend::open(m_file));
        // A write that creates what it does not find would leave a document holding nothing but
        // "status". The failed command must leave no document at all.
        QVERIFY(!test::await(s.exists(playerCollection().doc(QStringLiteral("ghost")))));
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        // The player was created just before so that this run cannot end with status 3: the lack
        // of any option is the one thing wrong with it.
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo")})).status, 2);
    }

    // Collects the output of the commands that handle or display a password and searches both
    // streams for the password and for its hash. The last part covers the two ways a plain
    // password could turn up: on the command line and in the document.
    void passwordsNeverShow()
    {
        const QString secret = QStringLiteral("hunter2-secret");
        // The order of the runs counts: further down, index 1 is the text form of "player show"
        // and index 2 its JSON form.
        QList<Result> runs;
        runs << runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                QStringLiteral("all"), QStringLiteral("--json")}),
                         secret);
        runs << runAdmin(local({QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("demo")}));
        runs << runAdmin(local({QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("demo"), QStringLiteral("--json")}));
        runs << runAdmin(local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--password"),
                                QStringLiteral("--json")}),
                         secret);
        for (const Result &r : runs) {
            QCOMPARE(r.status, 0);
            QVERIFY(!r.out.contains(secret) && !r.err.contains(secret));
            // The hash is kept back as well, since it would allow guesses to be tried against it
            // away from the store.
            QVERIFY(!r.out.contains(QStringLiteral("$argon2id$")));
        }
        QVERIFY(runs[1].out.contains(QStringLiteral("(hash)")));
        // In the JSON form a field is an object of its own, so the path is "fields", then
        // "password", then "value". The placeholder stands where the hash would be, which lets a
        // reader see that a password is set.
        QCOMPARE(runs[2]
                     .json()
                     .value(QStringLiteral("fields"))
                     .toObject()
                     .value(QStringLiteral("password"))
                     .toObject()
                     .value(QStringLiteral("value"))
                     .toString(),
                 QStringLiteral("(hash)"));
        // A password on the command line is refused, never stored.
        const Result typed = runAdmin(
            local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--password"), secret}));
        // --password is a bare switch that makes the tool ask for the password. A word typed after
        // it is not taken as its value, and the run ends as a usage error.
        QCOMPARE(typed.status, 2);
        QVERIFY(!stored().at(QStringLiteral("password")).toText()->contains(secret));

        // A password stored by hand is flagged.
        store::DocumentStore s(store::LocalBackend::open(m_file));
        // Written past the tool, because the tool itself stores a hash. This is the state left by
        // someone who edits the document directly.
        test::await(s.update(playerCollection().doc(QStringLiteral("demo")), {{QStringLiteral("password"), secret}}));
        const Result plain = runAdmin(local({QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("demo")}));
        // The marker warns the operator, yet the password it warns about is still not printed.
        QVERIFY(plain.out.contains(QStringLiteral("(plain text!)")));
        QVERIFY(!plain.out.contains(secret));
    }

    // Every row breaks one field of an otherwise sound document and expects that same field to be
    // reported. The value travels as a QVariant so that one column can hold numbers, texts and
    // lists; its type decides the kind that gets stored.
    void checkFindsEachBrokenField_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value"); // invalid: removed
        QTest::addColumn<QString>("reported");
        QTest::newRow("absent history") << QStringLiteral("last_ten_data") << QVariant() << QStringLiteral("last_ten_data");
        QTest::newRow("history too short") << QStringLiteral("last_five_data") << QVariant(QVariantList{1, 2, 3})
                                           << QStringLiteral("last_five_data");
        // Ten entries, so the length is right; the 0 at the end is what falls outside Sorat's 1 to
        // 12.
        QTest::newRow("history out of range") << QStringLiteral("last_ten_data12") << QVariant(QVariantList{1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
                                              << QStringLiteral("last_ten_data12");
        QTest::newRow("status as text") << QStringLiteral("status") << QVariant(QStringLiteral("true")) << QStringLiteral("status");
        // 10.0 equals 10 in value, but it is stored as a real, and the field must be an integer.
        QTest::newRow("soundStart real") << QStringLiteral("soundStart") << QVariant(10.0) << QStringLiteral("soundStart");
        QTest::newRow("soundEnd missing") << QStringLiteral("soundEnd") << QVariant() << QStringLiteral("soundEnd");
        // One good name and one misspelt: a single unknown entry is enough to fault the whole
        // list.
        QTest::newRow("unknown game") << QStringLiteral("gameNames")
                                      << QVariant(QVariantList{QStringLiteral("Sorat"), QStringLiteral("Roulete")})
                                      << QStringLiteral("gameNames");
        // The "username" field must repeat the document's name exactly; "Demo" in the document
        // "demo" differs in case alone.
        QTest::newRow("user name of another case")
            << QStringLiteral("username") << QVariant(QStringLiteral("Demo")) << QStringLiteral("username");
        QTest::newRow("result out of range") << QStringLiteral("wheel_roullet") << QVariant(38) << QStringLiteral("wheel_roullet");
        QTest::newRow("session as a number") << QStringLiteral("loginSession") << QVariant(0) << QStringLiteral("loginSession");
        QTest::newRow("session missing") << QStringLiteral("loginSession") << QVariant() << QStringLiteral("loginSession");
        QTest::newRow("empty history") << QStringLiteral("last_ten_data") << QVariant(QVariantList{}) << QStringLiteral("last_ten_data");
    }
    // Works on fields in memory, without a store: builds a sound document, applies the row's
    // change through withChange() and asks the check for its findings.
    void checkFindsEachBrokenField()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, reported);
        // The password need not be a real hash. This text merely starts like one, and the check
        // raises nothing about it, or more than one problem would be counted below.
        const store::Fields good = admin::newPlayer(
            QStringLiteral("demo"), QStringLiteral("$argon2id$x"),
            {QStringLiteral("Sorat"), QStringLiteral("Green Mavelo"), QStringLiteral("Golden Tovrin"), QStringLiteral("Roulette")}, true,
            10);
        // Stays empty for an invalid QVariant, and withChange() then removes the field.
        std::optional<store::Value> changed;
        // Integers and reals are kept apart on purpose: turning 10.0 into an integer here would
        // repair the very fault its row is about. Lists have no case of their own and end up in
        // the default branch.
        switch (value.typeId()) {
        case QMetaType::UnknownType: break;
        case QMetaType::Double: changed = value.toDouble(); break;
        case QMetaType::Int: changed = value.toInt(); break;
        case QMetaType::QString: changed = value.toString(); break;
        default: {
            store::Array array;
            // Elements are converted one by one, so {1, 2, 3} becomes an array of integers and
            // {"Sorat", "Roulete"} an array of texts. An empty list gives an empty array, which is
            // not the same as a removed field.
            for (const QVariant &v : value.toList())
                array.push_back(v.typeId() == QMetaType::Int ? store::Value(v.toInt()) : store::Value(v.toString()));
            changed = array;
        }
        }
        const QList<admin::Problem> problems = admin::checkPlayer(QStringLiteral("demo"), withChange(good, field, changed));
        // One fault, one report. In the row with the 0 in Sorat's history, the history also no
        // longer ends with the stored result, and still no second problem may appear.
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0].field, reported);
        // Each finding comes with a command the operator can type as it stands, so it must name
        // the player. The name is either followed by options or is the last word, hence the two
        // forms.
        QVERIFY(problems[0].fix.startsWith(QStringLiteral("lakvora-admin player ")));
        QVERIFY(problems[0].fix.contains(QStringLiteral(" demo ")) || problems[0].fix.endsWith(QStringLiteral(" demo")));
    }

    // A history that stops a game publishing says so in as many words.
    void checkSaysWhenAGameDoesNotPublish_data()
    {
        QTest::addColumn<QVariant>("history");
        QTest::newRow("empty") << QVariant(QVariantList{});
        QTest::newRow("text") << QVariant(QStringLiteral("none"));
        QTest::newRow("texts") << QVariant(QVariantList{QStringLiteral("1"), QStringLiteral("2")});
    }
    // The player has a single game, so the finding can name just that one. Its history sits in
    // "last_ten_data", which is replaced by a text, by an empty array or by an array of texts.
    void checkSaysWhenAGameDoesNotPublish()
    {
        QFETCH(QVariant, history);
        store::Fields fields =
            admin::newPlayer(QStringLiteral("demo"), QStringLiteral("$argon2id$x"), {QStringLiteral("Green Mavelo")}, true, 10);
        if (history.typeId() == QMetaType::QString) {
            fields.insert_or_assign(QStringLiteral("last_ten_data"), history.toString());
        } else {
            store::Array array;
            // The list rows hold texts or nothing, so every element is stored as a text. With an
            // empty list the loop does not run and an empty array is stored.
            for (const QVariant &v : history.toList())
                array.push_back(v.toString());
            fields.insert_or_assign(QStringLiteral("last_ten_data"), array);
        }
        const QList<admin::Problem> problems = admin::checkPlayer(QStringLiteral("demo"), fields);
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems[0].problem.contains(QStringLiteral("Green Mavelo does not publish")), qPrintable(problems[0].problem));
    }

    // The check and the games read a player document through the same readers: the fields the check finds
    // fault with are the ones a game names on its console while it plays, and a clean document plays
    // without a word.
    void checkAndGamesGiveTheSameVerdict_data()
    {
        // These are the identifiers test::Rig takes for its games; they are not the names that
        // "gameNames" holds.
        QTest::addColumn<QString>("game");
        QTest::addColumn<QString>("field"); // empty: the document as it is
        QTest::addColumn<store::Value>("value");
        // Absence needs a column of its own, because an optional is not what the value column
        // holds. When this is true, the value in the row is ignored.
        QTest::addColumn<bool>("removed");
        // Fills the value column where no value is used: in the rows that leave the document alone
        // and in those that remove a field.
        const store::Value none;
        QTest::newRow("clean, green") << QStringLiteral("green") << QString() << none << false;
        QTest::newRow("clean, Sorat") << QStringLiteral("Sorat") << QString() << none << false;
        QTest::newRow("history missing, green") << QStringLiteral("green") << QStringLiteral("last_ten_data") << none << true;
        QTest::newRow("history of texts, roulette")
            << QStringLiteral("roulette") << QStringLiteral("last_five_data")
            << store::Value(
                   store::Array{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")})
            << false;
        // 1 shifted left by 40 is 1,099,511,627,776, which a 64-bit integer holds but a 32-bit one
        // does not. The other nine entries are fine and the length is right, so the size of this
        // number is the fault.
        QTest::newRow("history beyond any integer, Sorat")
            << QStringLiteral("Sorat") << QStringLiteral("last_ten_data12")
            << store::Value(store::integerArray({1, 2, 3, 4, 5, 6, 7, 8, 9, qint64(1) << 40})) << false;
        QTest::newRow("history empty, golden") << QStringLiteral("golden") << QStringLiteral("last_ten_data")
                                               << store::Value(store::Array{}) << false;
        QTest::newRow("result a text, roulette")
            << QStringLiteral("roulette") << QStringLiteral("wheel_roullet") << store::Value(QStringLiteral("7")) << false;
        QTest::newRow("soundStart a real, golden")
            << QStringLiteral("golden") << QStringLiteral("soundStart") << store::Value(10.0) << false;
        QTest::newRow("soundEnd missing, Sorat") << QStringLiteral("Sorat") << QStringLiteral("soundEnd") << none << true;
        QTest::newRow("status a text, green") << QStringLiteral("green") << QStringLiteral("status") << store::Value(QStringLiteral("true"))
                                              << false;
    }
    // Puts the same fields before two judges, the check and a running game, and compares the sets
    // of field names they object to. Sets are used because a game may mention a field more than
    // once and the order does not matter.
    void checkAndGamesGiveTheSameVerdict()
    {
        QFETCH(QString, game);
        QFETCH(QString, field);
        QFETCH(store::Value, value);
        QFETCH(bool, removed);
        store::Fields fields = test::playerFields();
        if (!field.isEmpty())
            fields = withChange(fields, field, removed ? std::nullopt : std::optional(value));

        QSet<QString> checked;
        for (const admin::Problem &problem : admin::checkPlayer(QStringLiteral("ana"), fields))
            checked.insert(problem.field);

        // The document is written before the game opens, so the game meets the fault on its first
        // read and not as a later change.
        test::Rig rig(game);
        rig.writePlayer(fields);
        rig.open();
        // Twice 68, that is 136: two of the steps that the stats tests put between results, so the
        // game does more than load its document.
        rig.run(68 * 2);
        QSet<QString> named;
        // Matches a quoted name after "field" or "Field" and captures what stands between the
        // quotes: a line containing field "soundEnd" yields soundEnd.
        static const QRegularExpression fieldName(QStringLiteral("[Ff]ield \"([^\"]+)\""));
        for (const QString &line : std::as_const(rig.fakes.console.lines)) {
            const QRegularExpressionMatch match = fieldName.match(line);
            // A console line that names no field fails the test at once. For the clean rows this
            // means the console has to stay empty: a line without a name fails here, one with a
            // name fails in the comparison below.
            QVERIFY2(match.hasMatch(), qPrintable(line));
            named.insert(match.captured(1));
        }
        // The first comparison holds the two judges to each other, the second holds both to the
        // row. Without the second, a fault that neither noticed would pass.
        QCOMPARE(checked, named);
        QCOMPARE(checked, field.isEmpty() ? QSet<QString>() : QSet<QString>{field});
    }

    // Works on raw bytes, before they become a QString. The bytes c3 a9 are a complete two-byte
    // character and pass; e9 alone opens a three-byte sequence that never continues, and ff occurs
    // nowhere in UTF-8. The position in the message counts from 1, so the third word is "argument
    // 3".
    void argumentsMustBeUtf8()
    {
        QCOMPARE(admin::undecodableArgument({"player", "create", "ana\xc3\xa9"}), std::nullopt);
        QCOMPARE(admin::undecodableArgument({"player", "create", "an\xe9"}),
                 std::optional<QString>(QStringLiteral("argument 3 is not valid UTF-8: names and values must be UTF-8 text")));
        QCOMPARE(admin::undecodableArgument({"\xff", "check"}),
                 std::optional<QString>(QStringLiteral("argument 1 is not valid UTF-8: names and values must be UTF-8 text")));
    }

    // A session held in the document lets the player in on that one device only: the operator who switches
    // her on again is told, and told how to free it.
    void aHeldSessionIsNamed()
    {
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        // The full sentence is compared, command included, since the operator is expected to copy
        // that command.
        const QString named = QStringLiteral("demo is signed in on a device; only that device can let her in; "
                                             "'lakvora-admin player set demo --logout' frees it.");
        const auto run = [this](const QStringList &words) { return runAdmin(local(QStringList{QStringLiteral("player")} + words)); };
        // A new player holds no session; this also shows that the sentence is absent when there is
        // nothing to report, which gives the later matches their meaning.
        QVERIFY(!run({QStringLiteral("check"), QStringLiteral("demo")}).out.contains(named));

        store::DocumentStore s(store::LocalBackend::open(m_file));
        test::await(s.update(player::document(QStringLiteral("demo")), {{player::field::loginSession, QStringLiteral("tok")}}));
        const Result check = run({QStringLiteral("check"), QStringLiteral("demo")});
        // A held session is information, not a fault, so the check still ends with status 0.
        QCOMPARE(check.status, 0);
        QVERIFY2(check.out.contains(named), qPrintable(check.out));
        QVERIFY(run({QStringLiteral("check"), QStringLiteral("demo"), QStringLiteral("--json")})
                    .json()
                    .value(QStringLiteral("sessionHeld"))
                    .toBool());
        // Switching on brings the notice, because it is then that the player is expected to get in
        // and another device would be refused. Switching off must stay silent, although the
        // session is still held at that point.
        QVERIFY(run({QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--status"), QStringLiteral("on")}).out.contains(named));
        QVERIFY(
            !run({QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--status"), QStringLiteral("off")}).out.contains(named));
        // Both changes come in one run, and the notice must reflect the state after them: the
        // session has just been freed, so there is nothing to warn about.
        const Result freed = run(
            {QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--status"), QStringLiteral("on"), QStringLiteral("--logout")});
        QVERIFY(!freed.out.contains(named));
        // A later run reads the file again, which shows that the session was cleared in the store
        // and not just left out of one message.
        QVERIFY(!run({QStringLiteral("check"), QStringLiteral("demo")}).out.contains(named));
    }

    // Every player at a glance, by name: her switch, her games, a held session, the latest result and its age.
    void listShowsEveryPlayer()
    {
        // An empty store is a normal answer with its own text, not a table without rows.
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("list")})).out, QStringLiteral("No players.\n"));
        // "zed" is created before "ana", so the order expected below can come from sorting by name
        // and not from the order of creation.
        for (const char *name : {"zed", "ana"})
            QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QLatin1String(name), QStringLiteral("--games"),
                                     QStringLiteral("Sorat,Roulette")}),
                              QStringLiteral("pw-1234"))
                         .status,
                     0);
        store::DocumentStore s(store::LocalBackend::open(m_file));
        test::await(s.update(player::document(QStringLiteral("zed")),
                             {{player::field::status, false}, {player::field::loginSession, QStringLiteral("tok")}}));
        store::WriteBatch record;
        // Result records live in a collection beneath the player's own document. This one is dated
        // 150 seconds back: two and a half minutes, shown as "2 min", and it stays so for another
        // 30 seconds, which leaves room for a slow run.
        record.create(player::document(QStringLiteral("ana")).collection(player::record::collection).doc(QStringLiteral("r1")),
                      {{player::record::createdDate, QDateTime::currentDateTimeUtc().addSecs(-150)}, {player::record::result, 7}});
        test::await(s.commit(std::move(record)));

        const Result text = runAdmin(local({QStringLiteral("player"), QStringLiteral("list")}));
        QCOMPARE(text.status, 0);
        const QStringList lines = text.out.split(u'\n', Qt::SkipEmptyParts);
        // A heading and two players; the empty piece after the final line break is dropped by the
        // split.
        QCOMPARE(lines.size(), 3);
        // Shrinks each run of blanks to one, so the comparison does not depend on the width of the
        // columns.
        const auto words = [](const QString &line) { return line.simplified(); };
        QCOMPARE(words(lines[1]), QStringLiteral("ana on Sorat, Roulette free 7 2 min"));
        QCOMPARE(words(lines[2]), QStringLiteral("zed off Sorat, Roulette held - -"));

        const QJsonArray players = runAdmin(local({QStringLiteral("player"), QStringLiteral("list"), QStringLiteral("--json")}))
                                       .json()
                                       .value(QStringLiteral("players"))
                                       .toArray();
        QCOMPARE(players.size(), 2);
        // The indexes rely on the order by name: 0 is ana, 1 is zed. A player without a result has
        // null for "published", which a program can tell from a date without parsing a text.
        QCOMPARE(players[1].toObject().value(QStringLiteral("sessionHeld")).toBool(), true);
        QVERIFY(players[0].toObject().value(QStringLiteral("published")).isString());
        QVERIFY(players[1].toObject().value(QStringLiteral("published")).isNull());
    }

    // What a monitoring system is told about a fleet, one player per entry: "NAME on|off|broken held|free AGE",
    // AGE the seconds since her latest result record or "-" for none; "broken" is a document whose
    // "soundStart" is a text.
    void healthOfFleets_data()
    {
        QTest::addColumn<QStringList>("players");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        // Starts a row from a compact text and returns Qt's row object, so the remaining cells can
        // be streamed onto it at the call. Empty parts are skipped because splitting "" would
        // otherwise give one empty entry instead of no players.
        const auto row = [](const char *name, const char *players) -> QTestData & {
            return QTest::newRow(name) << QString::fromLatin1(players).split(u',', Qt::SkipEmptyParts);
        };
        // What follows the bar is performance data in the form monitoring plugins use:
        // value;warning;critical. "silent=0;;0" has a critical limit of 0 and no warning limit,
        // "attention=0;0" a warning limit of 0. So one silent player is critical, and one to look
        // at is a warning.
        row("no players", "") << QStringList() << 0
                              << QStringLiteral("OK - 0 players, 0 publishing | players=0 publishing=0 silent=0;;0 attention=0;0");
        // bob's 100 seconds still count as publishing. cy has no record at all, but her session is
        // free, so nothing is expected of her: three players, two publishing, none silent.
        row("all well", "ana on held 30,bob on held 100,cy on free -")
            << QStringList() << 0 << QStringLiteral("OK - 3 players, 2 publishing | players=3 publishing=2 silent=0;;0 attention=0;0");
        // 90000 seconds are 25 hours, and still no alarm: silence matters just while a session is
        // held.
        row("a free session is no concern", "ana on free 90000")
            << QStringList() << 0 << QStringLiteral("OK - 1 player, 0 publishing | players=1 publishing=0 silent=0;;0 attention=0;0");
        // Three rounds of 68 seconds are 204. The default patience thus lies somewhere between
        // bob's 100 seconds in the row above, which pass, and this. The message gives whole
        // minutes: 204 / 60 is 3.4, shown as "3 min".
        row("silent for three rounds", "ana on held 30,bob on held 204")
            << QStringList() << 2
            << QStringLiteral("CRITICAL - 2 players, 1 publishing; silent: bob (nothing published for 3 min) | players=2 publishing=1 "
                              "silent=1;;0 attention=0;0");
        // A held session without a single record is silent too. It has no age to show, so the
        // wording differs.
        row("never published", "ana on held -") << QStringList() << 2
                                                << QStringLiteral("CRITICAL - 1 player, 0 publishing; silent: ana (nothing ever published) "
                                                                  "| players=1 publishing=0 silent=1;;0 attention=0;0");
        // The same 204 seconds as above, now measured against 5 minutes, which are 300 seconds.
        row("more patience", "bob on held 204")
            << QStringList{QStringLiteral("--silent-after"), QStringLiteral("5min")} << 0
            << QStringLiteral("OK - 1 player, 1 publishing | players=1 publishing=1 silent=0;;0 attention=0;0");
        // zed's 4000 seconds do not make her silent, since she is switched off. The session that
        // is still held makes her a case to look at, which is a warning and not an alarm.
        row("switched off with the session held", "ana on held 30,zed off held 4000")
            << QStringList() << 1
            << QStringLiteral("WARNING - 2 players, 1 publishing; to look at: zed (switched off while her session is held) | players=2 "
                              "publishing=1 silent=0;;0 attention=1;0");
        row("a document a game cannot use", "ana broken free -")
            << QStringList() << 1
            << QStringLiteral("WARNING - 1 player, 0 publishing; to look at: ana (document a game cannot use: soundStart) | players=1 "
                              "publishing=0 silent=0;;0 attention=1;0");
        // The worse state decides the status: one silent player gives CRITICAL although the other
        // case alone would be a warning. Both lists are still printed, silent first. 7300 seconds
        // are a little over two hours, shown as "2 h".
        row("silent and to look at", "ana broken free -,bob on held 7300")
            << QStringList() << 2
            << QStringLiteral("CRITICAL - 2 players, 0 publishing; silent: bob (nothing published for 2 h); to look at: ana (document a "
                              "game cannot use: soundStart) | players=2 publishing=0 silent=1;;0 attention=1;0");
    }
    // Builds the fleet from the row's short notation, partly with the tool and partly by writing
    // to the store, then compares the whole of standard output with the expected line.
    void healthOfFleets()
    {
        QFETCH(QStringList, players);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, line);
        store::DocumentStore s(store::LocalBackend::open(m_file));
        // Taken once, before the players are made, so the ages share one reference. By the time
        // the tool looks they are slightly greater, which whole minutes absorb: 204 seconds read
        // as "3 min" until they reach 240.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (const QString &entry : players) {
            const QStringList parts = entry.split(u' ');
            const QString &name = parts[0];
            // The tool knows no "broken": such a player is created switched on like the others,
            // and her document is spoilt just afterwards.
            QCOMPARE(
                runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), name, QStringLiteral("--games"), QStringLiteral("all"),
                                QStringLiteral("--status"), parts[1] == u"off" ? QStringLiteral("off") : QStringLiteral("on")}),
                         QStringLiteral("pw-1234"))
                    .status,
                0);
            if (parts[1] == u"broken")
                test::await(s.update(player::document(name), {{player::field::soundStart, QStringLiteral("ten")}}));
            if (parts[2] == u"held")
                test::await(s.update(player::document(name), {{player::field::loginSession, QStringLiteral("tok")}}));
            // "-" means that no record is written at all, which is what "never published" looks
            // like in the store.
            if (parts[3] != u"-") {
                store::WriteBatch record;
                record.create(player::document(name).collection(player::record::collection).doc(QStringLiteral("r1")),
                              {{player::record::createdDate, now.addSecs(-parts[3].toLongLong())}, {player::record::result, 5}});
                test::await(s.commit(std::move(record)));
            }
        }
        const Result result = runAdmin(local(QStringList{QStringLiteral("health")} + options));
        // Exactly one line and nothing else; a monitoring system reads the first line as the
        // message, so extra output would be in its way.
        QCOMPARE(result.out, line + u'\n');
        QCOMPARE(result.status, status);
        QCOMPARE(result.err, QString());
    }

    // Whatever keeps the health from being known is UNKNOWN (3) on standard output, never a usage error,
    // which a monitoring system would read as CRITICAL.
    void healthUnknown_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line");
        QTest::newRow("a wrong duration") << QStringList{QStringLiteral("--silent-after"), QStringLiteral("soon")}
                                          << QStringLiteral(
                                                 "UNKNOWN - --silent-after must be a duration such as 136s, 5min or 1h, not 'soon'");
        QTest::newRow("an unknown option") << QStringList{QStringLiteral("--silent")}
                                           << QStringLiteral("UNKNOWN - Unknown option 'silent'.");
        QTest::newRow("an option of another command")
            << QStringList{QStringLiteral("--yes")} << QStringLiteral("UNKNOWN - --yes does not apply to 'health'");
        // No file can be created under /proc, so opening fails. The row's --store-path comes after
        // the one local() puts in front, and the later one has to win. The rest of the message
        // depends on the system, so just its beginning is compared.
        QTest::newRow("a store that cannot be opened")
            << QStringList{QStringLiteral("--store-path"), QStringLiteral("/proc/no/store")} << QStringLiteral("UNKNOWN - ");
    }
    // Every row ends in status 3 with one line on standard output and silence on standard error.
    // Elsewhere in the tool a wrong option is status 2, which is why health needs a treatment of
    // its own.
    void healthUnknown()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        const Result result = runAdmin(local(QStringList{QStringLiteral("health")} + arguments));
        QCOMPARE(result.status, 3);
        QVERIFY2(result.out.startsWith(line), qPrintable(result.out));
        QCOMPARE(result.out.count(u'\n'), 1);
        QCOMPARE(result.err, QString());
    }

    // A password is long enough, and typed twice the same at a terminal, or nothing is stored.
    void aNewPasswordIsCheckedBeforeItIsStored_data()
    {
        QTest::addColumn<QStringList>("typed"); // one answer per question
        QTest::addColumn<bool>("terminal");
        QTest::addColumn<QString>("refusal"); // empty: stored
        QTest::newRow("piped") << QStringList{QStringLiteral("pw-1234")} << false << QString();
        QTest::newRow("typed twice") << QStringList{QStringLiteral("pw-1234"), QStringLiteral("pw-1234")} << true << QString();
        QTest::newRow("typed twice, differently") << QStringList{QStringLiteral("pw-1234"), QStringLiteral("pw-1243")} << true
                                                  << QStringLiteral("the two passwords differ; nothing was changed");
        QTest::newRow("too short") << QStringList{QStringLiteral("pw-12")} << false
                                   << QStringLiteral("the password must have at least 6 characters");
    }
    // Fills admin::Io by hand, because runAdmin() gives the same password to every question and
    // does not say whether a terminal is attached. Each question takes the next prepared answer.
    void aNewPasswordIsCheckedBeforeItIsStored()
    {
        QFETCH(QStringList, typed);
        QFETCH(bool, terminal);
        QFETCH(QString, refusal);
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // The list is captured by reference, so what the tool consumed can be seen afterwards.
        // Once it is used up, the answer is none, as at the end of the input.
        admin::Io io{outStream, errStream,
                     [&typed](const QString &) { return typed.isEmpty() ? std::nullopt : std::optional(typed.takeFirst()); }, terminal};
        const int status = admin::run(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"),
                                             QStringLiteral("--games"), QStringLiteral("all")}),
                                      QProcessEnvironment(), io);
        // The stream buffers what is written to it; until it is flushed, err may still lack the
        // message.
        errStream.flush();
        QCOMPARE(status, refusal.isEmpty() ? 0 : 2);
        // Rows without a refusal pass here by themselves, since every text contains the empty one;
        // the status and the stored document decide for them.
        QVERIFY2(err.contains(refusal), qPrintable(err));
        // Nothing may be left over: one question for a piped password, two at a terminal. A tool
        // that skipped the repetition would leave the second answer in the list.
        QVERIFY(typed.isEmpty());
        store::DocumentStore s(store::LocalBackend::open(m_file));
        QCOMPARE(test::await(s.exists(player::document(QStringLiteral("demo")))), refusal.isEmpty());
    }

    // A script can act on the status alone: 1 for a document with problems, 3 for a player who
    // does not exist. The JSON form adds the details.
    void checkReportsThroughTheExitStatus()
    {
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        store::DocumentStore s(store::LocalBackend::open(m_file));
        test::await(s.update(playerCollection().doc(QStringLiteral("demo")), {{QStringLiteral("soundStart"), 10.0}}));
        const Result r =
            runAdmin(local({QStringLiteral("player"), QStringLiteral("check"), QStringLiteral("demo"), QStringLiteral("--json")}));
        QCOMPARE(r.status, 1);
        const QJsonArray problems = r.json().value(QStringLiteral("problems")).toArray();
        QCOMPARE(problems.size(), 1);
        // The repair keeps the value and mends its kind: the real 10.0 becomes the option
        // "--sound-start 10", which stores an integer.
        QCOMPARE(problems[0].toObject().value(QStringLiteral("fix")).toString(),
                 QStringLiteral("lakvora-admin player set demo --sound-start 10"));
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("check"), QStringLiteral("nobody")})).status, 3);
    }

    // Fills the day counts and the result records out of order and expects both back newest first,
    // with --days limiting the days but not the results.
    void statsListNewestFirst()
    {
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        {
            store::DocumentStore s(store::LocalBackend::open(m_file));
            const store::DocumentRef player = playerCollection().doc(QStringLiteral("demo"));
            const QDateTime start(QDate(2026, 12, 15), QTime(9, 0));
            // Day 1, then 0, then 2 after 15 December, that is the 16th, the 15th and the 17th.
            // The order of writing is neither rising nor falling, so a list in that order cannot
            // pass for a sorted one.
            for (int day : {1, 0, 2})
                test::await(
                    s.set(player.collection(QStringLiteral("timePlayed")).doc(start.addDays(day).toString(QStringLiteral("yyyy-MM-dd"))),
                          {{QStringLiteral("timeCount"), day + 1},
                           {QStringLiteral("createdOn"), start.addDays(day)},
                           {QStringLiteral("updatedOn"), start.addDays(day)}}));
            // The number sets the time as well: 5, 7 and 6 steps of 68 seconds are 340, 476 and
            // 408 seconds after nine o'clock. Newest first is therefore 7, 6, 5.
            for (int n : {5, 7, 6})
                test::await(s.add(player.collection(QStringLiteral("wheelNumber")),
                                  {{QStringLiteral("createdDate"), start.addSecs(qint64(68) * n)},
                                   {QStringLiteral("winNumber"), n},
                                   {QStringLiteral("lasttendata"), store::integerArray({1, n})}}));
        }
        const Result r = runAdmin(local(
            {QStringLiteral("stats"), QStringLiteral("demo"), QStringLiteral("--days"), QStringLiteral("2"), QStringLiteral("--json")}));
        QCOMPARE(r.status, 0);
        const QJsonArray days = r.json().value(QStringLiteral("days")).toArray();
        // Of the three days stored, --days 2 leaves the 17th and the 16th. All three results are
        // still listed below.
        QCOMPARE(days.size(), 2);
        QCOMPARE(days[0].toObject().value(QStringLiteral("date")).toString(), QStringLiteral("2026-12-17"));
        QCOMPARE(days[1].toObject().value(QStringLiteral("date")).toString(), QStringLiteral("2026-12-16"));
        const QJsonArray results = r.json().value(QStringLiteral("results")).toArray();
        QCOMPARE(results.size(), 3);
        QList<int> numbers;
        // A result's number is wrapped in an object with its value inside, as the fields of
        // "player show" are, hence the two steps.
        for (const QJsonValue v : results)
            numbers.append(v.toObject().value(QStringLiteral("winNumber")).toObject().value(QStringLiteral("value")).toInt());
        QCOMPARE(numbers, (QList<int>{7, 6, 5}));

        const Result text = runAdmin(local({QStringLiteral("stats"), QStringLiteral("demo")}));
        QVERIFY(text.out.indexOf(QStringLiteral("2026-12-17")) < text.out.indexOf(QStringLiteral("2026-12-15")));
        QCOMPARE(runAdmin(local({QStringLiteral("stats"), QStringLiteral("nobody")})).status, 3);
    }

    // Records do not name their game; stats finds it from the chain of histories back from the player's
    // fields, and from the history's shape where the chain is broken (results reset).
    void statsNameTheGameOfEachResult()
    {
        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"),
                                 QStringLiteral("all")}),
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        store::DocumentStore s(store::LocalBackend::open(m_file));
        const store::DocumentRef player = playerCollection().doc(QStringLiteral("demo"));
        const QDateTime start(QDate(2026, 12, 17), QTime(9, 0));
        int published = 0;
        // What a publication writes: the shifted history in the document and in a new record.
        const auto publish = [&](const engine::GameRules &rules, int n, std::optional<QList<int>> history = std::nullopt) {
            if (!history) {
                history = player::integerList(test::await(s.get(player)), rules.historyField);
                history = history->mid(1) << n;
            }
            store::Fields change;
            player::setResults(change, rules, *history);
            test::await(s.update(player, change));
            // Each record is dated one step after the last, so the order of the calls is also the
            // order in time.
            test::await(s.add(player.collection(player::record::collection),
                              {{player::record::createdDate, start.addSecs(qint64(68) * ++published)},
                               {player::record::result, n},
                               {player::record::history, player::integerListValue(*history)}}));
        };
        // Before a reset: one history per kind of shape, then the fields are drawn anew.
        publish(engine::soratRules, 11, QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11});
        publish(engine::greenRules, 0, QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
        publish(engine::soratRules, 4, QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 4});
        // Replaces the histories in the document, so the records written so far no longer lead up
        // to what the player's fields hold.
        QCOMPARE(
            runAdmin(local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo"), QStringLiteral("--reset-results")}))
                .status,
            0);
        // The games take turns, so neighbouring records seldom belong together and the chain of
        // each history field must be followed separately. Pointers are used to refer to the rules
        // objects from within the list.
        for (const auto &[rules, n] : std::vector<std::pair<const engine::GameRules *, int>>{{&engine::greenRules, 3},
                                                                                             {&engine::soratRules, 7},
                                                                                             {&engine::rouletteRules, 21},
                                                                                             {&engine::goldenRules, 5},
                                                                                             {&engine::soratRules, 2},
                                                                                             {&engine::greenRules, 8},
                                                                                             {&engine::rouletteRules, 0}})
            publish(*rules, n);

        const Result r = runAdmin(local({QStringLiteral("stats"), QStringLiteral("demo"), QStringLiteral("--json")}));
        QCOMPARE(r.status, 0);
        QStringList games;
        for (const QJsonValue v : r.json().value(QStringLiteral("results")).toArray())
            games.append(v.toObject().value(QStringLiteral("game")).toString());
        // Both games publish to the same history field, so the chain cannot tell them apart and
        // the answer names the two together. In the list below this covers the results 3, 5 and 8,
        // whichever of the two published them.
        const QString greenOrGolden = QStringLiteral("Green Mavelo / Golden Tovrin");
        QCOMPARE(games, (QStringList{QStringLiteral("Roulette"), greenOrGolden, QStringLiteral("Sorat"), greenOrGolden,
                                     QStringLiteral("Roulette"), QStringLiteral("Sorat"), greenOrGolden,
                                     // before the reset: by shape only, and one that no shape tells
                                     QStringLiteral("?"), greenOrGolden, QStringLiteral("Sorat")}));
        const Result text = runAdmin(local({QStringLiteral("stats"), QStringLiteral("demo")}));
        const QStringList lines = text.out.split(u'\n');
        // The heading is looked for by its words with any spacing between them. It must not be the
        // first line, because other output stands before the results; the line after it holds the
        // newest result, a roulette one.
        const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral("^ *published +game +result +history$")));
        QVERIFY2(header > 0, qPrintable(text.out));
        QVERIFY2(lines[header + 1].contains(QStringLiteral(" Roulette ")), qPrintable(text.out));
    }

    // Deleting a player takes her day counts and every result record with her (more than one commit's
    // worth), only after her name is typed at a terminal or --yes; nobody else's documents are touched.
    void deleteTakesEverythingOfThePlayer_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("typed"); // at the terminal; null: no terminal
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        QTest::newRow("--yes") << QStringList{QStringLiteral("--yes")} << QString() << 0
                               << QStringLiteral("Deleted player demo with 2 day document(s) and 450 result record(s).");
        // The blank and the line break around the name must not count, since they come with
        // typing.
        QTest::newRow("name typed") << QStringList() << QStringLiteral(" demo\n") << 0 << QStringLiteral("Deleted player demo");
        QTest::newRow("another name typed") << QStringList() << QStringLiteral("dem") << 1
                                            << QStringLiteral("not deleted: the name typed was not 'demo'");
        // QString() is null and stands for the absence of a terminal; an empty text would be an
        // answer. Without a terminal and without --yes the command is a usage error, status 2, not
        // a declined question.
        QTest::newRow("no terminal") << QStringList() << QString() << 2 << QStringLiteral("give --yes to delete without asking");
    }
    // Gives two players the same days and records, deletes one and counts what is left of both.
    // Either everything of "demo" is gone or, after a refusal, everything is still there; "other"
    // must be complete in every row.
    void deleteTakesEverythingOfThePlayer()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, said);
        for (const QString &name : {QStringLiteral("demo"), QStringLiteral("other")})
            QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("create"), name, QStringLiteral("--games"),
                                     QStringLiteral("all")}),
                              QStringLiteral("pw-1234"))
                         .status,
                     0);
        {
            store::DocumentStore s(store::LocalBackend::open(m_file));
            for (const QString &name : {QStringLiteral("demo"), QStringLiteral("other")}) {
                const store::DocumentRef player = player::document(name);
                for (const QString &day : {QStringLiteral("2026-12-16"), QStringLiteral("2026-12-17")})
                    test::await(s.set(player::dayDocument(name, day), {{player::day::count, 3}}));
                store::WriteBatch batch;
                for (int i = 0; i < 450; ++i)
                    batch.create(player.collection(player::record::collection).doc(store::DocumentStore::newDocumentId()),
                                 {{player::record::result, i % 10}});
                test::await(s.commit(std::move(batch)));
            }
        }
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        // The password function has nothing to give, as deleting needs no password. The last
        // member is the one that matters here: it plays the operator at the terminal.
        admin::Io io{outStream, errStream, [](const QString &) { return std::nullopt; }, false,
                     [&typed](const QString &prompt) -> std::optional<QString> {
                         if (typed.isNull())
                             return std::nullopt;
                         // Answers the expected question and no other, so a name is not handed to
                         // a prompt that asks for something else.
                         if (!prompt.contains(QStringLiteral("Type the name to confirm")))
                             return std::nullopt;
                         return typed;
                     }};
        const int got = admin::run(local(QStringList{QStringLiteral("player"), QStringLiteral("delete"), QStringLiteral("demo")} + options),
                                   QProcessEnvironment(), io);
        outStream.flush();
        errStream.flush();
        QCOMPARE(got, status);
        // Success is reported on standard output, a refusal on standard error.
        QVERIFY2((status == 0 ? out : err).contains(said), qPrintable(out + err));

        store::DocumentStore s(store::LocalBackend::open(m_file));
        // The limit of 10000 is far above the 450 records stored, so the size of the list is the
        // true count.
        const auto count = [&s](const QString &name, const QString &collection) {
            return test::await(s.list(player::document(name).collection(collection), QString(), 10000)).size();
        };
        const bool gone = status == 0;
        QCOMPARE(test::await(s.exists(player::document(QStringLiteral("demo")))), !gone);
        QCOMPARE(count(QStringLiteral("demo"), player::record::collection), gone ? size_t(0) : size_t(450));
        QCOMPARE(count(QStringLiteral("demo"), player::day::collection), gone ? size_t(0) : size_t(2));
        QVERIFY(test::await(s.exists(player::document(QStringLiteral("other")))));
        QCOMPARE(count(QStringLiteral("other"), player::record::collection), size_t(450));
        QCOMPARE(count(QStringLiteral("other"), player::day::collection), size_t(2));
    }

    // The tool opens the store the kiosk's configuration names, and says so after every change, so that a
    // tool run as another user cannot fill a store no kiosk reads without being seen.
    void theKiosksConfigurationNamesTheStore()
    {
        const QString machine = m_dir.filePath(QStringLiteral("lakvora-%1.conf").arg(m_run));
        QFile file(machine);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three lines: a comment, the path and a setting that concerns the kiosk and not the tool.
        // The tool must accept the last one too, as both read the same file. The line appended
        // further down becomes the fourth.
        file.write(QStringLiteral("# the kiosk's store\nstore-path = %1\nvolume = 40\n").arg(m_file).toUtf8());
        file.close();
        // The second file does not exist. That must not be an error.
        const QStringList files{machine, m_dir.filePath(QStringLiteral("no-user.conf"))};
        const Result made = runAdmin(
            {QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("demo"), QStringLiteral("--games"), QStringLiteral("all")},
            QStringLiteral("c0rrect horse"), files);
        QCOMPARE(made.status, 0);
        QVERIFY2(made.out.endsWith(QStringLiteral("In the store: local %1\n").arg(m_file)), qPrintable(made.out));
        // stored() opens m_file directly, so this confirms that the document went to the file the
        // configuration names.
        QVERIFY(!stored().empty());
        const Result set = runAdmin({QStringLiteral("--json"), QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("demo"),
                                     QStringLiteral("--status"), QStringLiteral("off")},
                                    std::nullopt, files);
        QCOMPARE(set.status, 0);
        // In the JSON form the place is part of the object, under "in", so the output remains one
        // valid document.
        QCOMPARE(set.json().value(QStringLiteral("in")).toObject().value(QStringLiteral("place")).toString(), m_file);
        // The command line still wins over the file.
        const Result where =
            runAdmin({QStringLiteral("--store-path"), QStringLiteral("/elsewhere.sqlite3"), QStringLiteral("store")}, std::nullopt, files);
        QCOMPARE(where.out, QStringLiteral("local /elsewhere.sqlite3\n"));

        QVERIFY(file.open(QIODevice::Append));
        file.write("stor = local\n");
        file.close();
        const Result broken = runAdmin({QStringLiteral("store")}, std::nullopt, files);
        QCOMPARE(broken.status, admin::Usage);
        // The message gives file and line, as in "lakvora-1.conf:4:". A misspelt setting stops the
        // tool, because passing over it could mean working on another store than the one intended.
        QVERIFY2(broken.err.contains(QStringLiteral("%1:4: unknown setting 'stor'").arg(machine)), qPrintable(broken.err));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{QStringLiteral("player"), QStringLiteral("rename"), QStringLiteral("demo")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("demo"),
                                                       QStringLiteral("--colour")};
        QTest::newRow("two names") << QStringList{QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("a"),
                                                  QStringLiteral("b")};
        QTest::newRow("bad store") << QStringList{QStringLiteral("--store"), QStringLiteral("cloud"), QStringLiteral("player"),
                                                  QStringLiteral("show"), QStringLiteral("a")};
    }
    // Runs without local(): each row is a complete command line, and the last one names a store
    // kind of its own. Text on either stream will do, since an empty command line may be answered
    // with the usage.
    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        const Result r = runAdmin(arguments);
        QCOMPARE(r.status, 2);
        QVERIFY(!r.err.isEmpty() || !r.out.isEmpty());
    }

    // A slip of the keyboard is answered with the command meant; a word that names nothing, with the list.
    void aTypoNamesTheNearestCommand_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("answer");
        QTest::newRow("letter left out") << QStringLiteral("player chek demo") << QStringLiteral("did you mean 'player check'?");
        QTest::newRow("letters swapped") << QStringLiteral("player shwo demo") << QStringLiteral("did you mean 'player show'?");
        // A difference in case counts as a slip as well: the command is recognised but not run,
        // only suggested.
        QTest::newRow("capital") << QStringLiteral("Player create demo") << QStringLiteral("did you mean 'player create'?");
        QTest::newRow("one word") << QStringLiteral("stat demo") << QStringLiteral("did you mean 'stats'?");
        QTest::newRow("a letter too many") << QStringLiteral("stores") << QStringLiteral("did you mean 'store'?");
        QTest::newRow("list") << QStringLiteral("player lst") << QStringLiteral("did you mean 'player list'?");
        QTest::newRow("delete, misspelt") << QStringLiteral("player delet demo") << QStringLiteral("did you mean 'player delete'?");
        // "merge" is near to none of the commands, so no guess is offered. The list is compared in
        // full and in order, so a new command has to be added here.
        QTest::newRow("no such command") << QStringLiteral("player merge demo")
                                         << QStringLiteral("the commands are player create, player set, player delete, player show, player "
                                                           "check, player list, stats, watch, health, store");
    }
    void aTypoNamesTheNearestCommand()
    {
        QFETCH(QString, typed);
        QFETCH(QString, answer);
        const Result r = runAdmin(local(typed.split(u' ')));
        QCOMPARE(r.status, 2);
        // The message quotes all the words typed, "demo" included, and not just the part that was
        // taken for the command.
        QVERIFY2(r.err.startsWith(QStringLiteral("lakvora-admin: unknown command '%1'; %2\n").arg(typed, answer)), qPrintable(r.err));
    }

    // Asks for help alone and for three commands without the names or options they otherwise
    // require: help must come before any complaint about what is missing.
    void helpForEveryCommand()
    {
        for (const QStringList &words :
             {QStringList{}, QStringList{QStringLiteral("player"), QStringLiteral("create")},
              QStringList{QStringLiteral("player"), QStringLiteral("set")}, QStringList{QStringLiteral("stats")}}) {
            const Result r = runAdmin(words + QStringList{QStringLiteral("--help")});
            QCOMPARE(r.status, 0);
            QVERIFY(r.out.startsWith(QStringLiteral("Usage: lakvora-admin")));
        }
    }

    // Repeats the essentials against the Firestore protocol: one player is created, then read by a
    // separate client to see the kinds as they are stored, then checked and listed by the tool.
    // The end covers a store that gives no answer.
    void onTheEmulator()
    {
        test::Emulator emulator;
        // start() returns the reason for a failure, so an empty text means that the emulator is
        // running.
        const QString started = emulator.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // A project of its own keeps this run apart from documents that other runs may have left
        // in the emulator.
        const QString project = test::Emulator::freshProjectId();
        const QStringList cloud{QStringLiteral("--project"), project, QStringLiteral("--emulator-host"), emulator.host()};
        QCOMPARE(runAdmin(cloud
                              + QStringList{QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("mira"),
                                            QStringLiteral("--games"), QStringLiteral("Green Mavelo")},
                          QStringLiteral("pw-1234"))
                     .status,
                 0);
        QString error;
        // Read by the peer program and not by the tool, whose own reader could hide a mistake its
        // writer makes too.
        const QJsonObject doc =
            QJsonDocument::fromJson(
                test::runPeer(emulator.host(), {QStringLiteral("read"), project, QStringLiteral("allPlayer/mira")}, {}, &error))
                .object();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // In Firestore's notation a value is an object whose one key names its type. Comparing the
        // keys thus checks the type: a soundStart stored as a real would show "doubleValue" here.
        QCOMPARE(doc.value(QStringLiteral("status")).toObject().keys(), QStringList{QStringLiteral("booleanValue")});
        QCOMPARE(doc.value(QStringLiteral("soundStart")).toObject().keys(), QStringList{QStringLiteral("integerValue")});
        QCOMPARE(doc.value(QStringLiteral("last_ten_data"))
                     .toObject()
                     .value(QStringLiteral("arrayValue"))
                     .toObject()
                     .value(QStringLiteral("values"))
                     .toArray()
                     .size(),
                 10);
        QCOMPARE(runAdmin(cloud + QStringList{QStringLiteral("player"), QStringLiteral("check"), QStringLiteral("mira")}).status, 0);
        const Result listed = runAdmin(cloud + QStringList{QStringLiteral("player"), QStringLiteral("list")});
        QCOMPARE(listed.status, 0);
        QCOMPARE(listed.out.split(u'\n', Qt::SkipEmptyParts).value(1).simplified(), QStringLiteral("mira on Green Mavelo free - -"));

        // A store that does not answer: a clear error, not a hang.
        const Result down = runAdmin({QStringLiteral("--project"), project, QStringLiteral("--emulator-host"),
                                      QStringLiteral("127.0.0.1:9"), QStringLiteral("--store-deadline"), QStringLiteral("1"),
                                      QStringLiteral("player"), QStringLiteral("show"), QStringLiteral("mira")});
        // With the deadline set to 1, the command must give up by itself and report status 1, a
        // failure of the store and not of the usage.
        QCOMPARE(down.status, 1);
        QVERIFY2(down.err.startsWith(QStringLiteral("lakvora-admin: ")), qPrintable(down.err));
    }

private:
    // Holds every store and configuration file of the run; it is removed together with the test
    // object.
    QTemporaryDir m_dir;
    // The store file of the current test, set by init(). local() and stored() both use it, which
    // is what keeps the tool and the checks on the same file.
    QString m_file;
    int m_run = 0;
};

// Provides a QCoreApplication and no GUI: the event loop that waiting for store tasks needs,
// without a display.
QTEST_GUILESS_MAIN(AdminTest)
#include "tst_admin.moc"
