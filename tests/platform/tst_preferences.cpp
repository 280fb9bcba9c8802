/*
 * Checks that stored preferences behave alike in memory and on disk, and how the store on disk
 * treats its file. One shared list of steps runs against both stores through their common
 * interface; the other tests use the file store alone, for values that outlast the object,
 * permissions, damaged files and paths that hold something else. Files live in temporary folders.
 * The folder kept for the whole class is shared, so the tests that use it each take a path of
 * their own.
 */
#include "platform/prefs/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace lakvora::prefs;

class PreferencesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Expects a store that holds nothing yet: the first read must find no value. An empty string
    // written afterwards has to come back as an empty string, distinct from the missing value, and
    // clear has to bring back the missing value for both keys.
    void contract(Preferences &p)
    {
        QCOMPARE(p.read(usernameKey), std::nullopt);
        QVERIFY(p.write(usernameKey, QString()));
        QCOMPARE(p.read(usernameKey), std::optional<QString>(QString()));
        QVERIFY(p.write(usernameKey, QStringLiteral("ann")));
        QVERIFY(p.write(loginSessionKey, QStringLiteral("0f8e5a4c-8f5e-4b9a-9d7e-2b1c3d4e5f60")));
        QCOMPARE(p.read(usernameKey), std::optional<QString>(QStringLiteral("ann")));
        p.clear();
        QCOMPARE(p.read(usernameKey), std::nullopt);
        QCOMPARE(p.read(loginSessionKey), std::nullopt);
    }

private slots:
    void memoryBackend()
    {
        MemoryPreferences p;
        contract(p);
    }

    void settingsBackend()
    {
        // The test does not make the folder in this path, so the first write has to.
        SettingsPreferences p(m_dir.filePath(QStringLiteral("Lakvora/Lakvora.conf")));
        contract(p);
    }

    void valuesOutliveTheObject()
    {
        const QString file = m_dir.filePath(QStringLiteral("again.conf"));
        // The first object is gone at the end of this statement, so the value read next has to
        // come from the file.
        QVERIFY(SettingsPreferences(file).write(usernameKey, QStringLiteral("bob")));
        QCOMPARE(SettingsPreferences(file).read(usernameKey), std::optional<QString>(QStringLiteral("bob")));
    }

    // The file holds the session token: nobody but its owner may read it, from the first write on.
    void fileIsOwnerOnly()
    {
        const QString file = m_dir.filePath(QStringLiteral("private/Lakvora.conf"));
        SettingsPreferences p(file);
        QVERIFY(p.write(loginSessionKey, QStringLiteral("token")));
        // On Unix Qt reports the current user's rights as well as the owner's; these are masked
        // out, and a bit left for the group or others makes the comparison fail.
        QCOMPARE(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // A file the program cannot read is kept for whoever wants to look at it, and sign-in works again.
    void anUnreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The length is given because the bytes contain zeros: without it the text would end after
        // the first 8 of its 30 bytes.
        QTest::newRow("binary garbage") << QByteArray("\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR\xff\xfe[General\n=\x01\x02", 30);
        // 0xC3 opens a two-byte sequence, but 0x28 cannot continue one.
        QTest::newRow("invalid UTF-8 value") << QByteArray("[General]\nusername=\xc3\x28\xa0\xa1\n");
        QTest::newRow("unclosed section") << QByteArray("[General\nusername=ann\n");
    }
    void anUnreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Lakvora.conf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        // Has to be announced before the object is made; the test also fails when the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^The preferences file .*Lakvora\\.conf could not be read; it was moved to "
                                               ".*Lakvora\\.conf\\.unreadable-\\d{8}-\\d{6} and fresh preferences are used$")));
        SettingsPreferences p(file);
        QVERIFY(p.write(usernameKey, QStringLiteral("ann")));
        QCOMPARE(SettingsPreferences(file).read(usernameKey), std::optional<QString>(QStringLiteral("ann")));
        const QStringList aside = QDir(dir.path()).entryList({QStringLiteral("Lakvora.conf.unreadable-*")});
        // A second one would mean that the fresh file, read again just above, was moved aside too.
        QCOMPARE(aside.size(), 1);
        QFile kept(dir.filePath(aside.constFirst()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
    }

    // A directory or a symbolic link where the file belongs is refused and left as it is.
    void aPathThatIsNoPlainFileIsRefused_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("directory") << false;
        QTest::newRow("symbolic link") << true;
    }
    void aPathThatIsNoPlainFileIsRefused()
    {
        QFETCH(bool, link);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Lakvora.conf"));
        const QString target = dir.filePath(QStringLiteral("elsewhere.conf"));
        if (link) {
            QFile t(target);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("[General]\nkept=yes\n");
            t.close();
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
            QVERIFY(QFile::link(target, file));
        } else {
            QVERIFY(QDir().mkdir(file));
        }
        const QFileInfo before(link ? target : file);
        try {
            SettingsPreferences p(file);
            QFAIL("the path was accepted");
        } catch (const PreferencesError &error) {
            QCOMPARE(error.message(), QStringLiteral("The preferences file %1 is %2, not a file: remove it or put a file there")
                                          .arg(file, link ? QStringLiteral("a symbolic link") : QStringLiteral("a directory")));
        }
        const QFileInfo after(link ? target : file);
        QCOMPARE(after.permissions(), before.permissions());
        QCOMPARE(after.lastModified(), before.lastModified());
        if (link) {
            QFile t(target);
            QVERIFY(t.open(QIODevice::ReadOnly));
            // Opening the preferences through the link would have reached this file, so its
            // content shows whether it was written to.
            QCOMPARE(t.readAll(), QByteArray("[General]\nkept=yes\n"));
        }
    }

    void userScopeFile()
    {
        // Set before the object is made, since the constructor without a path takes the file's
        // place from it. The variable stays set for the rest of the run.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        SettingsPreferences p;
        QCOMPARE(p.fileName(), m_dir.filePath(QStringLiteral("config/Lakvora/Lakvora.conf")));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
