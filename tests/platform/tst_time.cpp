#include "platform/time/formats.h"
#include "platform/time/random.h"
#include "platform/time/scheduler.h"
#include "platform/time/turn_end.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace lakvora::time;
using namespace std::chrono_literals;

namespace {

// Counts the posted calls the application receives while it lives.
struct PostedCalls : QObject {
    int calls = 0;
    PostedCalls() { QCoreApplication::instance()->installEventFilter(this); }
    ~PostedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        calls += event->type() == QEvent::MetaCall;
        return false;
    }
};

} // namespace

class TimeTest : public QObject {
    Q_OBJECT

private slots:
    void manualSchedulerFiresInOrderOfDueTime()
    {
        ManualScheduler s;
        QStringList log;
        s.periodic(1000ms, [&] { log << QStringLiteral("tick@%1").arg(s.elapsed().count()); });
        s.once(1500ms, [&] { log << QStringLiteral("once@%1").arg(s.elapsed().count()); });
        s.once(1000ms, [&] { log << QStringLiteral("second once@%1").arg(s.elapsed().count()); });
        s.advance(3000ms);
        QCOMPARE(log, (QStringList{QStringLiteral("tick@1000"), QStringLiteral("second once@1000"), QStringLiteral("once@1500"),
                                   QStringLiteral("tick@2000"), QStringLiteral("tick@3000")}));
        QCOMPARE(s.elapsed(), 3000ms);
        QCOMPARE(s.now(), QDateTime(QDate(2026, 12, 17), QTime(9, 0, 3)));
    }

    // The round clock's restart: a tick cancels its own timer and starts a new one within the tick.
    void cancelAndRestartInsideATick()
    {
        ManualScheduler s;
        QList<qint64> ticks;
        Scheduler::TimerId timer = 0;
        std::function<void()> tick;
        tick = [&] {
            ticks << s.elapsed().count();
            if (ticks.size() == 2) {
                s.cancel(timer);
                timer = s.periodic(1000ms, tick);
            }
        };
        timer = s.periodic(1000ms, tick);
        s.advance(4000ms);
        QCOMPARE(ticks, (QList<qint64>{1000, 2000, 3000, 4000}));
        QCOMPARE(s.activeTimers(), 1);
    }

    // On a busy machine every callback runs late; a clock that restarts itself from its late tick still
    // keeps its one-second grid, and so does a one-shot started there: lateness is absorbed, never added.
    void lateTicksKeepTheGrid()
    {
        ManualScheduler s;
        s.setLateness(7ms);
        QList<qint64> ticks, delayed;
        Scheduler::TimerId timer = 0;
        std::function<void()> tick;
        tick = [&] {
            ticks << s.elapsed().count();
            if (ticks.size() % 68 == 0) {
                s.cancel(timer);
                timer = s.periodic(1000ms, tick);
                s.once(1000ms, [&] { delayed << s.elapsed().count(); });
            }
        };
        timer = s.periodic(1000ms, tick);
        s.advance(3600s + 100ms);
        QCOMPARE(ticks.size(), 3600);
        for (int i = 0; i < ticks.size(); ++i)
            QCOMPARE(ticks[i], (i + 1) * 1000 + 7);
        QCOMPARE(delayed.size(), 52);
        QCOMPARE(delayed.first(), 69 * 1000 + 7);
    }

    // A timer started outside any callback counts from now, late or not.
    void timersStartedOutsideCallbacksCountFromNow()
    {
        ManualScheduler s;
        s.setLateness(7ms);
        s.advance(500ms);
        QList<qint64> fired;
        s.once(1000ms, [&] { fired << s.elapsed().count(); });
        s.advance(2000ms);
        QCOMPARE(fired, QList<qint64>{1507});
    }

    void oneShotsStartedByCallbacksFireInTheSameAdvance()
    {
        ManualScheduler s;
        int fired = 0;
        s.once(500ms, [&] { s.once(1000ms, [&] { ++fired; }); });
        s.advance(1499ms);
        QCOMPARE(fired, 0);
        s.advance(1ms);
        QCOMPARE(fired, 1);
        QCOMPARE(s.activeTimers(), 0);
    }

    void cancelledTimersStaySilent()
    {
        ManualScheduler s;
        int fired = 0;
        const auto id = s.once(100ms, [&] { ++fired; });
        s.cancel(id);
        s.cancel(id);
        s.cancel(12345);
        s.advance(1s);
        QCOMPARE(fired, 0);
    }

