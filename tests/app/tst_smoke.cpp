// The built application on a fresh embedded store: it starts, shows the splash, moves on to the login
// screen, and finds every asset and QML file it needs on the way.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class Smoke : public QObject {
    Q_OBJECT

private slots:
    void startsCleanly()
    {
        QTemporaryDir home;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.remove(QStringLiteral("GOOGLE_CLOUD_PROJECT"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lakvora.navigation.debug=true"));
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(LAKVORA_APP), {QStringLiteral("--store-path"), home.filePath(QStringLiteral("store.sqlite3"))});
        QVERIFY(app.waitForStarted());
        // The splash decides after five seconds.
        QVERIFY(!app.waitForFinished(6500));
        app.terminate();
        app.waitForFinished(5000);
        const QString errors = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("to \"Splash\"")) && errors.contains(QStringLiteral("to \"LoginPage\"")), qPrintable(errors));
        for (const char *sign : {"Missing asset", "not shown", "qrc:", "TypeError", "ReferenceError", "Cannot open"})
            QVERIFY2(!errors.contains(QLatin1String(sign)), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(Smoke)
#include "tst_smoke.moc"
