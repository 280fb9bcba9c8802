// One round of the green game in the real program under Xvfb against the local emulator, checked with the
// official Node client and, after the next read, in what the screen is given.
#include "support/game_flow.h"

using namespace lakvora;
using namespace lakvora::test;

class GreenFlow : public QObject {
    Q_OBJECT

private slots:
    void oneRoundIsPublishedAndShown()
    {
        GameFlow flow(QStringLiteral("Green Mavelo"), 1, QStringLiteral("wheel_number"), QStringLiteral("last_ten_data"),
                      {3, 1, 4, 1, 5, 9, 2, 6, 5, 3});
        const QString opened = flow.open(QStringLiteral("green"));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));

        const qint64 result = flow.published();
        QVERIFY2(result >= 0 && result <= 9, qPrintable(flow.kiosk.output()));
        QCOMPARE(flow.integer(flow.document().value(QStringLiteral("wheel_number"))), result);
        QList<qint64> expected = flow.startHistory.mid(1);
        expected.append(result);
        QCOMPARE(flow.history(), expected);

        // The read at the next countdown 54 (about a minute on) brings it to the strip.
        QStringList shown;
        for (qint64 n : expected)
            shown.append(QString::number(n));
        const QString line = QStringLiteral("green history read: ") + shown.join(QStringLiteral("   "));
        QVERIFY2(flow.kiosk.waitFor(line, std::chrono::seconds(75)), qPrintable(flow.kiosk.output()));
        QVERIFY2(!flow.kiosk.output().contains(QStringLiteral("Error updating wheel number")), qPrintable(flow.kiosk.output()));
    }
};

QTEST_GUILESS_MAIN(GreenFlow)
#include "tst_green_flow.moc"
