// Outside text in log lines: escaped, bounded, and never a line of its own, on the console and in the
// diagnostics.
#include "platform/system/console.h"
#include "platform/system/log_text.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

using namespace lakvora::sys;

namespace {

// Filled through capture and shared by the tests. diagnosticsStayOnOneLine compares the whole list
// without clearing it first, so a test that runs earlier must leave nothing here.
QStringList captured;

void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    captured.append(message);
}

} // namespace

class LogTextTest : public QObject {
    Q_OBJECT

private slots:
    void outsideTextIsEscapedAndBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plain text unchanged") << QStringLiteral("allPlayer/ana") << 200 << QStringLiteral("allPlayer/ana");
        QTest::newRow("accents and emoji unchanged") << QStringLiteral("allPlayer/Zoë 🎰") << 200 << QStringLiteral("allPlayer/Zoë 🎰");
        QTest::newRow("a forged second line") << QStringLiteral("ana\nError updating wheel number: forged") << 200
                                              << QStringLiteral("ana\\nError updating wheel number: forged");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\rb\tc") << 200 << QStringLiteral("a\\rb\\tc");
        QTest::newRow("terminal escape and DEL") << QStringLiteral("a\x1b[2Jb\x7f") << 200 << QStringLiteral("a\\x1b[2Jb\\x7f");
        QTest::newRow("C1 control") << QStringLiteral("a\u0085b") << 200 << QStringLiteral("a\\x85b");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << 200 << QStringLiteral("a\\u2028b");
        // The limit counts the kept text and not the mark after it: 10 of the 32767 letters stay,
        // then the mark is added whole.
        QTest::newRow("cut with its length") << QString(32767, QLatin1Char('a')) << 10
                                             << QStringLiteral("aaaaaaaaaa…[cut, 32767 characters in all]");
        QTest::newRow("exactly at the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        // Five characters come in, but the newline takes two once escaped: after "abcd" one place
        // of the five is left, so the escape is dropped whole. The mark counts the text as it
        // came, hence 5.
        QTest::newRow("an escape is never cut in two")
            << QStringLiteral("abcd\n") << 5 << QStringLiteral("abcd…[cut, 5 characters in all]");
        // The emoji takes two UTF-16 units, so the text is 6 long and the mark says 6, though a
        // reader sees five characters.
        QTest::newRow("a surrogate pair is never cut in two")
            << QStringLiteral("abcd🎰") << 5 << QStringLiteral("abcd…[cut, 6 characters in all]");
    }
    void outsideTextIsEscapedAndBounded()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, logged);
        QCOMPARE(forLog(text, limit), logged);
    }

    // The console's own guard: whatever a line was built from, it leaves as one line.
    void aConsoleLineIsOneLine()
    {
        QTemporaryFile out;
        QVERIFY(out.open());
        // Sends out what the test run has already buffered; otherwise it would land in the file
        // and be counted as console lines.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        QVERIFY(saved >= 0);
        ::dup2(out.handle(), STDOUT_FILENO);
        StdoutConsole console;
        console.line(QStringLiteral("object"));
        console.line(QStringLiteral("ana\nro"));
        console.line(QString(5000, QLatin1Char('x')));
        // Must come before the descriptor is put back: text still in the buffer would go to the
        // real output and be missing from the file.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        QFile written(out.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = written.readAll().split('\n');
        // Three lines that each end in a newline split into four pieces, the last one empty. A
        // newline let through raw from "ana\nro" would make five.
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines[0], QByteArray("object"));
        QCOMPARE(lines[1], QByteArray("ana\\nro"));
        QVERIFY(lines[2].startsWith(QByteArray(lineLimit, 'x') + "…[cut, 5000 characters in all]"));
        QCOMPARE(lines[3], QByteArray());
    }

    void diagnosticsStayOnOneLine()
    {
        // capture goes in first and keepDiagnosticsOnOneLine over it, so the message is escaped
        // and then passed on to the handler that was there before.
        const QtMessageHandler before = qInstallMessageHandler(capture);
        keepDiagnosticsOnOneLine();
        qWarning("Missing asset %s", "a\nb.png");
        qInstallMessageHandler(before);
        QCOMPARE(captured, QStringList{QStringLiteral("Missing asset a\\nb.png")});
    }

    // Under systemd the journal reads the program's output: each line carries its priority there (errors as
    // errors, the games' fixed lines as notices), and only there.
    void intoTheJournalEachLineHasItsPriority()
    {
        QTemporaryFile out;
        QVERIFY(out.open());
        struct stat status {};
        QVERIFY(::fstat(out.handle(), &status) == 0);
        // The journal's variable has the form "device:inode"; with the numbers of the temporary
        // file in it, output redirected to that file counts as going to the journal.
        qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(status.st_dev)) + ':' + QByteArray::number(qulonglong(status.st_ino)));
        std::fflush(stdout);
        std::fflush(stderr);
        // Both outputs become copies of one descriptor and share its write position, so their
        // lines follow each other in the file instead of overwriting one another.
        const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
        ::dup2(out.handle(), STDOUT_FILENO);
        ::dup2(out.handle(), STDERR_FILENO);
        const QtMessageHandler before = qInstallMessageHandler(capture);
        keepDiagnosticsOnOneLine();

        StdoutConsole().line(QStringLiteral("object"));
        qWarning("Missing asset %s", "a\nb.png");
        qCritical("green: the read at 54 failed unexpectedly");
        qInfo("\"ana\" signed in");
        startupError(QStringLiteral("the window could not be created"));

        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(savedOut, STDOUT_FILENO);
        ::dup2(savedErr, STDERR_FILENO);
        ::close(savedOut);
        ::close(savedErr);
        // The handler installed above stays in place while the variable goes, so the plain line
        // shows that the choice is not fixed at installation.
        qunsetenv("JOURNAL_STREAM");
        // Elsewhere (a terminal, a pipe, a file) the lines are as they were.
        captured.clear();
        qWarning("plain");
        qInstallMessageHandler(before);
        QCOMPARE(captured, QStringList{QStringLiteral("plain")});

        QFile written(out.fileName());
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The numbers are syslog priorities: 3 error, 4 warning, 5 notice, 6 information. The
        // lines of both outputs must stand in the order of the calls, so none may wait in a buffer
        // while a later one is written.
        QCOMPARE(written.readAll().split('\n'),
                 (QList<QByteArray>{"<5>object", "<4>Missing asset a\\nb.png", "<3>green: the read at 54 failed unexpectedly",
                                    "<6>\"ana\" signed in", "<3>lakvora: the window could not be created", ""}));
    }
};

QTEST_GUILESS_MAIN(LogTextTest)
#include "tst_log_text.moc"
