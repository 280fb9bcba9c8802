#pragma once

// A game's screen in the program's real window over its real game state object on virtual time, with the
// asset pack of the build: what every screen test starts from.
#include "auth/session_rig.h"
#include "engine/player_document.h"
#include "support/screen_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>

namespace lakvora::test {

// An element's name with the rectangle the layout gives it.
using LayoutTable = QList<std::pair<QString, QRectF>>;

// Taps every element of the table but `control`: none may open the exit dialog or move the screen.
inline void tapAllBut(const ScreenWindow &w, const LayoutTable &table, const QString &control)
{
    for (const auto &[name, rect] : table) {
        if (name == control)
            continue;
        w.tap(name);
        QVERIFY2(!w.openDialog("exitDialog"), qPrintable(name));
    }
}

template<typename Provider>
struct GameScreen {
    GameScreen(const char *screen, QSize size, const QString &assets = QStringLiteral(LAKVORA_ASSET_ROOT),
               const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)), const QString &user = QStringLiteral("ana"))
        : rig(assets, start), w(size)
    {
        // Another player: a copy of the rig's own.
        if (user != u"ana") {
            store::Fields fields = rig.document();
            fields.insert_or_assign(player::field::username, user);
            await(rig.fakes.store->set(SessionRig::player(user), fields));
        }
        rig.fakes.preferences.write(prefs::usernameKey, user);
        rig.root->navigator()->go(QLatin1String(screen));
        game = rig.root->games().existing<Provider>();
    }
    // The named animations loaded, every read done.
    void ready(std::initializer_list<const char *> animations)
    {
        for (const char *name : animations)
            QTRY_VERIFY2(w.item(name)->property("ready").toBool(), name);
        settle();
        w.frame();
    }
    // Virtual seconds of the round clock, with the store's completions in between.
    void run(int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            rig.fakes.scheduler.advance(std::chrono::seconds(1));
            settle();
        }
        w.frame();
    }
    // Taps every element of the table: none but `control` does anything, and it opens the exit dialog every
    // time.
    void onlyControlActs(const LayoutTable &table, const char *control)
    {
        const QStringList before = rig.timeline.entries;
        const QStringList moves = rig.moves;
        const int countdown = game->countdown();
        tapAllBut(w, table, QLatin1String(control));
        settle();
        QCOMPARE(rig.timeline.entries, before);
        QCOMPARE(rig.moves, moves);
        QCOMPARE(game->countdown(), countdown);
        QVERIFY(game->running());
        for (int i = 0; i < 2; ++i) {
            w.tap(control);
            QTRY_VERIFY(w.openDialog("exitDialog"));
            QMetaObject::invokeMethod(w.openDialog("exitDialog"), "close");
            QTRY_VERIFY(!w.window->findChild<QObject *>(QStringLiteral("exitDialog")));
        }
        QCOMPARE(rig.moves, moves);
    }
    // Opens the exit dialog from the screen's control and leaves the game by its Exit.
    void leave(const char *control)
    {
        w.tap(control);
        QTRY_VERIFY(w.openDialog("exitDialog"));
        w.tapItem(w.openDialog("exitDialog")->findChild<QQuickItem *>(QStringLiteral("exit")));
    }

    SessionRig rig;
    ScreenWindow w;
    Provider *game = nullptr;
};

// The screen opened by the player with the widest name, with `widest` written into her document, one
// round later: every text stays on its plate and reads on what lies behind it, every picture stays in the
// window.
template<typename Provider>
void checkWidest(const char *screen, QSize size, std::initializer_list<const char *> animations, store::Fields widest)
{
    GameScreen<Provider> s(screen, size, QStringLiteral(LAKVORA_ASSET_ROOT), QDateTime(QDate(2026, 12, 17), QTime(9, 0)), widestName);
    s.ready(animations);
    await(s.rig.fakes.store->update(SessionRig::player(widestName), std::move(widest)));
    s.run(68);
    const QStringList off = textsOffTheirPlates(s.w.window->contentItem()) + picturesOffTheWindow(s.w.window);
    QVERIFY2(off.isEmpty(), qPrintable(off.join(u'\n')));
    const QStringList faint = textsOfLowContrast(s.w.window);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(u'\n')));
}

inline void checkLayout(const ScreenWindow &w, const LayoutTable &table)
{
    w.frame();
    for (const auto &[name, expected] : table) {
        QVERIFY2(w.item(name), qPrintable(QStringLiteral("no item ") + name));
        const QRectF actual = w.rect(name);
        QVERIFY2(near(actual, expected),
                 qPrintable(name + QLatin1Char(' ') + describe(actual) + QStringLiteral(" expected ") + describe(expected)));
    }
}

