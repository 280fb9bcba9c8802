// Sign-in, session restore, game selection and the exit confirmation, against the embedded store with
// in-memory preferences; moves between screens and console lines observed in order.
#include "session_rig.h"

#include "auth/exit_dialog.h"
#include "auth/game_select.h"
#include "auth/login_page.h"
#include "auth/password.h"
#include "auth/splash.h"
#include "golden_game/golden_provider.h"
#include "green_game/provider/game_provider.h"
#include "roullet/rollet_provider.h"
#include "sorat_game/sorat_provider.h"

#include <QRegularExpression>
#include <sqlite3.h>
#include <QSignalSpy>
#include <QTest>

using namespace lakvora;
using namespace lakvora::test;
using namespace std::chrono_literals;

namespace {

// The third group must begin with 4, the version, and the fourth with 8, 9, a or b, the variant.
// Letters are lower case; with its four hyphens a match is 36 characters long.
const QRegularExpression uuid4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));

// The rig must exist: the login reaches the store and preferences through its root.
void signIn(SessionRig &, const QString &name, const QString &password)
{
    // A new page for each attempt: what passes from one sign-in to the next is what the
    // preferences and the document hold, as after a restart. Awaiting the task returns when the
    // attempt is over, with its writes and its move done.
    LoginPageState login;
    await(login.signIn(name, password));
}

// Another kiosk on the same store file, with a connection of its own. Its writes land at the moment this
// device commits to the player document, after this device read it.
class OtherDevice {
public:
    // The second backend opens the same file but has none of the rig's hooks. Its commits
    // therefore neither trip the fault hook below nor fall to a failWrite that a test has set for
    // this device.
    explicit OtherDevice(SessionRig &rig)
        : m_rig(rig), m_backend(store::LocalBackend::open(rig.fakes.dir.filePath(QStringLiteral("store.sqlite3"))))
    {
    }
    void signsInAtOurWrite(const QString &token) { writesAtOurWrite({{QStringLiteral("loginSession"), token}}); }
    void writesAtOurWrite(const store::Fields &fields)
    {
        // The hook runs when this device is about to commit, the moment between its read and its
        // write. It starts the other device's commit and returns no fault: a conflict then comes
        // from the store's own comparison. It fires once, because m_pending stays set, so the
        // attempt that follows the second read meets no new change. The hook keeps a pointer to
        // this object, which must live as long as the rig commits.
        m_rig.fakes.backend->fault = [this, fields](StoreCall call, const store::DocumentRef &doc) -> std::optional<StoreFault> {
            if (call == StoreCall::Commit && doc == SessionRig::player() && !m_pending)
                m_pending = m_backend->commit({store::Write{SessionRig::player(), fields}});
            return std::nullopt;
        };
    }
    // Removes the row with SQL on a connection of its own, past the store's interface, as if the
    // document had been deleted elsewhere. The connection is closed before the test goes on.
    void deletesPlayer()
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(qPrintable(m_rig.fakes.dir.filePath(QStringLiteral("store.sqlite3"))), &db), SQLITE_OK);
        QCOMPARE(sqlite3_exec(db, "DELETE FROM documents WHERE collection = 'allPlayer' AND id = 'ana'", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
    }
    // Lets the other device's write complete.
    void finish()
    {
        // Does nothing when no write was started, so a test may call it for rows that arrange
        // none.
        if (m_pending)
            await(std::move(*m_pending));
        // An optional whose content was moved away still counts as filled. Without the reset the
        // hook would take the write as still pending and not start another.
        m_pending.reset();
    }

private:
    SessionRig &m_rig;
    std::unique_ptr<store::LocalBackend> m_backend;
    // Keeps the running commit alive until finish() awaits it, and marks that the hook has fired.
    std::optional<QCoro::Task<std::vector<store::Revision>>> m_pending;
};

} // namespace

