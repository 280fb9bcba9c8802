#pragma once

#include "engine/game_rules.h"
#include "platform/services.h"

#include <QObject>

#include <functional>
#include <optional>

namespace lakvora::engine {

// A game's side of the player document: reading it, publishing each draw with its result record and the
// day's count, mending the history after a read-back, and the day count itself. Every write is made only on
// the copy of the document it builds on, so that nothing published by another device or by an earlier
// attempt is ever overwritten.
class Publication : public QObject {
    Q_OBJECT

public:
    // What the owner is told.
    struct Hooks {
        // A line about malformed stored data; the owner decides how often it is worth saying.
        std::function<void(const QString &line)> problem;
        // The player document is gone: the game ends, saying why.
        std::function<void(const QString &why)> gone;
        // The day count changed.
        std::function<void()> changed;
    };

    Publication(const GameRules &rules, const Services &services, Hooks hooks, QObject *parent = nullptr);

    void setPlayer(const QString &name) { m_player = name; }
    store::DocumentRef playerDocument() const;

    // The player document as stored now; nothing when it cannot be read (said on the console), when it is
    // gone (which the owner is told) or when this object went away meanwhile.
    QCoro::Task<std::optional<store::DocumentSnapshot>> readPlayer();
    // Takes what a read of the player document says about the stored history; the problem of a missing or
    // mistyped history, for the caller to name.
    std::optional<QString> learnBase(const store::DocumentSnapshot &doc);
    // Whether a draw can be published now: reads the document first when no read has succeeded yet, and
    // names an empty history (a missing or mistyped one was named by the read that found it).
    QCoro::Task<bool> ready();
    // Publishes the draw `n`: retried while `mayRetry` says that a read-back can still show it, and
    // recognised by its result record when an attempt whose answer was lost landed after all.
    QCoro::Task<void> publish(int n, std::function<bool()> mayRetry);
    // A mending write of the history, made only if nobody wrote the document since it was read.
    QCoro::Task<void> mendHistory(QList<int> history, store::Revision revision);

    int playCount() const { return m_playCount; }
    // Loads today's count, or creates today's day document when there is none yet.
    QCoro::Task<void> openDay();

private:
    // The stored history a publication builds on: from the latest read of the player document or from
    // our own latest publication, whichever came last, with the document's revision then.
    struct Base {
        enum class State { Unknown, Usable, Empty, Unusable };
        State state = State::Unknown;
        QList<int> history;
        store::Revision revision;
    };
    // Reads the player document afresh for a publication; false when there is nothing to build on (the
    // document is gone or the store cannot be read).
    QCoro::Task<bool> refreshBase();
    QCoro::Task<void> loadCountFor(QString date);
    store::DocumentRef dayDocument(const QString &date) const;

    const GameRules &m_rules;
    Services m_services;
    Hooks m_hooks;
    QString m_player;
    Base m_base;
    int m_playCount = 0;
    // The day the count belongs to; none until it was loaded or written.
    std::optional<QString> m_countDate;
};

} // namespace lakvora::engine
