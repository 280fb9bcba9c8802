/*
 * Runs one game object at a time on virtual time, against an embedded store, and lets a test look
 * at what it did. A Rig writes the player "ana", builds the game from the fakes' services and
 * hooks up a wheel whose changes it records; tests then call open() and step the clock with run()
 * or runTo(). Each step advances the fake scheduler by one second and settles the work it set off
 * before the state is read. The helpers check the results from outside the game, partly through
 * the store and partly by opening its SQLite file directly.
 */
#pragma once

#include "engine/player_document.h"
#include "golden_game/golden_provider.h"
#include "green_game/provider/game_provider.h"
#include "roullet/rollet_provider.h"
#include "sorat_game/sorat_provider.h"
#include "support/fakes.h"
#include "support/player_fixture.h"
#include "support/task.h"

#include <QCoreApplication>

#include <functional>

namespace lakvora::test {

// The name is both the key for gameKind() and the label of a test row. The factory returns the
// common base class, so one test body can serve all the games.
struct GameKind {
    const char *name;
    std::function<std::unique_ptr<engine::GameState>(Services)> make;
};

// Tests that take their rows from this table pick up a new entry by themselves. Names are compared
// with case, hence "Sorat" with a capital.
inline const GameKind gameKinds[] = {
    {"green", [](Services s) { return std::make_unique<GameProvider>(std::move(s)); }},
    {"golden", [](Services s) { return std::make_unique<GoldenProvider>(std::move(s)); }},
    {"roulette", [](Services s) { return std::make_unique<RoulletProvider>(std::move(s)); }},
    {"Sorat", [](Services s) { return std::make_unique<SoratProvider>(std::move(s)); }},
};

// Returns a reference into the table, which Rig keeps for its whole life. An unknown name ends the
// process, and as qFatal does not return, no value is needed after the loop.
inline const GameKind &gameKind(const QString &name)
{
    for (const GameKind &kind : gameKinds) {
        if (name == QLatin1String(kind.name))
            return kind;
    }
    qFatal("no game %s", qPrintable(name));
}

// The result records of a player, oldest first.
inline std::vector<store::Fields> publishedRecords(store::DocumentStore &store, const store::DocumentRef &player)
{
    std::vector<store::Fields> records;
    // The list arrives newest first, so each record goes in at the front. At most 10000 records
    // are read.
    for (const store::DocumentSnapshot &record :
         await(store.list(player.collection(player::record::collection), player::record::createdDate, 10000)))
        records.insert(records.begin(), record.fields());
    return records;
}

// The published state agrees with itself: each record's history is the one before it with one result
// added (nothing erased, nothing published twice), the player document shows the newest record, and the
// day count counts the records. Empty when it does, else what is wrong.
inline QString publicationProblem(store::DocumentStore &store, const store::DocumentRef &player, const engine::GameRules &rules,
                                  std::vector<qint64> history, const QString &day)
{
    // A value that is not a list of integers becomes an empty list, so it shows up as a mismatch
    // and does not stop the check.
    const auto integers = [](const store::Value &value) { return value.toIntegerList().value_or(std::vector<qint64>{}); };
    const std::vector<store::Fields> records = publishedRecords(store, player);
    // `history` begins as the list from before the first record and is carried forward. With three
    // places, {3, 1, 4} and a result of 5 give {1, 4, 5}, which the record must hold. It must not
    // be empty when there are records, since its first element is erased.
    for (size_t i = 0; i < records.size(); ++i) {
        const qint64 n = *records[i].at(QStringLiteral("winNumber")).toInteger();
        history.erase(history.begin());
        history.push_back(n);
        if (integers(records[i].at(QStringLiteral("lasttendata"))) != history)
            return QStringLiteral("record %1 (%2) does not build on the one before: %3")
                .arg(i)
                .arg(n)
                .arg(records[i].at(QStringLiteral("lasttendata")).debugText());
    }
    const store::DocumentSnapshot doc = await(store.get(player));
    if (integers(*doc.field(rules.historyField)) != history)
        return QStringLiteral("the history %1 is not the newest record's").arg(doc.field(rules.historyField)->debugText());
    if (!records.empty() && doc.field(rules.resultField)->toInteger() != records.back().at(QStringLiteral("winNumber")).toInteger())
        return QStringLiteral("the result %1 is not the newest record's").arg(doc.field(rules.resultField)->debugText());
    const std::optional<store::DocumentSnapshot> count = await(store.find(player.collection(QStringLiteral("timePlayed")).doc(day)));
    // No day document counts as 0. A document whose "timeCount" is missing or not an integer
    // counts as -1, which no number of records can equal.
    const qint64 counted = count ? count->field(QStringLiteral("timeCount")).value_or(store::Value()).toInteger().value_or(-1) : 0;
    // A game that opened on a new day counts 1 before its first publication.
    if (counted != qint64(records.size()) && !(records.empty() && counted == 1))
        return QStringLiteral("the day count %1 is not the %2 records").arg(counted).arg(records.size());
    return {};
}

struct Tick {
    int countdown;
    QStringList cues;
};

// One game state object on virtual time, the embedded store, fake cues and a wheel animation's inputs.
struct Rig {
    // The player and the remembered user name are written before the game is made. Without inputs
    // attached the clock still runs but the wheel has nothing to turn.
    explicit Rig(const QString &kindName, const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)), bool attachInputs = true)
        : fakes(start), kind(gameKind(kindName))
    {
        writePlayer(playerFields());
        fakes.preferences.write(prefs::usernameKey, QStringLiteral("ana"));
        game = kind.make(fakes.services());
        // The inputs report changes of value, so setting a number that is already held adds
        // nothing to these lists.
        QObject::connect(wheel, &animation::NumberInput::valueChanged, [this](double v) { wheelValues.append(v); });
        QObject::connect(second, &animation::NumberInput::valueChanged, [this](double v) { secondValues.append(v); });
        if (attachInputs)
            attach();
    }

    void attach()
    {
        game->setWheelController(&controller);
        game->setWheelInput(wheel);
        game->setSecondInput(second); // Sorat's round never sets it
    }

    // What a game screen does when it is first shown.
    void open()
    {
        game->startTimer();
        game->getDataFromSP();
        // Among the four games the green one alone has a list of multipliers to fill when its
        // screen opens.
        if (auto *green = qobject_cast<GameProvider *>(game.get()))
            green->generateListX();
        settle();
    }

    // Returns one entry per second: the countdown shown after it and the cues played during it,
    // found by remembering how many had been played before. Advancing second by second keeps the
    // work of one tick from mixing with the next.
    QList<Tick> run(int seconds)
    {
        QList<Tick> ticks;
        for (int i = 0; i < seconds; ++i) {
            const qsizetype played = fakes.cues.plays.size();
            fakes.scheduler.advance(std::chrono::seconds(1));
            settle();
            ticks.append({game->countdown(), fakes.cues.plays.mid(played)});
        }
        return ticks;
    }

    // Runs until the countdown shows `value` (at most two cycles).
    void runTo(int value)
    {
        // A step is taken before the comparison, so asking for the value already showing goes on
        // to its next appearance. The 140 steps cover two cycles of 68 seconds. With a stopped
        // clock the value never changes and the process is ended.
        for (int i = 0; i < 140; ++i) {
            run(1);
            if (game->countdown() == value)
                return;
        }
        qFatal("countdown never reached %d", value);
    }

    store::DocumentRef player() const { return playerCollection().doc(QStringLiteral("ana")); }
    store::DocumentRef day(const QString &date) const { return player().collection(QStringLiteral("timePlayed")).doc(date); }
    void writePlayer(store::Fields fields) { await(fakes.store->set(player(), std::move(fields))); }
    void updatePlayer(store::Fields fields) { await(fakes.store->update(player(), std::move(fields))); }
    store::DocumentSnapshot read(const store::DocumentRef &doc) { return await(fakes.store->get(doc)); }
    // A missing field reads as a null value, and list() turns a field that is missing or is no
    // list of integers into an empty list.
    store::Value field(const store::DocumentRef &doc, const QString &name) { return read(doc).field(name).value_or(store::Value()); }
    std::vector<qint64> list(const QString &name) { return field(player(), name).toIntegerList().value_or(std::vector<qint64>{}); }

    // Declared first and so destroyed last: the game uses these services until its own end.
    Fakes fakes;
    const GameKind &kind;
    std::unique_ptr<engine::GameState> game;
    // Must stand before the two inputs, which are created from it while the members are being
    // initialised.
    animation::StateMachineController controller{QStringLiteral("State Machine 1")};
    animation::NumberInput *wheel = controller.addInput(QStringLiteral("num"), 0);
    animation::NumberInput *second = controller.addInput(QStringLiteral("second"), 0);
    QList<double> wheelValues;
    QList<double> secondValues;
};

} // namespace lakvora::test