// Every test builds its own SessionRig, so no document, preference or console line passes from one
// to the next. The usual course is to put the document and the preferences into a state, run one
// login, splash, selection or dialog object, then compare four things: the moves, the console
// lines, the stored document and what the device remembers. A test with a function of the same
// name ending in _data runs once for each row added there.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    // --- login --------------------------------------------------------------------------------------

    void refusalsLeaveEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QVariantMap>("document"); // changes to "ana" before the attempt
        QTest::addColumn<QString>("reason");       // in the journal: the operator learns why, the player nothing
        QTest::newRow("no document") << QStringLiteral("bob") << QStringLiteral("secret") << QVariantMap{}
                                     << QStringLiteral("no such player");
        QTest::newRow("wrong password") << QStringLiteral("ana") << QStringLiteral("Secret") << QVariantMap{}
                                        << QStringLiteral("wrong password");
        QTest::newRow("user name in other case")
            << QStringLiteral("ana") << QStringLiteral("secret") << QVariantMap{{QStringLiteral("username"), QStringLiteral("Ana")}}
            << QStringLiteral("the document's \"username\" is not the name typed");
        QTest::newRow("status false") << QStringLiteral("ana") << QStringLiteral("secret") << QVariantMap{{QStringLiteral("status"), false}}
                                      << QStringLiteral("switched off (\"status\" is false)");
        // The text "true" is not taken for the boolean: a field of the wrong type refuses the
        // player rather than being converted.
        QTest::newRow("status as text") << QStringLiteral("ana") << QStringLiteral("secret")
                                        << QVariantMap{{QStringLiteral("status"), QStringLiteral("true")}}
                                        << QStringLiteral("the document's \"status\" is not a boolean");
        // This rig has no token in its preferences, so a document token that is not empty belongs
        // to some other device, whatever its form.
        QTest::newRow("another device's token") << QStringLiteral("ana") << QStringLiteral("secret")
                                                << QVariantMap{{QStringLiteral("loginSession"), QStringLiteral("2b1e...other")}}
                                                << QStringLiteral("signed in on another device");
        // Typed and stored password read the same as text, 1234, so the type alone decides this
        // refusal.
        QTest::newRow("password as a number") << QStringLiteral("ana") << QStringLiteral("1234")
                                              << QVariantMap{{QStringLiteral("password"), 1234}}
                                              << QStringLiteral("the document's \"password\" is not a text");
    }
    void refusalsLeaveEverythingAsItWas()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QVariantMap, document);
        QFETCH(QString, reason);
        SessionRig rig;
        store::Fields change;
        // The variant's own type picks the store's type. Turning everything into text would store
        // false as "false" and 1234 as "1234", and the rows about wrong types would no longer test
        // what they name.
        for (auto it = document.cbegin(); it != document.cend(); ++it) {
            if (it->typeId() == QMetaType::Bool)
                change.emplace(it.key(), it->toBool());
            else if (it->typeId() == QMetaType::Int)
                change.emplace(it.key(), it->toInt());
            else
                change.emplace(it.key(), it->toString());
        }
        if (!change.empty())
            rig.update(change);
        // Taken after the row's change, so the comparison at the end covers the attempt alone.
        const store::Fields before = rig.document();
        // This is a check as well as a filter: Qt Test fails the test if the announced message
        // does not arrive. It must be set before the attempt that logs it.
        QTest::ignoreMessage(QtInfoMsg, qPrintable(QStringLiteral("sign-in of \"%1\" refused: %2").arg(name, reason)));
        signIn(rig, name, password);
        // "object" is the line an attempt writes to the console first. Nothing after it means that
        // the player got neither a move nor a reason.
        QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("object")});
        QVERIFY(rig.moves.isEmpty());
        QVERIFY(rig.document() == before);
        QVERIFY(!rig.pref(prefs::usernameKey));
        QVERIFY(!rig.pref(prefs::loginSessionKey));
    }

    // Another player's session that this device still holds (she was sent back to the login screen, and
    // someone else signs in) is freed, never one that another device holds.
    void aSignInFreesTheSessionThisDeviceHeldForAnother_data()
    {
        QTest::addColumn<QString>("bobsDocument"); // the token in bob's document
        QTest::addColumn<QString>("after");
        QTest::newRow("held here") << QStringLiteral("tokB") << QString();
        QTest::newRow("held by another device") << QStringLiteral("tokX") << QStringLiteral("tokX");
    }
    void aSignInFreesTheSessionThisDeviceHeldForAnother()
    {
        QFETCH(QString, bobsDocument);
        QFETCH(QString, after);
        SessionRig rig;
        store::Fields bob = playerFields();
        // playerFields() describes ana; without a new user name the document "bob" would carry
        // hers.
        bob.insert_or_assign(QStringLiteral("username"), QStringLiteral("bob"));
        bob.insert_or_assign(QStringLiteral("loginSession"), bobsDocument);
        await(rig.fakes.store->set(SessionRig::player(QStringLiteral("bob")), bob));
        // The preferences name bob and the token tokB, which is all this device knows of his
        // session. With tokB in his document as well the session is this device's and is emptied;
        // with tokX it is another's and must survive ana's sign-in.
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("bob"));
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tokB"));
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        QCOMPARE(rig.pref(prefs::usernameKey), std::optional<QString>(QStringLiteral("ana")));
        QCOMPARE(rig.text(QStringLiteral("loginSession")), rig.pref(prefs::loginSessionKey));
        QCOMPARE(await(rig.fakes.store->get(SessionRig::player(QStringLiteral("bob")))).field(QStringLiteral("loginSession")),
                 std::optional<store::Value>(after));
    }

    void freshSignInWritesDeviceThenDocument()
    {
        SessionRig rig;
        // Blanks around both inputs are dropped before use: "  ana " finds the document "ana", and
        // " secret  " matches its password.
        signIn(rig, QStringLiteral("  ana "), QStringLiteral(" secret  "));
        QCOMPARE(rig.timeline.entries, (QStringList{QStringLiteral("object"), QStringLiteral("-> GameSelect")}));
        QCOMPARE(rig.lastArguments.value(QStringLiteral("userName")).toString(), QStringLiteral("ana"));
        const std::optional<QString> token = rig.text(QStringLiteral("loginSession"));
        QVERIFY(token && uuid4.match(*token).hasMatch());
        QCOMPARE(rig.text(QStringLiteral("platForm")), std::optional<QString>(QStringLiteral("desktop")));
        QCOMPARE(rig.pref(prefs::usernameKey), std::optional<QString>(QStringLiteral("ana")));
        // The same token has to be on both sides. A later start compares the two, and a difference
        // would count as a session of another device.
        QCOMPARE(rig.pref(prefs::loginSessionKey), token);
    }

    void aFailedDocumentUpdateKeepsWhatTheDeviceStored()
    {
        SessionRig rig;
        // Refuses the document write but not the preferences, which shows the order: the name and
        // the token are on the device before the document is touched.
        rig.fakes.backend->failWrite = [](const store::DocumentRef &) { return true; };
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.timeline.entries,
                 (QStringList{QStringLiteral("object"), QStringLiteral("writing allPlayer/ana: The service is currently unavailable.")}));
        QCOMPARE(rig.pref(prefs::usernameKey), std::optional<QString>(QStringLiteral("ana")));
        QVERIFY(rig.pref(prefs::loginSessionKey));
        // The document's token is still the empty text, so the session remains free and the player
        // can try again.
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
    }

    void aPreferencesFailureEndsTheAttempt()
    {
        SessionRig rig;
        rig.fakes.preferences.failWrites = true;
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        // The attempt's first line and one for the error; the wording of the second is left open.
        // Since the preferences are written first, their failure keeps the token from reaching the
        // document.
        QCOMPARE(rig.timeline.entries.size(), 2);
        QVERIFY(rig.moves.isEmpty());
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
    }

    void theSameDeviceIsLetInWithoutWriting()
    {
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok-1")}});
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok-1"));
        const store::Fields before = rig.document();
        // Makes a needless write visible: a sign-in that tried to store anything in the document
        // would fail and not reach the game selection.
        rig.fakes.backend->failWrite = [](const store::DocumentRef &) { return true; };
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        QVERIFY(rig.document() == before);
        // The device is recognised by its token alone. This path does not add the user name to the
        // preferences either.
        QCOMPARE(rig.pref(prefs::usernameKey), std::nullopt);
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(QStringLiteral("tok-1")));
    }

    // A document without "loginSession" has nobody signed in: the sign-in writes its token, and a second
    // device is refused from then on (it used to let any number of devices in, writing nothing).
    void anAbsentTokenIsNobodySignedIn()
    {
        SessionRig rig;
        store::Fields doc = rig.document();
        doc.erase(QStringLiteral("loginSession"));
        // The document is set as a whole because update() names fields to change and cannot leave
        // one out.
        await(rig.fakes.store->set(rig.player(), doc));
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        const std::optional<QString> token = rig.text(QStringLiteral("loginSession"));
        QVERIFY(token && token->size() == 36);
        QCOMPARE(rig.pref(prefs::loginSessionKey), token);

        // Without its token the same rig counts as a stranger to the session. The list of moves
        // keeps its one entry from the first sign-in, so an unchanged list shows that the second
        // was refused.
        rig.fakes.preferences.clear(); // another device
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        QCOMPARE(rig.text(QStringLiteral("loginSession")), token);
    }

    // Two kiosks tapping the login area together: both read the session as free. The one whose token lands
    // first is in; the other finds the document changed when it writes, reads again and is refused without a
    // word (both used to get in, each with its own token).
    void twoSignInsAtOnceLetOneIn()
    {
        SessionRig rig;
        OtherDevice other(rig);
        // The course of this test: this device reads an empty token, and "tok-other" is written as
        // it commits. Its own commit no longer fits the document it read; the second read finds
        // the foreign token, and the attempt ends with no move and no error line.
        other.signsInAtOurWrite(QStringLiteral("tok-other"));
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        other.finish();
        QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("object")});
        QVERIFY(rig.moves.isEmpty());
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QStringLiteral("tok-other")));
    }

    // Any other write between the read and the sign-in (a game's result, an operator's edit) only costs a
    // second read: the session is still free and the sign-in goes through.
    void anUnrelatedWriteMeanwhileStillSignsIn()
    {
        SessionRig rig;
        OtherDevice other(rig);
        // Changes a field that has nothing to do with the session. The commit fails as in the test
        // before, but the second read still finds an empty token and the next commit goes through.
        other.writesAtOurWrite({{QStringLiteral("soundStart"), 12}});
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        other.finish();
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        QCOMPARE(rig.text(QStringLiteral("loginSession")), rig.pref(prefs::loginSessionKey));
        // The other device's 12 is still there after the sign-in, so the sign-in wrote its own
        // fields and did not put back the older document it had read first.
        QCOMPARE(rig.document().at(QStringLiteral("soundStart")), store::Value(12));
    }

    void blankInputsAskNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::newRow("empty name") << QString() << QStringLiteral("secret");
        QTest::newRow("spaces only") << QStringLiteral("   ") << QStringLiteral("secret");
        QTest::newRow("blank password") << QStringLiteral("ana") << QStringLiteral(" \t ");
    }
    void blankInputsAskNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        SessionRig rig;
        signIn(rig, name, password);
        QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("object")});
        // The inputs are judged after trimming, so "   " and a tab between spaces are as empty as
        // no text, and the attempt ends without asking the store.
        QCOMPARE(rig.fetches, 0);
    }

    void hashedPasswordsAreVerified_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("right") << QStringLiteral("s3cret pass") << true;
        QTest::newRow("wrong") << QStringLiteral("s3cret Pass") << false;
        // The empty text stands for the hash, which exists only once the test has made it.
        QTest::newRow("the hash itself") << QString() << false;
    }
    void hashedPasswordsAreVerified()
    {
        QFETCH(QString, typed);
        QFETCH(bool, admitted);
        SessionRig rig;
        const QString hash = hashPassword(QStringLiteral("s3cret pass"));
        QVERIFY(hash.startsWith(QStringLiteral("$argon2id$")));
        rig.update({{QStringLiteral("password"), hash}});
        // A stored hash must not work as a password. If it were compared as plain text, typing it
        // would match and whoever can read the document could sign in with it.
        signIn(rig, QStringLiteral("ana"), typed.isEmpty() ? hash : typed);
        QCOMPARE(rig.moves.size(), admitted ? 1 : 0);
    }

    void hostileNamesNeverAddressAnotherDocument_data()
    {
        QTest::addColumn<QString>("name");
        // A slash in the name would change what the path means. "ana/timePlayed" makes three
        // segments, which is a collection; "x/ana/wheelNumber" makes four, which is a document
        // again but a different one below "allPlayer".
        QTest::newRow("a/b") << QStringLiteral("ana/timePlayed");
        QTest::newRow("a/b/c") << QStringLiteral("x/ana/wheelNumber");
        QTest::newRow(".") << QStringLiteral(".");
        QTest::newRow("..") << QStringLiteral("..");
        QTest::newRow("__x__") << QStringLiteral("__ana__");
        // One more than the 1,500 bytes that Firestore allows for a document's id.
        QTest::newRow("too long") << QString(1501, QLatin1Char('a'));
        // The escape takes exactly four hexadecimal digits, so the last "a" is a letter of the
        // name and not part of the character code.
        QTest::newRow("control character") << QStringLiteral("an\u0001a");
    }
    void hostileNamesNeverAddressAnotherDocument()
    {
        QFETCH(QString, name);
        SessionRig rig;
        signIn(rig, name, QStringLiteral("secret"));
        // The name is refused before any read, so an unusable path never reaches the store.
        QCOMPARE(rig.fetches, 0);
        QVERIFY(rig.moves.isEmpty());
        QCOMPARE(rig.timeline.entries.size(), 2);
        QVERIFY2(rig.timeline.entries[1].startsWith(QStringLiteral("Path is not a document: ")), qPrintable(rig.timeline.entries[1]));
    }

    // A typed name reaches the console log inside one bounded line: a pasted newline used to write a second
    // line of the typist's choosing, and a 32,767-character name one line of 32 kB.
    void aTypedNameCannotForgeALogLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The expected text holds a backslash and an "n" in place of the line break, so the forged
        // message stays visibly inside the line that reports the name.
        QTest::newRow("newline") << QStringLiteral("ana\nError updating wheel number: forged")
                                 << QStringLiteral("Path is not a document: allPlayer/ana\\nError updating wheel number: forged");
        QTest::newRow("carriage return") << QStringLiteral("ana\robject")
                                         << QStringLiteral("Path is not a document: allPlayer/ana\\robject");
        // The count covers the whole path: the ten characters of "allPlayer/" and 32,767 of the
        // name make 32,777. Shown are the first 200 of them, those ten and 190 letters, before the
        // note about the cut.
        QTest::newRow("32,767 characters")
            << QString(32767, QLatin1Char('a'))
            << QStringLiteral("Path is not a document: allPlayer/%1…[cut, 32777 characters in all]").arg(QString(190, QLatin1Char('a')));
    }
    void aTypedNameCannotForgeALogLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        SessionRig rig;
        signIn(rig, name, QStringLiteral("secret"));
        QCOMPARE(rig.timeline.entries, (QStringList{QStringLiteral("object"), shown}));
    }

    void aStoreErrorLogsOneLine()
    {
        SessionRig rig;
        rig.storeDown = true;
        // The failure is reported twice: the journal names the player and calls it a refusal,
        // while the console gets just the store's error.
        QTest::ignoreMessage(QtInfoMsg,
                             "sign-in of \"ana\" refused: store error: reading allPlayer/ana: The service is currently unavailable.");
        signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
        QCOMPARE(rig.timeline.entries,
                 (QStringList{QStringLiteral("object"), QStringLiteral("reading allPlayer/ana: The service is currently unavailable.")}));
    }

    void oneAttemptAtATime()
    {
        SessionRig rig;
        LoginPageState login;
        QSignalSpy busy(&login, &LoginPageState::busyChanged);
        // login() starts the attempt and returns at once with busy set, unlike signIn(), which a
        // test can await. The second call arrives in that state and is dropped, so one "object"
        // and one move are all that follow.
        login.login(QStringLiteral("ana"), QStringLiteral("secret"));
        QVERIFY(login.busy());
        login.login(QStringLiteral("ana"), QStringLiteral("secret"));
        QTRY_VERIFY(!login.busy());
        QCOMPARE(rig.timeline.entries, (QStringList{QStringLiteral("object"), QStringLiteral("-> GameSelect")}));
    }

    void theExitAreaEndsTheProgramWritingNothing()
    {
        SessionRig rig;
        LoginPageState login;
        login.login(QStringLiteral("ana"), QStringLiteral("secret"));
        login.exitApp(); // while the attempt waits on the store
        // The fake records the status and lets the process go on. That is what makes it possible
        // to watch what the interrupted attempt does afterwards.
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        // Gives the waiting attempt the chance to continue; without it the checks below would pass
        // merely because nothing had run yet.
        settle();
        // The attempt in flight writes nothing and moves nowhere after the exit.
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::nullopt);
        QCOMPARE(rig.pref(prefs::usernameKey), std::nullopt);
        QCOMPARE(rig.moves, QStringList());
    }

    // --- errors nobody expects -----------------------------------------------------------------------

    // An error of a type nobody expects, thrown while the session's work waits on the store, is logged with
    // what was being done, and the screen answers the next tap as it would have.
    void anUnexpectedErrorLeavesTheScreenAnswering_data()
    {
        // The text has two uses: it selects the branch in the test, and it is the beginning of the
        // critical message that the failure must log.
        QTest::addColumn<QString>("work");
        QTest::newRow("sign-in") << QStringLiteral("signing in");
        QTest::newRow("game list") << QStringLiteral("reading the game list");
        QTest::newRow("restore") << QStringLiteral("restoring the session");
        QTest::newRow("logout") << QStringLiteral("logging out");
    }
    void anUnexpectedErrorLeavesTheScreenAnswering()
    {
        QFETCH(QString, work);
        SessionRig rig;
        // Document and preferences agree on the token, so all four pieces of work would succeed
        // but for the fault: the sign-in and the restore recognise their device, and the logout
        // has a session to clear.
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        bool thrown = false;
        // Fails the first store call, whichever document it concerns, and lets later ones pass. A
        // repeat of the same action can therefore show that the screen recovered. The flag is
        // captured by reference and tells the test when the fault has happened.
        rig.fakes.backend->fault = [&thrown](StoreCall, const store::DocumentRef &) -> std::optional<StoreFault> {
            if (thrown)
                return std::nullopt;
            thrown = true;
            return StoreFault{.kind = StoreFault::Kind::Unexpected};
        };
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(work + QStringLiteral(" failed unexpectedly: a fault in a library")));

        if (work == QLatin1String("signing in")) {
            LoginPageState login;
            login.login(QStringLiteral("ana"), QStringLiteral("secret"));
            // Waits for both: the flag is set inside the store call, before the error has
            // travelled back to the page. If busy stayed set after the error, the second login
            // would be dropped.
            QTRY_VERIFY(thrown && !login.busy());
            QVERIFY(rig.moves.isEmpty());
            login.login(QStringLiteral("ana"), QStringLiteral("secret"));
            QTRY_COMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        } else if (work == QLatin1String("reading the game list")) {
            GameSelectState select;
            select.setUserName(QStringLiteral("ana"));
            select.start();
            QTRY_VERIFY(thrown);
            settle();
            // An error of the store or an unusable list leads to the login screen; an unexpected
            // one leaves the player where she is, and start() reads the list again.
            QVERIFY(rig.moves.isEmpty());
            select.start();
            QTRY_COMPARE(select.gameNames().size(), 4);
        } else if (work == QLatin1String("restoring the session")) {
            // The splash cannot decide, so it sends the player to sign in rather than stay.
            SplashState splash;
            splash.start();
            rig.fakes.scheduler.advance(5s);
            QTRY_COMPARE(rig.moves, QStringList{QStringLiteral("LoginPage")});
            QVERIFY(thrown);
        } else {
            ExitConfirmation dialog;
            dialog.setDialogOpen(true);
            dialog.setUserName(QStringLiteral("ana"));
            dialog.logout();
            QTRY_VERIFY(thrown);
            settle();
            QVERIFY(rig.moves.isEmpty());
            // The failed logout has not made the device forget its session. It still holds the
            // matching token, so the second logout can free the document.
            QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(QStringLiteral("tok")));
            dialog.logout();
            QTRY_COMPARE(rig.moves, QStringList{QStringLiteral("LoginPage")});
            QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
        }
    }

    // --- splash ---------------------------------------------------------------------------------------

    void splashProgressThenDecision()
    {
        SessionRig rig;
        SplashState splash;
        // The fake scheduler moves only when a test advances it, so five seconds pass at once. The
        // progress starts at 10 and gains 20 with each second: 30, 50, 70, 90, 110. The last step
        // goes past 100.
        splash.start();
        QList<double> shown{splash.progress()};
        for (int i = 0; i < 5; ++i) {
            // Checked before each step, so a decision made after any of the first four seconds
            // fails the test. The move is then awaited, because the fifth second only starts the
            // decision.
            QVERIFY(rig.moves.isEmpty());
            rig.fakes.scheduler.advance(1s);
            shown.append(splash.progress());
        }
        QCOMPARE(shown, (QList<double>{10, 30, 50, 70, 90, 110}));
        QTRY_COMPARE(rig.moves, QStringList{QStringLiteral("LoginPage")});
        QCOMPARE(rig.fakes.scheduler.activeTimers(), 0);
    }

    void splashDecisions_data()
    {
        QTest::addColumn<QString>("storedName");  // empty: none
        QTest::addColumn<QString>("storedToken"); // "-": none
        QTest::addColumn<QString>("documentToken");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<bool>("storeDown");
        QTest::addColumn<QString>("screen");
        // Whether the device forgets the player. Rows in which the check failed, through the store
        // or through an unusable document, leave the preferences alone, so a later start can still
        // restore the session.
        QTest::addColumn<bool>("cleared");
        // Console lines besides the one for the move itself; the test therefore compares the
        // timeline with this number plus one.
        QTest::addColumn<int>("logLines");
        QTest::addColumn<bool>("freed"); // the document's token cleared
        QTest::newRow("no stored user") << QString() << QStringLiteral("-") << QString() << QVariant(true) << false
                                        << QStringLiteral("LoginPage") << false << 0 << false;
        QTest::newRow("restored") << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t1") << QVariant(true) << false
                                  << QStringLiteral("GameSelect") << false << 0 << false;
        QTest::newRow("token differs") << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t2") << QVariant(true) << false
                                       << QStringLiteral("LoginPage") << true << 0 << false;
        // Forgotten by the device, the session would keep her out of every device once she is switched on.
        QTest::newRow("switched off") << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t1") << QVariant(false) << false
                                      << QStringLiteral("LoginPage") << true << 0 << true;
        QTest::newRow("switched off, another device's session")
            << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t2") << QVariant(false) << false
            << QStringLiteral("LoginPage") << true << 0 << false;
        // No token on the device and an empty one in the document count as agreement, so the
        // stored name is enough to restore the player.
        QTest::newRow("no stored token, free") << QStringLiteral("ana") << QStringLiteral("-") << QString() << QVariant(true) << false
                                               << QStringLiteral("GameSelect") << false << 0 << false;
        QTest::newRow("no connection") << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t1") << QVariant(true) << true
                                       << QStringLiteral("LoginPage") << false << 1 << false;
        QTest::newRow("no document") << QStringLiteral("bob") << QStringLiteral("t1") << QStringLiteral("t1") << QVariant(true) << false
                                     << QStringLiteral("LoginPage") << false << 1 << false;
        QTest::newRow("status malformed") << QStringLiteral("ana") << QStringLiteral("t1") << QStringLiteral("t1")
                                          << QVariant(QStringLiteral("true")) << false << QStringLiteral("LoginPage") << false << 1
                                          << false;
    }
    void splashDecisions()
    {
        QFETCH(QString, storedName);
        QFETCH(QString, storedToken);
        QFETCH(QString, documentToken);
        QFETCH(QVariant, status);
        QFETCH(bool, storeDown);
        QFETCH(QString, screen);
        QFETCH(bool, cleared);
        QFETCH(int, logLines);
        QFETCH(bool, freed);
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), documentToken},
                    {QStringLiteral("status"),
                     status.typeId() == QMetaType::Bool ? store::Value(status.toBool()) : store::Value(status.toString())}});
        if (!storedName.isEmpty())
            rig.fakes.preferences.write(prefs::usernameKey, storedName);
        // "-" leaves the preference unset, which an empty text in the table could not express
        // apart from a stored empty token.
        if (storedToken != QLatin1String("-"))
            rig.fakes.preferences.write(prefs::loginSessionKey, storedToken);
        // Read before storeDown takes effect, since this helper goes through the same backend and
        // would fail with it. For the same reason the flag is taken back before the document is
        // compared.
        const store::Fields before = rig.document();
        rig.storeDown = storeDown;

        SplashState splash;
        // Makes the decision directly, without start() and its five seconds.
        await(splash.getDataFromSP());
        QCOMPARE(rig.moves, QStringList{screen});
        if (screen == QLatin1String("GameSelect"))
            QCOMPARE(rig.lastArguments.value(QStringLiteral("userName")).toString(), storedName);
        QCOMPARE(!rig.pref(prefs::usernameKey), cleared || storedName.isEmpty());
        QCOMPARE(rig.timeline.entries.size(), logLines + 1);
        if (storedName.isEmpty())
            QCOMPARE(rig.fetches, 0);
        rig.storeDown = false;
        store::Fields expected = before;
        // Freeing changes this one field; the comparison of the whole document shows that the
        // rest, the false "status" included, is as before.
        if (freed)
            expected.insert_or_assign(QStringLiteral("loginSession"), QString());
        QVERIFY(rig.document() == expected);
        if (freed) {
            // Switched on again, she signs in on any device.
            rig.update({{QStringLiteral("status"), true}});
            // The splash has cleared the preferences, so this device comes without a token, like
            // any other. The sign-in works because the document's token was emptied; had it stayed
            // "t1", she would be refused.
            signIn(rig, QStringLiteral("ana"), QStringLiteral("secret"));
            QCOMPARE(rig.moves.constLast(), QStringLiteral("GameSelect"));
        }
    }

    // --- game selection -------------------------------------------------------------------------------

    void gameAreasFollowTheList_data()
    {
        QTest::addColumn<QStringList>("games");
        QTest::addColumn<int>("place");
        QTest::addColumn<QStringList>("timeline");
        // The names must match these exactly. A tap on a place opens its game if the list contains
        // that name, so "sorat" does not open place 1, and place 4 stays shut when only "Sorat" is
        // listed.
        const QStringList all{QStringLiteral("Sorat"), QStringLiteral("Green Mavelo"), QStringLiteral("Golden Tovrin"),
                              QStringLiteral("Roulette")};
        QTest::newRow("Sorat") << all << 1 << QStringList{QStringLiteral("-> SoratGame"), QStringLiteral("Sorat")};
        QTest::newRow("green") << all << 2 << QStringList{QStringLiteral("-> MainPage"), QStringLiteral("green")};
        QTest::newRow("golden") << all << 3 << QStringList{QStringLiteral("-> GoldenGame"), QStringLiteral("golden")};
        // The roulette writes its console line before the move, the other three after it. The
        // timeline holds both kinds of entry, so the row pins that order.
        QTest::newRow("roulette") << all << 4 << QStringList{QStringLiteral("ro"), QStringLiteral("-> RoulletGame")};
        QTest::newRow("fifth") << all << 5 << QStringList{};
        QTest::newRow("roulette unlisted") << QStringList{QStringLiteral("Sorat")} << 4 << QStringList{};
        QTest::newRow("Sorat in other case") << QStringList{QStringLiteral("sorat")} << 1 << QStringList{};
    }
    void gameAreasFollowTheList()
    {
        QFETCH(QStringList, games);
        QFETCH(int, place);
        QFETCH(QStringList, timeline);
        SessionRig rig;
        store::Array names;
        for (const QString &game : games)
            names.push_back(game);
        rig.update({{QStringLiteral("gameNames"), names}});
        GameSelectState select;
        select.setUserName(QStringLiteral("ana"));
        // The timeline checked after the read is still empty, so the early tap is neither obeyed
        // nor kept for later.
        select.openGame(place); // before the list has arrived: nothing
        await(select.getGameList());
        QCOMPARE(rig.fetches, 1);
        QCOMPARE(select.gameNames(), games);
        QVERIFY(rig.timeline.entries.isEmpty());
        select.openGame(place);
        QCOMPARE(rig.timeline.entries, timeline);
    }

    void anUnreadableListLeadsToLogin_data()
    {
        QTest::addColumn<QVariant>("gameNames"); // invalid: field removed
        QTest::addColumn<bool>("storeDown");
        // One entry that is not a text spoils the whole list; the readable "Sorat" beside it is
        // not offered.
        QTest::newRow("a number among the names") << QVariant(QVariantList{QStringLiteral("Sorat"), 7}) << false;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("a text, not a list") << QVariant(QStringLiteral("Sorat")) << false;
        QTest::newRow("no connection") << QVariant(QVariantList{QStringLiteral("Sorat")}) << true;
    }
    void anUnreadableListLeadsToLogin()
    {
        QFETCH(QVariant, gameNames);
        QFETCH(bool, storeDown);
        SessionRig rig;
        store::Fields doc = rig.document();
        doc.erase(QStringLiteral("gameNames"));
        if (gameNames.typeId() == QMetaType::QVariantList) {
            store::Array names;
            // Keeps 7 a number in the store. As the text "7" it would be a valid, if unknown, name
            // and the list would be readable.
            for (const QVariant &v : gameNames.toList())
                names.push_back(v.typeId() == QMetaType::Int ? store::Value(v.toInt()) : store::Value(v.toString()));
            doc.emplace(QStringLiteral("gameNames"), names);
        } else if (gameNames.isValid()) {
            doc.emplace(QStringLiteral("gameNames"), gameNames.toString());
        }
        await(rig.fakes.store->set(rig.player(), doc));
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        rig.storeDown = storeDown;
        GameSelectState select;
        select.setUserName(QStringLiteral("ana"));
        await(select.getGameList());
        QCOMPARE(rig.moves, QStringList{QStringLiteral("LoginPage")});
        // One line for the error and one for the move to the login screen.
        QCOMPARE(rig.timeline.entries.size(), 2);
        rig.storeDown = false;
        QVERIFY(rig.document() == doc);
        // The device keeps the name here: an unreadable list says nothing about whether the
        // session has ended.
        QCOMPARE(rig.pref(prefs::usernameKey), std::optional<QString>(QStringLiteral("ana")));
    }

    // A list read whose screen is gone, perhaps replaced by a running game, ends without a trace, also
    // when what it reads is unusable.
    void aLateFailureOfAGoneScreenDoesNothing()
    {
        SessionRig rig;
        // A number in place of the list would lead a living screen to the login. Only because the
        // screen is gone may nothing happen, so a late reaction would show up as a second move.
        rig.update({{QStringLiteral("gameNames"), 7}});
        // On the heap, so that the test can choose the moment of its end: after start() has asked
        // the store and before the answer is handled.
        auto *select = new GameSelectState;
        select->setUserName(QStringLiteral("ana"));
        select->start(); // the read is on its way when the screen goes
        delete select;
        rig.root->navigator()->go(QStringLiteral("MainPage"));
        settle();
        QCOMPARE(rig.moves, QStringList{QStringLiteral("MainPage")});
        QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("-> MainPage")});
    }

    // --- exit confirmation ----------------------------------------------------------------------------

    void logoutFromEachPlace_data()
    {
        QTest::addColumn<QString>("place");
        QTest::newRow("selection") << QString();
        QTest::newRow("green") << QStringLiteral("GameProvider");
        QTest::newRow("golden") << QStringLiteral("GoldenProvider");
        QTest::newRow("roulette") << QStringLiteral("RoulletProvider");
        QTest::newRow("Sorat") << QStringLiteral("SoratProvider");
    }
    void logoutFromEachPlace()
    {
        QFETCH(QString, place);
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        QList<engine::GameState *> games{rig.root->games().lookup<GameProvider>(), rig.root->games().lookup<GoldenProvider>(),
                                         rig.root->games().lookup<RoulletProvider>(), rig.root->games().lookup<SoratProvider>()};
        engine::GameState *game = nullptr;
        // All four games run at once, although a logout concerns one at most. That way the check
        // below also shows that the other clocks keep going. For the game selection, whose place
        // is empty, no class name matches and game stays null.
        for (engine::GameState *g : games) {
            g->getDataFromSP();
            g->startTimer();
            // className() includes the namespace; mid(9) drops the nine characters of "lakvora::",
            // so "lakvora::GameProvider" becomes "GameProvider" as in the table.
            if (place == QLatin1String(g->metaObject()->className()).mid(9))
                game = g;
        }
        settle();
        // Drops what starting the games may have logged, so the counts below belong to the logout.
        rig.timeline.entries.clear();

        // The round clock stops before the store is asked, even when the store then fails.
        rig.fakes.backend->failWrite = [](const store::DocumentRef &) { return true; };
        ExitConfirmation dialog;
        dialog.setDialogOpen(true);
        dialog.setGame(game);
        dialog.setUserName(QStringLiteral("ana"));
        await(dialog.signOut());
        // Running must be true for the games the dialog does not have and false for the one it
        // has. The clock is stopped even though this logout failed.
        for (engine::GameState *g : games)
            QCOMPARE(g->running(), g != game);
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(QStringLiteral("tok")));
        QVERIFY(rig.moves.isEmpty());
        // A single entry, the store's error. The dialog stays, and the same object is used for the
        // second try, which succeeds once the hook is removed.
        QCOMPARE(rig.timeline.entries.size(), 1);

        rig.fakes.backend->failWrite = nullptr;
        await(dialog.signOut());
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
        QVERIFY(!rig.pref(prefs::usernameKey));
        QVERIFY(!rig.pref(prefs::loginSessionKey));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("LoginPage")});
    }

    // Logout clears the document's token only while it is this device's; the device forgets the player in
    // every case. A session another device holds (taken before the logout read, or while it wrote) stays.
    void logoutFreesOnlyItsOwnSession_data()
    {
        QTest::addColumn<QString>("held");    // the document's token before the logout; "-" for no document
        QTest::addColumn<QString>("takenAt"); // a token another device writes between our read and our write
        QTest::addColumn<QString>("after");   // the document's token afterwards; "-" for no document
        QTest::newRow("ours") << QStringLiteral("tok") << QString() << QString();
        QTest::newRow("another device's") << QStringLiteral("tok-other") << QString() << QStringLiteral("tok-other");
        // The logout reads "tok", its own, and tries to clear it; at that moment "tok-other"
        // lands. Its commit no longer fits, it reads again, sees a token that is not its own and
        // leaves it, so the new session survives.
        QTest::newRow("taken while we write") << QStringLiteral("tok") << QStringLiteral("tok-other") << QStringLiteral("tok-other");
        QTest::newRow("already free") << QString() << QString() << QString();
        // A missing document has nothing to free and counts as logged out: the device forgets the
        // player and no error is logged.
        QTest::newRow("document deleted") << QStringLiteral("-") << QString() << QStringLiteral("-");
    }
    void logoutFreesOnlyItsOwnSession()
    {
        QFETCH(QString, held);
        QFETCH(QString, takenAt);
        QFETCH(QString, after);
        SessionRig rig;
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        OtherDevice other(rig);
        if (held == u"-")
            other.deletesPlayer();
        else
            rig.update({{QStringLiteral("loginSession"), held}});
        if (!takenAt.isEmpty())
            other.signsInAtOurWrite(takenAt);
        ExitConfirmation dialog;
        dialog.setDialogOpen(true);
        dialog.setUserName(QStringLiteral("ana"));
        await(dialog.signOut());
        other.finish();
        QCOMPARE(rig.timeline.entries, QStringList{QStringLiteral("-> LoginPage")});
        QVERIFY(!rig.pref(prefs::loginSessionKey));
        // find() gives an empty result for a document that does not exist, which the deleted row
        // needs; the rig's own helper expects one to be there.
        const std::optional<store::DocumentSnapshot> doc = await(rig.fakes.store->find(rig.player()));
        if (after == u"-") {
            QVERIFY(!doc);
        } else {
            QVERIFY(doc);
            QCOMPARE(doc->field(QStringLiteral("loginSession")), std::optional<store::Value>(after));
        }
    }

    void aDialogClosedWhileWaitingStaysWhereItIs()
    {
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        auto *game = rig.root->games().lookup<RoulletProvider>();
        game->startTimer();
        game->getDataFromSP();
        settle();
        ExitConfirmation dialog;
        dialog.setGame(game);
        dialog.setDialogOpen(true);
        // The task runs until it first has to wait, so the dialog is closed in the middle of the
        // logout and not before it.
        auto pending = dialog.signOut();
        dialog.setDialogOpen(false); // a tap outside, before the store answers
        await(std::move(pending));
        // Closing the dialog does not take the logout back: the document is freed, the device
        // forgets the token and the game's clock is stopped. What is left out is the move to the
        // login screen.
        QCOMPARE(rig.text(QStringLiteral("loginSession")), std::optional<QString>(QString()));
        QVERIFY(!rig.pref(prefs::loginSessionKey));
        QVERIFY(rig.moves.isEmpty());
        QVERIFY(!game->running());
    }

    void exitFromAGameReturnsToTheSelectionWithTheSameObject()
    {
        SessionRig rig;
        rig.fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        auto *game = rig.root->games().lookup<SoratProvider>();
        game->startTimer();
        game->getDataFromSP();
        settle();
        // Lets part of the round pass, so the countdown has a value of its own that a restarted or
        // newly made game would be unlikely to show.
        rig.fakes.scheduler.advance(3s);
        const int countdown = game->countdown();
        ExitConfirmation dialog;
        dialog.setGame(game);
        dialog.exit();
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});
        // The dialog was given no user name in this test; "ana" comes from the game, which read it
        // from the preferences.
        QCOMPARE(rig.lastArguments.value(QStringLiteral("userName")).toString(), QStringLiteral("ana"));
        QVERIFY(!game->running());
        rig.fakes.scheduler.advance(10s);
        // Ten more seconds on the scheduler change nothing, so the clock has really stopped and
        // not merely been reported so. The same object is found afterwards with its countdown, and
        // exit() did not end the program.
        QCOMPARE(game->countdown(), countdown);
        QCOMPARE(rig.root->games().lookup<SoratProvider>(), game);
        QVERIFY(!rig.fakes.exit.status);
    }

    void exitFromTheSelectionEndsTheProgramWritingNothing()
    {
        SessionRig rig;
        rig.update({{QStringLiteral("loginSession"), QStringLiteral("tok")}});
        rig.fakes.preferences.write(prefs::loginSessionKey, QStringLiteral("tok"));
        const store::Fields before = rig.document();
        ExitConfirmation dialog;
        dialog.setUserName(QStringLiteral("ana"));
        // Without a game the same call ends the program instead of going back to the selection. It
        // is no logout: the token stays on both sides, so the next start can restore the session.
        dialog.exit();
        QCOMPARE(rig.fakes.exit.status, std::optional<int>(0));
        QVERIFY(rig.document() == before);
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(QStringLiteral("tok")));
        // Leaving from the selection must not bring a game into being just to stop it.
        QVERIFY(rig.root->games().created().isEmpty());
    }

    void exitDialogOfAGameOpensTheDialogWithIt()
    {
        SessionRig rig;
        QSignalSpy requested(rig.root->navigator(), &Navigator::dialogRequested);
        auto *game = rig.root->games().lookup<GoldenProvider>();
        game->exitDialog();
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested[0][0].toUrl().fileName(), QStringLiteral("ExitDialog.qml"));
        // The dialog has to receive this very object and not merely the kind of game, because it
        // stops the game's clock and takes the player's name from it.
        QCOMPARE(requested[0][1].toMap().value(QStringLiteral("game")).value<QObject *>(), game);
    }
};

// No window is opened here, so a core application without a display is enough. It supplies the
// event loop that the awaited tasks and the QTRY checks run on.
QTEST_GUILESS_MAIN(SessionTest)
#include "tst_session.moc"
