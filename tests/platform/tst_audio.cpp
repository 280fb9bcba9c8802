// Cue players on the real Qt Multimedia / GStreamer backend, playing into a private PulseAudio null sink.
#include "platform/audio/cue_player.h"
#include "support/task.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

using namespace lakvora;

namespace {

// Produces a mono 16-bit PCM WAV holding a 440 Hz sine. The sizes are computed up front from the
// sample count, so the header is written once and never patched.
void writeWav(const QString &path, double seconds)
{
    const quint32 rate = 44100;
    const quint32 samples = quint32(rate * seconds);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    // RIFF fields are little-endian, while QDataStream writes big-endian by default.
    out.setByteOrder(QDataStream::LittleEndian);
    // writeRawData emits only the four characters; streaming a char pointer with << would put a
    // length prefix before them.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes. Two seconds give 88200 samples, so 36 +
    // 176400 = 176436 in a file of 176444 bytes.
    out << quint32(36 + samples * 2);
    out.writeRawData("WAVEfmt ", 8);
    // The integer types set the field widths, which must add up to the 16 bytes announced first:
    // PCM tag, one channel, sample rate, 88200 bytes per second, 2 bytes per frame, 16 bits per
    // sample.
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        out << qint16(8000 * std::sin(2 * M_PI * 440 * i / rate));
}

} // namespace

class AudioTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QDir(m_root.path()).mkpath(QStringLiteral("assets/cues"));
        writeWav(m_root.filePath(QStringLiteral("assets/cues/tone.wav")), 2.0);
        // Encoding happens in a child process, so GStreamer is not loaded into this one before the
        // first test looks for it. The fixed buffer count ends the stream, which lets execute
        // return; anything but exit code 0 stops the run here.
        QCOMPARE(QProcess::execute(QStringLiteral("gst-launch-1.0"),
                                   {QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=80"),
                                    QStringLiteral("!"), QStringLiteral("audioconvert"), QStringLiteral("!"), QStringLiteral("lamemp3enc"),
                                    QStringLiteral("!"), QStringLiteral("filesink"),
                                    QStringLiteral("location=") + m_root.filePath(QStringLiteral("assets/cues/tone.mp3"))}),
                 0);
        // This file exists and can be read but holds no audio, so it fails at decoding rather than
        // at lookup.
        QFile bad(m_root.filePath(QStringLiteral("assets/cues/broken.mp3")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'x'));
    }

    // Runs first, while nothing in this process has started the sound stack. A kiosk that will hear
    // nothing never starts it, yet still names a missing file; without a sound server nothing is prepared
    // ahead; with one, preparing starts it and the players prepared are the ones handed out.
    void theSoundStackStartsOnlyWhenItWillBeHeard()
    {
        // Looks for the library among the files mapped into this process, which catches it however
        // it was loaded, including as a plugin's dependency.
        const auto stackLoaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgstreamer-1.0");
        };
        QVERIFY(!stackLoaded());
        // Two ways to be silent: muted with a volume of 80, and unmuted at volume 0. Both must
        // report level 0, accept a valid cue and still fail a missing one.
        for (const audio::Loudness loudness : {audio::Loudness{.volume = 80, .muted = true}, audio::Loudness{.volume = 0}}) {
            audio::MediaCuePlayers players(m_root.path(), loudness);
            players.prepare(3);
            auto player = players.create();
            QCOMPARE(player->level(), 0.0);
            test::await(player->play(QStringLiteral("cues/tone.wav")));
            QVERIFY(test::failure<audio::CueError>(player->play(QStringLiteral("cues/none.wav"))));
        }
        QVERIFY(!stackLoaded());

        const QByteArray server = qgetenv("PULSE_SERVER"), runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("PULSE_SERVER");
        // With PULSE_SERVER unset the runtime directory could still lead to the socket main
        // created, so it is pointed at a folder that has none.
        qputenv("XDG_RUNTIME_DIR", m_root.path().toUtf8());
        QVERIFY(!audio::MediaCuePlayers::soundServerPresent());
        audio::MediaCuePlayers withoutServer(m_root.path());
        withoutServer.prepare(3);
        QVERIFY(!stackLoaded());
        // Everything from here on needs the server again, including the later tests, since the
        // environment belongs to the whole process.
        qputenv("PULSE_SERVER", server);
        qputenv("XDG_RUNTIME_DIR", runtime);

        QVERIFY(audio::MediaCuePlayers::soundServerPresent());
        audio::MediaCuePlayers players(m_root.path());
        // Two are prepared but three requested below, so the last create goes beyond the prepared
        // stock and must still give a working player.
        players.prepare(2);
        QVERIFY(stackLoaded());
        auto first = players.create(), second = players.create(), third = players.create();
        QVERIFY(first && second && third && first != second && second != third);
        test::await(first->play(QStringLiteral("cues/tone.wav")), std::chrono::seconds(10));
        test::await(third->play(QStringLiteral("cues/tone.mp3")), std::chrono::seconds(10));
    }

    void playStartsForEachFormat_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("wav") << QStringLiteral("cues/tone.wav");
        QTest::newRow("mp3") << QStringLiteral("cues/tone.mp3");
    }
    void playStartsForEachFormat()
    {
        QFETCH(QString, source);
        audio::MediaCuePlayers players(m_root.path());
        auto player = players.create();
        test::await(player->play(source), std::chrono::seconds(10));
        // The same cue again while it still sounds starts over rather than hanging.
        test::await(player->play(source), std::chrono::seconds(10));
    }

    void cuesOverlap()
    {
        audio::MediaCuePlayers players(m_root.path());
        auto first = players.create();
        auto second = players.create();
        test::await(first->play(QStringLiteral("cues/tone.wav")), std::chrono::seconds(10));
        test::await(second->play(QStringLiteral("cues/tone.mp3")), std::chrono::seconds(10));
    }

    void unplayableSourcesFail_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("missing file") << QStringLiteral("cues/none.mp3");
        QTest::newRow("not a sound") << QStringLiteral("cues/broken.mp3");
        QTest::newRow("a folder") << QStringLiteral("cues");
    }
    void unplayableSourcesFail()
    {
        QFETCH(QString, source);
        audio::MediaCuePlayers players(m_root.path());
        auto player = players.create();
        const auto error = test::failure<audio::CueError>(player->play(source), std::chrono::seconds(10));
        QVERIFY(error);
        QVERIFY(!error->message().isEmpty());
    }

    // A cue that fails every round is named once, not every round; a second player of the same kiosk
    // does not name it again.
    void eachFileProblemIsNamedOnce()
    {
        // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture; a
        // static local is reachable without capturing.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (QByteArrayView(context.category) == "lakvora.audio")
                lines.append(text);
        });
        audio::MediaCuePlayers players(m_root.path());
        // Each round takes a new player from the same factory, so six failures must still yield
        // two lines, one per file.
        for (int round = 0; round < 3; ++round) {
            auto player = players.create();
            QVERIFY(test::failure<audio::CueError>(player->play(QStringLiteral("cues/broken.mp3")), std::chrono::seconds(10)));
            QVERIFY(test::failure<audio::CueError>(player->play(QStringLiteral("cues/gone.wav")), std::chrono::seconds(10)));
        }
        qInstallMessageHandler(previous);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.filter(QStringLiteral("Missing asset")).size() == 1, qPrintable(lines.join(u'\n')));
    }

    // The bookkeeping behind it: a failing output is said once until a cue plays again, each file once.
    void troubleIsSaidOnce()
    {
        using Kind = audio::CueTrouble::Kind;
        // failed and played return the text to log, or an empty optional when there is nothing new
        // to say.
        audio::CueTrouble trouble;
        QVERIFY(!trouble.played());
        QVERIFY(trouble.failed(Kind::Output, QStringLiteral("a.wav"), QStringLiteral("Playback of a.wav did not start")));
        // Output trouble is not tracked per file: after a.wav was reported, b.wav adds nothing.
        QVERIFY(!trouble.failed(Kind::Output, QStringLiteral("b.wav"), QStringLiteral("Playback of b.wav did not start")));
        // A file problem is still reported while the output is already known to be failing.
        QCOMPARE(trouble.failed(Kind::File, QStringLiteral("c.mp3"), QStringLiteral("Cannot decode c.mp3")),
                 std::optional<QString>(QStringLiteral("Cannot decode c.mp3")));
        QVERIFY(!trouble.failed(Kind::File, QStringLiteral("c.mp3"), QStringLiteral("Cannot decode c.mp3")));
        QCOMPARE(trouble.played(), std::optional<QString>(QStringLiteral("The cues play again")));
        QVERIFY(!trouble.played());
        // Down again: said again.
        const std::optional<QString> again =
            trouble.failed(Kind::Output, QStringLiteral("a.wav"), QStringLiteral("Playback of a.wav did not start"));
        QVERIFY(again && again->contains(QStringLiteral("the sound output seems to fail")));
        // Playing again resets the output state only; c.mp3 stays recorded as already named.
        QVERIFY(!trouble.failed(Kind::File, QStringLiteral("c.mp3"), QStringLiteral("Cannot decode c.mp3")));
    }

    void fakeRecordsAndFails()
    {
        audio::FakeCuePlayers players;
        auto player = players.create();
        // Added after the player was created, so the fake has to consult the set at play time.
        players.failing.insert(QStringLiteral("b.mp3"));
        test::await(player->play(QStringLiteral("a.mp3")));
        QVERIFY(test::failure<audio::CueError>(player->play(QStringLiteral("b.mp3"))));
        // Only the successful play is recorded; the failed b.mp3 leaves no entry.
        QCOMPARE(players.plays, QStringList{QStringLiteral("a.mp3")});
        QCOMPARE(players.created, 1);
    }

