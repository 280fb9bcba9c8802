// lakvora-admin watch as an operator runs it: the program itself through a pipe, at a terminal (tmux) and
// with --json, on the embedded store and on the emulator with the official client writing as a kiosk would.
#include "admin_run.h"

#include "engine/player_document.h"
#include "platform/store/local/local_backend.h"
#include "support/emulator.h"
#include "support/json_lines.h"
#include "support/task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace lakvora;
using namespace std::chrono_literals;

namespace {

// Runs one command with a fixed password supplied and hands back the status. The tool's error text
// is printed on failure, because the comparisons in the tests would show two numbers and no
// reason.
int runAdmin(const QStringList &arguments)
{
    const test::AdminResult result = test::runAdmin(arguments, QStringLiteral("pw-1234"));
    if (result.status != 0)
        qWarning().noquote() << result.err;
    return result.status;
}

} // namespace

// The tests set up players through the tool's own commands and start watch as a separate process
// on the same store. init() gives each test function and data row a new store file path.
class Watch : public QObject {
    Q_OBJECT

    QStringList local(const QStringList &arguments) const { return test::localStore(m_file, arguments); }
    // A player as the fleet views see her: switched on or off, her session held or free, and her latest
    // result published that many seconds ago (none when negative).
    void addPlayer(const QStringList &store, const QString &name, bool on, bool held, qint64 publishedAgo,
                   const QString &games = QStringLiteral("Sorat"))
    {
        QCOMPARE(runAdmin(store
                          + QStringList{QStringLiteral("player"), QStringLiteral("create"), name, QStringLiteral("--games"), games,
                                        QStringLiteral("--status"), on ? QStringLiteral("on") : QStringLiteral("off")}),
                 0);
        // The session and the record are written straight to the file, since the tool has no
        // command that signs a player in or publishes a result. The store object goes out of scope
        // before watch is started.
        store::DocumentStore s(store::LocalBackend::open(m_file));
        if (held)
            test::await(s.update(player::document(name), {{player::field::loginSession, QStringLiteral("tok")}}));
        if (publishedAgo >= 0) {
            // Back-dating the record gives a player whatever silence a test needs without waiting
            // for it.
            store::WriteBatch record;
            record.create(
                player::document(name).collection(player::record::collection).doc(QStringLiteral("r1")),
                {{player::record::createdDate, QDateTime::currentDateTimeUtc().addSecs(-publishedAgo)}, {player::record::result, 7}});
            test::await(s.commit(std::move(record)));
        }
    }
    void addFleet()
    {
        // Against the default bound of 136 s: ana (20 s) is publishing; bob (7300 s) is silent; cy
        // (40 s) is publishing too, but needs a look because she is off with her session held; dee
        // holds no session, so her silence means nothing. Hence 4 players, 2 publishing, 1 silent,
        // 1 to look at.
        addPlayer(local({}), QStringLiteral("ana"), true, true, 20, QStringLiteral("all"));
        addPlayer(local({}), QStringLiteral("bob"), true, true, 7300);
        addPlayer(local({}), QStringLiteral("cy"), false, true, 40);
        addPlayer(local({}), QStringLiteral("dee"), true, false, -1);
    }
    static void start(QProcess &process, const QStringList &arguments)
    {
        process.start(QStringLiteral(LAKVORA_ADMIN), arguments);
        QVERIFY(process.waitForStarted());
    }
    // Ends the tool as a service manager would, and hands back its status.
    static int stop(QProcess &process)
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        // -1 says that the tool did not end within five seconds and -2 that the signal or a crash
        // killed it, so 0 is left for an orderly end with status 0.
        if (!process.waitForFinished(5000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

private slots:
    void init() { m_file = m_dir.filePath(QStringLiteral("store-%1.sqlite3").arg(++m_run)); }

    // Without a terminal: one snapshot, those needing attention first, then the program ends.
    void aSnapshotThroughAPipe()
    {
        addFleet();
        QProcess tool;
        start(tool, local({QStringLiteral("watch")}));
        QVERIFY(tool.waitForFinished(10000));
        QCOMPARE(tool.exitCode(), 0);
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0), QStringLiteral("4 players, 2 publishing, 1 silent, 1 to look at"));
        QVERIFY(lines.value(1).startsWith(QStringLiteral("NAME")));
        QStringList order;
        // First and last word of the row: the name and the mark. Where a player has no mark that
        // column is blank, and the last word is the plays counted today, hence "ana 0".
        for (const QString &line : lines.mid(2))
            order.append(line.simplified().section(u' ', 0, 0) + u' ' + line.simplified().section(u' ', -1));
        QCOMPARE(order,
                 (QStringList{QStringLiteral("bob !silent"), QStringLiteral("cy !off"), QStringLiteral("ana 0"), QStringLiteral("dee 0")}));
    }

