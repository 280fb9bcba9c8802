#include "platform/prefs/preferences.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lakvora::prefs;

class PreferencesTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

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
        SettingsPreferences p(m_dir.filePath(QStringLiteral("Lakvora/Lakvora.conf")));
        contract(p);
    }

    void valuesOutliveTheObject()
    {
        const QString file = m_dir.filePath(QStringLiteral("again.conf"));
        QVERIFY(SettingsPreferences(file).write(usernameKey, QStringLiteral("bob")));
        QCOMPARE(SettingsPreferences(file).read(usernameKey), std::optional<QString>(QStringLiteral("bob")));
    }

    // The file holds the session token: nobody but its owner may read it, from the first write on.
    void fileIsOwnerOnly()
    {
        const QString file = m_dir.filePath(QStringLiteral("private/Lakvora.conf"));
        SettingsPreferences p(file);
        QVERIFY(p.write(loginSessionKey, QStringLiteral("token")));
        QCOMPARE(QFileInfo(file).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    void userScopeFile()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        SettingsPreferences p;
        QCOMPARE(p.fileName(), m_dir.filePath(QStringLiteral("config/Lakvora/Lakvora.conf")));
    }
};

QTEST_GUILESS_MAIN(PreferencesTest)
#include "tst_preferences.moc"