private:
    QTemporaryDir m_root;
};

// A private sound server with only a null sink, so the test hears nothing and needs no sound card.
int main(int argc, char *argv[])
{
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    // Owner-only access, as the XDG specification requires of a runtime directory.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // These are set before the server starts because the child inherits the environment, and
    // server and tests must agree on the socket path.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + runtime + QStringLiteral("/pulse/native")).toUtf8());
    QProcess pulse;
    pulse.setStandardErrorFile(QProcess::nullDevice());
    // Running undaemonized keeps the server a direct child that terminate can reach. -n skips the
    // default startup script, so just the two modules listed are loaded, and the idle time of -1
    // keeps it alive between tests.
    pulse.start(QStringLiteral("pulseaudio"),
                {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--exit-idle-time=-1"),
                 QStringLiteral("--disallow-exit"), QStringLiteral("--disable-shm=true"),
                 QStringLiteral("--load=module-null-sink sink_name=nullsink rate=44100"),
                 QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1")});
    if (!pulse.waitForStarted())
        qFatal("pulseaudio did not start");
    // A started process is not yet listening, so this polls for the socket, for at most 100 × 50
    // ms = 5 seconds.
    for (int i = 0; i < 100 && !QFile::exists(runtime + QStringLiteral("/pulse/native")); ++i)
        QThread::msleep(50);

    // Has to precede the QGuiApplication constructor, which picks the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AudioTest test;
    const int status = QTest::qExec(&test, argc, argv);
    pulse.terminate();
    pulse.waitForFinished(5000);
    return status;
}

#include "tst_audio.moc"
