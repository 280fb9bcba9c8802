// Sign-in through our login logic against the local Firestore emulator, on a document that the official
// Node client wrote and reads back.
#include "session_rig.h"

#include "auth/login_page.h"
#include "platform/store/firestore/firestore_backend.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace lakvora;
using namespace lakvora::test;

class SessionFlow : public QObject {
    Q_OBJECT

private slots:
    // The sign-in's write carries an update-time precondition, which this emulator accepts and ignores: two
    // sign-ins at once are shown to let only one in on the embedded store and on the fake service instead.
    void signInIsSeenByTheOfficialClient()
    {
        Emulator emulator;
        const QString started = emulator.start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString project = Emulator::freshProjectId();
        const std::unique_ptr<store::DocumentStore> cloud = emulator.store(project);
        store::DocumentStore &firestore = *cloud;

        QString error;
        runPeer(emulator.host(), {QStringLiteral("write"), project, QStringLiteral("allPlayer/mira")},
                store::local::encodeFields({{QStringLiteral("username"), QStringLiteral("mira")},
                                            {QStringLiteral("password"), QStringLiteral("pa55")},
                                            {QStringLiteral("status"), true},
                                            {QStringLiteral("loginSession"), QStringLiteral("")},
                                            {QStringLiteral("gameNames"), store::Array{QStringLiteral("Roulette")}}}),
                &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));

        SessionRig rig;
        rig.root->services().store = &firestore;
        LoginPageState login;
        await(login.signIn(QStringLiteral("mira"), QStringLiteral("pa55")));
        QCOMPARE(rig.moves, QStringList{QStringLiteral("GameSelect")});

        const QJsonObject doc =
            QJsonDocument::fromJson(
                runPeer(emulator.host(), {QStringLiteral("read"), project, QStringLiteral("allPlayer/mira")}, {}, &error))
                .object();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QString token = doc.value(QStringLiteral("loginSession")).toObject().value(QStringLiteral("stringValue")).toString();
        QCOMPARE(token.size(), 36);
        QCOMPARE(rig.pref(prefs::loginSessionKey), std::optional<QString>(token));
        QCOMPARE(doc.value(QStringLiteral("platForm")).toObject().value(QStringLiteral("stringValue")).toString(),
                 QStringLiteral("desktop"));
        QCOMPARE(doc.value(QStringLiteral("password")).toObject().value(QStringLiteral("stringValue")).toString(), QStringLiteral("pa55"));
    }
};

QTEST_GUILESS_MAIN(SessionFlow)
#include "tst_session_flow.moc"
