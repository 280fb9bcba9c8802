#pragma once

// One round of a game in the real program against the local emulator: the player document is written by
// the official Node client, the kiosk signs in by its stored session, opens the game from the selection,
// and the official client reads back what the round published.
#include "auth/session_layout.h"
#include "platform/store/local/typed_json.h"
#include "support/emulator.h"
#include "support/kiosk.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace lakvora::test {

struct GameFlow {
    // `tile`: the game's place in the selection's first row; `resultField`/`historyField`: what it publishes.
    GameFlow(QString game, int tile, QString resultField, QString historyField, QList<qint64> history)
        : game(std::move(game))
        , tile(tile)
        , resultField(std::move(resultField))
        , historyField(std::move(historyField))
        , startHistory(std::move(history))
    {
    }

    // Up to the game's screen; empty on success, else what failed.
    QString open(const QString &consoleLine)
    {
        if (QString error = emulator.start(); !error.isEmpty())
            return error;
        project = Emulator::freshProjectId();
        QString error;
        store::Fields fields{{QStringLiteral("username"), QStringLiteral("ana")},
                             {QStringLiteral("password"), QStringLiteral("secret")},
                             {QStringLiteral("status"), true},
                             {QStringLiteral("loginSession"), token},
                             {QStringLiteral("gameNames"), store::Array{game}},
                             {QStringLiteral("soundStart"), 10},
                             {resultField, startHistory.last()},
                             {historyField, store::integerArray(std::vector<qint64>(startHistory.begin(), startHistory.end()))}};
        runPeer(emulator.host(), {QStringLiteral("write"), project, QStringLiteral("allPlayer/ana")}, store::local::encodeFields(fields),
                &error);
        if (!error.isEmpty())
            return error;
        if (QString failed = kiosk.start(emulator.host(), project, QStringLiteral("ana"), token, QSize(1280, 800)); !failed.isEmpty())
            return failed;
        if (!kiosk.waitFor(QStringLiteral("to \"GameSelect\""), std::chrono::seconds(30)))
            return QStringLiteral("no game selection: ") + kiosk.output();
        // The list is read when the selection opens; a tap before that is ignored.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1500)
            QTest::qWait(100);
        kiosk.tap(layout::selectTile(QSizeF(kiosk.screen()), 0, tile).center());
        if (!kiosk.waitFor(consoleLine + QLatin1Char('\n'), std::chrono::seconds(10)))
            return QStringLiteral("the game did not open: ") + kiosk.output();
        return {};
    }

    // The player document as the official client reads it.
    QJsonObject document()
    {
        QString error;
        const QByteArray out = runPeer(emulator.host(), {QStringLiteral("read"), project, QStringLiteral("allPlayer/ana")}, {}, &error);
        return QJsonDocument::fromJson(out).object();
    }
    static qint64 integer(const QJsonValue &typed)
    {
        return typed.toObject().value(QStringLiteral("integerValue")).toString().toLongLong();
    }
    QList<qint64> history()
    {
        QList<qint64> out;
        const QJsonArray values = document()
                                      .value(historyField)
                                      .toObject()
                                      .value(QStringLiteral("arrayValue"))
                                      .toObject()
                                      .value(QStringLiteral("values"))
                                      .toArray();
        for (const QJsonValue v : values)
            out.append(integer(v));
        return out;
    }

    // Waits for the first publication (countdown 51 of the first pass, some 15 s after opening) and returns
    // the published result, or -1.
    qint64 published(std::chrono::seconds limit = std::chrono::seconds(40))
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < std::chrono::milliseconds(limit).count()) {
            const QList<qint64> now = history();
            if (!now.isEmpty() && now != startHistory)
                return now.last();
            QTest::qWait(500);
        }
        return -1;
    }

    Emulator emulator;
    Kiosk kiosk;
    QString project;
    const QString token = QStringLiteral("6f1c2d9e-8f5b-4c1a-9d3e-2b7a5c4e1f00");
    QString game;
    int tile;
    QString resultField, historyField;
    QList<qint64> startHistory;
};

} // namespace lakvora::test
