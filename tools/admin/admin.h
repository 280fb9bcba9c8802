#pragma once

#include "platform/store/document_store.h"

#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>
#include <optional>

namespace lakvora::admin {

// What one field of a player document does wrong, and the command that mends it.
struct Problem {
    QString field;
    QString problem;
    QString fix;
    bool operator==(const Problem &) const = default;
};

// Every field that would refuse a sign-in or stop a game, for the player `name`.
QList<Problem> checkPlayer(const QString &name, const store::Fields &fields);

// A complete player document, every field with its type.
store::Fields newPlayer(const QString &name, const QString &passwordHash, const QStringList &games, bool status, int soundStart);

// A terminal that the live view draws on whole, with the keys typed at it.
class Screen {
public:
    virtual ~Screen() = default;
    // Columns and rows.
    virtual QSize size() const = 0;
    // The whole screen anew, one text a row.
    virtual void show(const QStringList &rows) = 0;
    // Called on the event loop with each key typed.
    std::function<void(QChar)> onKey;
};

struct Io {
    QTextStream &out;
    QTextStream &err;
    // The password typed or piped on standard input; nothing when there is none.
    std::function<std::optional<QString>(const QString &prompt)> readPassword;
    // Typed at a terminal, unseen: a new password is asked twice.
    bool confirmPassword = false;
    // A line typed at a terminal in answer to `prompt`; nothing without a terminal (or when unset).
    std::function<std::optional<QString>(const QString &prompt)> askAtTerminal = {};
    // The terminal to draw on, when standard input and output are one; nothing otherwise (or when unset).
    std::function<std::unique_ptr<Screen>()> openScreen = {};
};

// Result records do not name their game: the game whose history chains to the record's, newest first
// from the player document's history fields (games that share a history are named together), else
// what the history's shape tells, else "?". One name per record, in the records' order.
QStringList gamesOfRecords(const store::Fields &player, const std::vector<store::DocumentSnapshot> &records);

// The shortest password the tool stores.
constexpr int minimumPasswordLength = 6;

// Exit statuses.
enum Status { Ok = 0, Failed = 1, Usage = 2, NoPlayer = 3 };
// Exit statuses of "health", in the convention of monitoring plugins.
enum HealthStatus { HealthOk = 0, HealthWarning = 1, HealthCritical = 2, HealthUnknown = 3 };

// The refusal of a command line that is not UTF-8 (names would be stored garbled), or nothing.
std::optional<QString> undecodableArgument(const QList<QByteArray> &arguments);

// Runs one command line (arguments without the program name) to its end.
// `configFiles`: the configuration files whose store settings apply, the machine's first.
int run(const QStringList &arguments, const QProcessEnvironment &environment, Io &io, const QStringList &configFiles = {});

} // namespace lakvora::admin