#include "platform/store/local/typed_json.h"

#include <sqlite3.h>

namespace lakvora::test {

// The result records of the player "ana" in the rig's embedded store, oldest first.
inline std::vector<store::Fields> resultRecords(Rig &rig)
{
    std::vector<store::Fields> records;
    // A second, read-only connection to the file, so what is counted is what the store has really
    // written, without going through the store's own code or the faults placed in its backend.
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qPrintable(rig.fakes.dir.filePath(QStringLiteral("store.sqlite3"))), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT fields FROM documents WHERE collection = 'allPlayer/ana/wheelNumber' ORDER BY created_ms, rowid", -1,
                       &select, nullptr);
    // Preparing a statement that names rowid fails on such a table and leaves the pointer null.
    // The second query then orders by creation time alone.
    if (!select) // WITHOUT ROWID table
        sqlite3_prepare_v2(db, "SELECT fields FROM documents WHERE collection = 'allPlayer/ana/wheelNumber' ORDER BY created_ms", -1,
                           &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        // The byte array copies the column, since SQLite's pointer is good only until the next
        // step.
        const QByteArray json(static_cast<const char *>(sqlite3_column_blob(select, 0)), sqlite3_column_bytes(select, 0));
        records.push_back(store::local::decodeFields(json));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return records;
}

// Deletes a document behind the program's back, as an operator's console does.
inline void deleteDocument(Rig &rig, const store::DocumentRef &doc)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(qPrintable(rig.fakes.dir.filePath(QStringLiteral("store.sqlite3"))), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt *remove = nullptr;
    // Matches one collection and one id exactly, so documents in collections below the deleted one
    // stay. That is why the result records of a deleted player can still be counted.
    sqlite3_prepare_v2(db, "DELETE FROM documents WHERE collection = ?1 AND id = ?2", -1, &remove, nullptr);
    const QByteArray collection = doc.parent().path().toUtf8(), id = doc.id().toUtf8();
    sqlite3_bind_text(remove, 1, collection.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(remove, 2, id.constData(), -1, SQLITE_TRANSIENT);
    // Deleting a row that is not there also ends in SQLITE_DONE, so a missing document passes
    // silently.
    if (sqlite3_step(remove) != SQLITE_DONE)
        qFatal("cannot delete %s: %s", qPrintable(doc.path()), sqlite3_errmsg(db));
    sqlite3_finalize(remove);
    sqlite3_close(db);
}

} // namespace lakvora::test