// A history field of the player document as the rig's store holds it, one text per result.
inline QStringList storedHistory(const store::Fields &fields, const QString &field)
{
    QStringList texts;
    for (int result : player::integerList(store::DocumentSnapshot(player::document(QStringLiteral("x")), fields), field))
        texts.append(QString::number(result));
    return texts;
}

// Each named item is drawn over the ones named before it.
inline void checkStacking(const ScreenWindow &w, const QStringList &backToFront)
{
    QList<QQuickItem *> order;
    paintOrder(w.window->contentItem(), order);
    qsizetype previous = -1;
    for (const QString &name : backToFront) {
        QQuickItem *item = w.item(name);
        QVERIFY2(item, qPrintable(QStringLiteral("no item ") + name));
        const qsizetype at = order.indexOf(item);
        QVERIFY2(at > previous, qPrintable(name + QStringLiteral(" is drawn below the item named before it")));
        previous = at;
    }
}

// An animation file of the pack with a state machine or a number input renamed (and what refers to it),
// so that a screen cannot find it under its own name.
inline void writeRenamed(const QDir &root, const QString &path, const QString &from, const QString &to)
{
    QFile source(QStringLiteral(LAKVORA_ASSET_ROOT "/") + path);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QJsonObject document = QJsonDocument::fromJson(source.readAll()).object();
    const auto rename = [&](QJsonObject &object, const QString &key) {
        if (object.value(key).toString() == from)
            object.insert(key, to);
    };
    QJsonArray machines = document.value(QStringLiteral("stateMachines")).toArray();
    for (QJsonValueRef machineRef : machines) {
        QJsonObject machine = machineRef.toObject();
        rename(machine, QStringLiteral("name"));
        for (const QString &list : {QStringLiteral("inputs"), QStringLiteral("bindings")}) {
            QJsonArray entries = machine.value(list).toArray();
            for (QJsonValueRef entryRef : entries) {
                QJsonObject entry = entryRef.toObject();
                rename(entry, list == QStringLiteral("inputs") ? QStringLiteral("name") : QStringLiteral("input"));
                entryRef = entry;
            }
            machine.insert(list, entries);
        }
        machineRef = machine;
    }
    document.insert(QStringLiteral("stateMachines"), machines);
    QVERIFY(root.mkpath(QFileInfo(path).path()));
    QFile target(root.filePath(path));
    target.remove(); // a link into the pack, never written through
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write(QJsonDocument(document).toJson());
}

// The build's asset pack under `root`, as links to its files, for a test to change some of them.
inline void linkPack(const QDir &root)
{
    const QDir pack(QStringLiteral(LAKVORA_ASSET_ROOT));
    QDirIterator files(pack.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next();
        const QString relative = pack.relativeFilePath(file);
        root.mkpath(QFileInfo(relative).path());
        QFile::link(file, root.filePath(relative));
    }
}

// One part of a screen by itself, made from its module, for a table of the inputs it is given.
struct Part {
    Part(const char *module, const char *declaration)
    {
        startup::prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nimport ") + module + '\n' + declaration, QUrl(QStringLiteral("qrc:/test/Part.qml")));
        root.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!root)
            qFatal("%s", qPrintable(component.errorString()));
    }
    QQuickItem *item(const QString &name) const { return ScreenWindow::find(root.get(), name); }
    QStringList row(const QString &prefix, const char *property = "text") const { return ScreenWindow::row(root.get(), prefix, property); }

    QQmlEngine engine;
    std::unique_ptr<QQuickItem> root;
};

// Height over width, and width over height, of a picture of the pack: boxes that keep its proportions.
inline qreal tall(const char *path)
{
    const QSize size = QImageReader(QStringLiteral(LAKVORA_ASSET_ROOT "/") + QLatin1String(path)).size();
    return qreal(size.height()) / size.width();
}
inline qreal wide(const char *path)
{
    return 1 / tall(path);
}

// "3,7,,1" as a list of texts, empty ones kept.
inline QStringList cells(const char *text)
{
    return QString::fromLatin1(text).split(QLatin1Char(','));
}

} // namespace lakvora::test

// A screen suite's main: the style and the fonts of the program, then the tests.
#define LAKVORA_SCREEN_TEST_MAIN(TestClass)                                                                                                \
    int main(int argc, char *argv[])                                                                                                       \
    {                                                                                                                                      \
        QGuiApplication app(argc, argv);                                                                                                   \
        QQuickStyle::setStyle(QStringLiteral("Material"));                                                                                 \
        lakvora::startup::loadFonts(QStringLiteral(LAKVORA_ASSET_ROOT));                                                                   \
        TestClass test;                                                                                                                    \
        return QTest::qExec(&test, argc, argv);                                                                                            \
    }
