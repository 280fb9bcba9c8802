// Runs the four games' round clocks for many virtual cycles against the embedded store and reports the
// speed and the memory, sampled along the way so that growth per cycle shows.
//   bench_engine [CYCLES]   (default 10000)
#include "golden_game/golden_provider.h"
#include "green_game/provider/game_provider.h"
#include "roullet/rollet_provider.h"
#include "sorat_game/sorat_provider.h"
#include "support/fakes.h"
#include "support/task.h"
#include "engine/player_document.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QTextStream>

#include <sqlite3.h>

using namespace lakvora;

namespace {

qint64 statusKb(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Lets every store call that is ready complete. The embedded store resumes its callers through posted
// calls, so delivering posted events is enough, without asking the operating system for any on each
// virtual second.
void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::sendPostedEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The engine's per-read debug lines would measure the terminal's pipe, not the engine.
    QLoggingCategory::setFilterRules(QStringLiteral("lakvora.*.debug=false"));
    const int cycles = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    QTextStream out(stdout);

    test::Fakes fakes;
    // One player per game, as on four kiosks: games of one player would publish on each other's copy.
    const QStringList players{QStringLiteral("bench-green"), QStringLiteral("bench-golden"), QStringLiteral("bench-roulette"),
                              QStringLiteral("bench-sorat")};
    std::vector<prefs::MemoryPreferences> preferences(4);
    for (int i = 0; i < 4; ++i) {
        preferences[size_t(i)].write(prefs::usernameKey, players[i]);
        test::await(fakes.store->set(playerCollection().doc(players[i]),
                                     {{QStringLiteral("status"), true},
                                      {QStringLiteral("soundStart"), 10},
                                      {QStringLiteral("soundEnd"), 5},
                                      {QStringLiteral("wheel_number"), 3},
                                      {QStringLiteral("last_ten_data"), store::integerArray({3, 1, 4, 1, 5, 9, 2, 6, 5, 3})},
                                      {QStringLiteral("wheel_roullet"), 36},
                                      {QStringLiteral("last_five_data"), store::integerArray({10, 20, 30, 0, 36})},
                                      {QStringLiteral("wheel_number12"), 2},
                                      {QStringLiteral("last_ten_data12"), store::integerArray({8, 4, 5, 9, 4, 6, 7, 7, 9, 2})}}));
    }
    const auto services = [&](int i) {
        Services s = fakes.services();
        s.preferences = &preferences[size_t(i)];
        return s;
    };

    animation::StateMachineController controller(QStringLiteral("wheel"));
    animation::NumberInput *wheel = controller.addInput(QStringLiteral("num"), 0);
    animation::NumberInput *second = controller.addInput(QStringLiteral("second"), 0);
    std::vector<std::unique_ptr<engine::GameState>> games;
    games.push_back(std::make_unique<GameProvider>(services(0)));
    games.push_back(std::make_unique<GoldenProvider>(services(1)));
    games.push_back(std::make_unique<RoulletProvider>(services(2)));
    games.push_back(std::make_unique<SoratProvider>(services(3)));
    for (auto &game : games) {
        game->setWheelInput(wheel);
        game->setSecondInput(second);
        game->startTimer();
        game->getDataFromSP();
    }
    static_cast<GameProvider *>(games[0].get())->generateListX();
    settle();

    const qint64 startKb = statusKb("VmRSS:");
    out << "cycles  seconds  rss_kb\n";
    QElapsedTimer clock;
    clock.start();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        for (int second = 0; second < 68; ++second) {
            fakes.scheduler.advance(std::chrono::seconds(1));
            settle();
        }
        fakes.cues.plays.clear(); // the double's own record, not the engine's memory
        if (cycle % (cycles / 10 > 0 ? cycles / 10 : 1) == 0)
            out << qSetFieldWidth(6) << cycle << qSetFieldWidth(0) << "  " << QString::number(clock.elapsed() / 1000.0, 'f', 2) << "  "
                << statusKb("VmRSS:") << Qt::endl;
    }
    const double seconds = clock.elapsed() / 1000.0;
    // Every draw leaves one result record: the count shows that the rounds really published.
    qint64 records = 0;
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qPrintable(fakes.dir.filePath(QStringLiteral("store.sqlite3"))), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM documents WHERE collection LIKE 'allPlayer/bench-%/wheelNumber'", -1, &count, nullptr);
    if (count && sqlite3_step(count) == SQLITE_ROW)
        records = sqlite3_column_int64(count, 0);
    sqlite3_finalize(count);
    sqlite3_close(db);
    out << "\n"
        << cycles << " cycles of 4 games in " << QString::number(seconds, 'f', 2) << " s: " << QString::number(cycles / seconds, 'f', 0)
        << " cycles/s, " << records << " results published\n"
        << "rss at start " << startKb << " kB, peak " << statusKb("VmHWM:") << " kB, console lines " << fakes.console.lines.size() << "\n";
    return fakes.console.lines.isEmpty() ? 0 : 1;
}