    void qtSchedulerRunsAndCancels()
    {
        QtScheduler s;
        int periodic = 0;
        bool once = false;
        const auto id = s.periodic(10ms, [&] { ++periodic; });
        s.once(15ms, [&] { once = true; });
        QTRY_VERIFY(once && periodic >= 2);
        s.cancel(id);
        const int seen = periodic;
        QTest::qWait(50);
        QCOMPARE(periodic, seen);
    }

    // Work asked for at the end of the turn runs in the order asked, on one posted event however many ask,
    // without the work whose context is gone; work asked for while it runs waits for an event of its own.
    void turnEndWorkSharesOnePostedEvent()
    {
        PostedCalls counter;
        std::vector<int> order;
        QObject kept;
        auto *gone = new QObject;
        atTurnEnd(&kept, [&] { order.push_back(1); });
        atTurnEnd(gone, [&] { order.push_back(2); });
        atTurnEnd(nullptr, [&] {
            order.push_back(3);
            atTurnEnd(nullptr, [&] { order.push_back(5); });
        });
        atTurnEnd(&kept, [&] { order.push_back(4); });
        delete gone;
        QVERIFY(order.empty());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (std::vector<int>{1, 3, 4}));
        QCOMPARE(counter.calls, 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (std::vector<int>{1, 3, 4, 5}));
        QCOMPARE(counter.calls, 2);
    }

    // A notice asked for while turn-end work runs (the store's answer changing a game) runs once that work is
    // over, on the same posted event, and not before the rest of it; asked for at any other time, or inside
    // a timer's callback, it waits for the turn's end as other work does. A notice of a context gone is
    // skipped.
    void aNoticeOfTurnEndWorkRunsInTheSameTurn()
    {
        PostedCalls counter;
        std::vector<int> order;
        auto *gone = new QObject;
        atTurnEnd(nullptr, [&] {
            order.push_back(1);
            noticeAtTurnEnd(nullptr, [&] { order.push_back(3); });
            noticeAtTurnEnd(gone, [&] { order.push_back(4); });
            atTurnEnd(nullptr, [&] { order.push_back(5); });
        });
        atTurnEnd(nullptr, [&] {
            order.push_back(2);
            delete gone;
        });
        noticeAtTurnEnd(nullptr, [&] { order.push_back(0); });
        QVERIFY(order.empty());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (std::vector<int>{1, 2, 0, 3}));
        QCOMPARE(counter.calls, 1);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (std::vector<int>{1, 2, 0, 3, 5}));

        order.clear();
        ManualScheduler manual;
        manual.once(1s, [&] {
            noticeAtTurnEnd(nullptr, [&] { order.push_back(2); });
            order.push_back(1);
        });
        manual.advance(1s);
        QCOMPARE(order, (std::vector<int>{1, 2}));
    }

    // Work asked for inside a timer's callback runs when the callback returns, with no posted event, on
    // virtual and on real time; work asked for while it runs waits for a posted turn as before.
    void turnEndWorkOfATimerRunsWhenItsCallbackReturns()
    {
        PostedCalls counter;
        std::vector<int> order;
        const auto tick = [&](int first) {
            return [&order, first] {
                atTurnEnd(nullptr, [&order, first] {
                    order.push_back(first + 1);
                    atTurnEnd(nullptr, [&order, first] { order.push_back(first + 2); });
                });
                order.push_back(first);
            };
        };
        ManualScheduler manual;
        manual.once(1s, tick(10));
        manual.advance(1s);
        QCOMPARE(order, (std::vector<int>{10, 11}));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(order, (std::vector<int>{10, 11, 12}));
        QtScheduler real;
        real.once(0ms, tick(20));
        QTRY_COMPARE(order.size(), size_t(6));
        QCOMPARE(order, (std::vector<int>{10, 11, 12, 20, 21, 22}));
        // One posted event for each second piece of work only.
        QCOMPARE(counter.calls, 2);
    }

    // A callback that waits in an event loop of its own for turn-end work gets it there, not only when
    // the callback returns, which would never come.
    void turnEndWorkReachesAnEventLoopInsideACallback()
    {
        ManualScheduler manual;
        bool ran = false, timedOut = false;
        manual.once(1s, [&] {
            QEventLoop loop;
            atTurnEnd(&loop, [&] {
                ran = true;
                loop.quit();
            });
            QTimer::singleShot(5000, &loop, [&] {
                timedOut = true;
                loop.quit();
            });
            loop.exec();
        });
        manual.advance(1s);
        QVERIFY(ran);
        QVERIFY(!timedOut);
    }

    void formats_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("clock");
        const QDate d(2026, 3, 7);
        QTest::newRow("afternoon plus a minute")
            << QDateTime(d, QTime(13, 5, 40)).addSecs(60) << QStringLiteral("2026-03-07") << QStringLiteral("01:06");
        QTest::newRow("after midnight") << QDateTime(d, QTime(0, 20, 0)).addSecs(60) << QStringLiteral("2026-03-07")
                                        << QStringLiteral("12:21");
        QTest::newRow("noon") << QDateTime(d, QTime(11, 59, 30)).addSecs(60) << QStringLiteral("2026-03-07") << QStringLiteral("12:00");
        QTest::newRow("late evening") << QDateTime(d, QTime(23, 59, 59)) << QStringLiteral("2026-03-07") << QStringLiteral("11:59");
        QTest::newRow("morning") << QDateTime(QDate(2026, 12, 31), QTime(9, 7)) << QStringLiteral("2026-12-31") << QStringLiteral("09:07");
        // Moments in UTC, as the clock gives them, show in the machine's zone (five and a half hours ahead).
        QTest::newRow("UTC evening, next local day")
            << QDateTime(d, QTime(20, 0), Qt::UTC) << QStringLiteral("2026-03-08") << QStringLiteral("01:30");
        QTest::newRow("UTC morning") << QDateTime(d, QTime(6, 45), Qt::UTC) << QStringLiteral("2026-03-07") << QStringLiteral("12:15");
    }

    void formats()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, day);
        QFETCH(QString, clock);
        QCOMPARE(dayId(moment), day);
        QCOMPARE(clock12(moment), clock);
    }

    // The zone in force when a day id is made or a time shown decides, without a restart: a kiosk whose zone
    // is changed while it runs counts its next draw under the new zone's date (it used to keep the zone it
    // first read).
    void aChangedZoneIsFollowed_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("clock");
        QTest::newRow("ten hours behind UTC") << QByteArray("<-10>10") << QStringLiteral("2026-03-07") << QStringLiteral("10:00");
        QTest::newRow("UTC") << QByteArray("UTC0") << QStringLiteral("2026-03-07") << QStringLiteral("08:00");
        QTest::newRow("back to the first zone") << QByteArray("<+0530>-5:30") << QStringLiteral("2026-03-08") << QStringLiteral("01:30");
    }
    void aChangedZoneIsFollowed()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, day);
        QFETCH(QString, clock);
        const QDateTime moment(QDate(2026, 3, 7), QTime(20, 0), Qt::UTC);
        QCOMPARE(dayId(moment), QStringLiteral("2026-03-08"));
        const auto restore = qScopeGuard([] { qputenv("TZ", "<+0530>-5:30"); });
        qputenv("TZ", zone);
        QCOMPARE(dayId(moment), day);
        QCOMPARE(clock12(moment), clock);
        QCOMPARE(local(moment).offsetFromUtc(), QDateTime(QDate(2026, 3, 7), QTime(12, 0)).offsetFromUtc());
    }

    void randomIsRepeatableWithASeedAndStaysInRange()
    {
        Random a(42), b(42);
        QList<int> seen;
        for (int i = 0; i < 1000; ++i) {
            const int x = a.below(38);
            QCOMPARE(x, b.below(38));
            QVERIFY(x >= 0 && x < 38);
            seen << x;
        }
        QVERIFY(seen.contains(0) && seen.contains(37));
    }

    void shuffleKeepsTheElements()
    {
        Random r(7);
        QList<int> list;
        for (int i = 0; i < 100; ++i)
            list << i;
        QList<int> shuffled = list;
        r.shuffle(shuffled);
        QVERIFY(shuffled != list);
        std::sort(shuffled.begin(), shuffled.end());
        QCOMPARE(shuffled, list);
    }
};

int main(int argc, char *argv[])
{
    // A zone away from UTC, set before anything reads the machine's zone, so that a moment shown in UTC
    // instead of local time shows.
    qputenv("TZ", "<+0530>-5:30");
    QCoreApplication app(argc, argv);
    TimeTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_time.moc"