    // With --json: a line per player, then a line for each player whose state changes (a write of
    // another program, a removal, a kiosk falling silent as time passes) and none for the others;
    // SIGTERM ends it with status 0.
    void jsonLinesFollowTheStore()
    {
        // ana alone holds a session, so with --silent-after 6s she is the one who can fall silent.
        // bob and cy stay fine whatever time passes.
        addPlayer(local({}), QStringLiteral("ana"), true, true, 0);
        addPlayer(local({}), QStringLiteral("bob"), true, false, -1);
        addPlayer(local({}), QStringLiteral("cy"), true, false, -1);
        QProcess tool;
        start(tool, local({QStringLiteral("watch"), QStringLiteral("--json"), QStringLiteral("--silent-after"), QStringLiteral("6s")}));
        test::JsonLines lines{tool};
        QStringList first;
        for (int i = 0; i < 3; ++i)
            first.append(lines.next().value(QStringLiteral("name")).toString());
        // Nobody needs attention yet, so the lines come in the order of the names.
        QCOMPARE(first, (QStringList{QStringLiteral("ana"), QStringLiteral("bob"), QStringLiteral("cy")}));

        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("set"), QStringLiteral("bob"), QStringLiteral("--status"),
                                 QStringLiteral("off")})),
                 0);
        QJsonObject line = lines.next();
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("bob"));
        QCOMPARE(line.value(QStringLiteral("status")).toString(), QStringLiteral("off"));
        QVERIFY(line.value(QStringLiteral("at")).isString());

        QCOMPARE(runAdmin(local({QStringLiteral("player"), QStringLiteral("delete"), QStringLiteral("cy"), QStringLiteral("--yes")})), 0);
        line = lines.next();
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("cy"));
        QCOMPARE(line.value(QStringLiteral("removed")).toBool(), true);

        // ana published at the start and nothing since: silent once the bound has passed, told once though
        // the time since grows.
        line = lines.next(9s);
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("ana"));
        QCOMPARE(line.value(QStringLiteral("mark")).toString(), QStringLiteral("silent"));
        QVERIFY(line.value(QStringLiteral("why")).toString().startsWith(QStringLiteral("nothing published for")));

        // A second and a half spans at least one tick of the view. The age in the reason has grown
        // by then, yet no line may follow; an empty object means that none came.
        QCOMPARE(lines.next(1500ms), QJsonObject());
        QCOMPARE(stop(tool), 0);
    }

    // At a terminal: the whole screen, no line wider than it, the name and the games taking what width
    // there is; / filters by name, q ends the program with status 0.
    void aLiveTableAtATerminal_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("gamesWhole");
        // The fixed columns and the gaps take 57. At 80 that leaves 23, of which the games get 12;
        // at 132 it leaves 75, the name takes its 24 and the games 51, enough for the 44
        // characters of the four games.
        QTest::newRow("80x24") << 80 << 24 << false;
        QTest::newRow("132x40") << 132 << 40 << true;
    }
    void aLiveTableAtATerminal()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, gamesWhole);
        addFleet();
        // A socket name of its own gives the test a private tmux server: kill-server at the end
        // cannot reach sessions of the person running it, nor those of another run.
        const QString socket = QStringLiteral("lakvora-watch-%1-%2").arg(QCoreApplication::applicationPid()).arg(m_run);
        const QString ended = m_dir.filePath(QStringLiteral("ended-%1").arg(m_run));
        const auto tmux = [&](const QStringList &arguments) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
            p.setProcessEnvironment(env);
            p.start(QStringLiteral("tmux"), QStringList{QStringLiteral("-L"), socket} + arguments);
            p.waitForFinished(5000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        const auto screen = [&] {
            return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), QStringLiteral("w")});
        };
        QStringList command{QStringLiteral(LAKVORA_ADMIN)};
        for (const QString &argument : local({QStringLiteral("watch")}))
            command.append(argument);
        // The shell in the pane writes the tool's exit status to a file, because the detached tmux
        // client has returned long before the tool ends. The sleep keeps the pane, and with it the
        // server, alive while the test looks.
        tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("w"), QStringLiteral("-x"),
              QString::number(width), QStringLiteral("-y"), QString::number(height),
              command.join(u' ') + QStringLiteral("; echo $? > ") + ended + QStringLiteral("; sleep 30")});
        const auto cleanup = qScopeGuard([&] { tmux({QStringLiteral("kill-server")}); });

        // The tool needs a moment to read the store and draw, so the header is polled for; later
        // captures build on that first full screen.
        QTRY_VERIFY_WITH_TIMEOUT(screen().contains(QStringLiteral("NAME")), 10000);
        QStringList lines = screen().split(u'\n');
        for (const QString &line : lines)
            QVERIFY2(line.size() <= width, qPrintable(line));
        QVERIFY2(lines.value(0).startsWith(QStringLiteral("Lakvora fleet: 4 players, 2 publishing, 1 silent, 1 to look at")),
                 qPrintable(lines.value(0)));
        QStringList names;
        for (const QString &line : lines.mid(2, 4))
            names.append(line.section(u' ', 0, 0));
        QCOMPARE(names, (QStringList{QStringLiteral("bob"), QStringLiteral("cy"), QStringLiteral("ana"), QStringLiteral("dee")}));
        QCOMPARE(lines.filter(QStringLiteral("Sorat, Green Mavelo, Golden Tovrin, Roulette")).size(), gamesWhole ? 1 : 0);
        QVERIFY(lines.last().isEmpty() || screen().contains(QStringLiteral("q quit")));

        // The slash opens the filter, b and o are typed into it, Enter keeps it. "bo" is contained
        // in bob and in no other name of the fleet.
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("w"), QStringLiteral("/"), QStringLiteral("b"),
              QStringLiteral("o"), QStringLiteral("Enter")});
        QTRY_VERIFY_WITH_TIMEOUT(!screen().contains(QStringLiteral("ana ")), 5000);
        QVERIFY(screen().contains(QStringLiteral("bob ")));
        QVERIFY(screen().contains(QStringLiteral("(filter: bo)")));
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), QStringLiteral("w"), QStringLiteral("q")});
        // The shell creates the file before echo has written to it, so existence alone would be
        // too early to read the status.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ended) && QFile(ended).size() > 0, 5000);
        QFile status(ended);
        QVERIFY(status.open(QIODevice::ReadOnly));
        QCOMPARE(status.readAll().trimmed(), QByteArray("0"));
    }

    // On the emulator the tool hears the Listen stream: a document written by the official client, as a
    // kiosk writes hers every round, is a line within moments.
    void onTheEmulator()
    {
        test::Emulator emulator;
        const QString started = emulator.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // A project id of its own keeps players of earlier runs out of the listing, so that the
        // first line is mira's.
        const QString project = test::Emulator::freshProjectId();
        const QStringList cloud{QStringLiteral("--project"), project, QStringLiteral("--emulator-host"), emulator.host()};
        QCOMPARE(runAdmin(cloud
                          + QStringList{QStringLiteral("player"), QStringLiteral("create"), QStringLiteral("mira"),
                                        QStringLiteral("--games"), QStringLiteral("Roulette")}),
                 0);
        QProcess tool;
        start(tool, cloud + QStringList{QStringLiteral("watch"), QStringLiteral("--json")});
        test::JsonLines lines{tool};
        QJsonObject line = lines.next(10s);
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("mira"));
        QCOMPARE(line.value(QStringLiteral("sessionHeld")).toBool(), false);

        QString error;
        test::runPeer(emulator.host(), {QStringLiteral("write"), project, QStringLiteral("allPlayer/mira")},
                      R"({"loginSession": {"stringValue": "3f0c2a6e-0000-4000-8000-000000000001"}})", &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The write carries the token alone; being non-empty, it turns sessionHeld to true, and
        // that change is what produces the line.
        line = lines.next(10s);
        QCOMPARE(line.value(QStringLiteral("name")).toString(), QStringLiteral("mira"));
        QCOMPARE(line.value(QStringLiteral("sessionHeld")).toBool(), true);
        QCOMPARE(stop(tool), 0);
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    int m_run = 0;
};

// The tests need an event loop for processes but no windows, so a plain core application is
// enough.
QTEST_GUILESS_MAIN(Watch)
#include "tst_watch.moc"
