// The animation format, the player's interface and the motion of every animation of the pack.
#include "platform/animation/animation_runtime.h"
#include "platform/animation/animation_view.h"
#include "support/qml.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <cmath>

using namespace lakvora;
using namespace lakvora::animation;

namespace {

// JSON written with single quotes, which keeps the documents readable here.
QByteArray q(const char *text)
{
    // Every single quote is turned, so a text given here cannot hold an apostrophe. The tests also
    // pass fragments through it, so that what they search for in a document is spelled as the
    // document is.
    return QByteArray(text).replace('\'', '"');
}

// The asset root for the real animations. Tests that point the view at a temporary folder mostly
// set it back to this one.
const QString pack = QStringLiteral(LAKVORA_ASSET_ROOT);

// Reads and parses one animation of the pack for tests that need no view. A file that cannot be
// read or parsed ends the whole program through qFatal, since the function has no document to
// return.
Document load(const QString &path)
{
    QFile file(QDir(pack).filePath(path));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    Parsed parsed = parseDocument(file.readAll(), pack);
    if (!parsed.document)
        qFatal("%s: %s", qPrintable(path), qPrintable(parsed.error));
    // The parsed document is moved out of its optional, which spares a copy of all layers and
    // tracks; `parsed` is not used again.
    return std::move(*parsed.document);
}

// Gives the position because Runtime::attach takes a machine by index. The name must match
// exactly, including a trailing space, and -1 means there is none.
int machineIndex(const Document &d, const QString &name)
{
    for (size_t i = 0; i < d.stateMachines.size(); ++i) {
        if (d.stateMachines[i].name == name)
            return int(i);
    }
    return -1;
}

// Returns -1 for an unknown name. The callers index with the result directly, so they ask only for
// layers that their animation has.
int layerIndex(const Document &d, const QString &name)
{
    for (size_t i = 0; i < d.layers.size(); ++i) {
        if (d.layers[i].name == name)
            return int(i);
    }
    return -1;
}

// The value whose sector stands at `angle` (degrees clockwise from the top) on a wheel turned by `rotation`.
int valueAt(const Document &d, double rotation, double angle = 0)
{
    // Works on a layer called "wheel" with at least one sector; the sector count is a divisor
    // below.
    const Layer &wheel = d.layers[size_t(layerIndex(d, QStringLiteral("wheel")))];
    const int n = int(wheel.sectors.size());
    const double span = 360.0 / n;
    // With ten sectors the span is 36 degrees. A wheel turned by -72 has (0 + 72) / 36 = 2 at the
    // top, so sector 2. Rounding picks the sector whose centre is nearest, which absorbs small
    // errors in the angle.
    const long long i = std::llround((angle - rotation) / span);
    // After many turns i lies far outside the sectors, and the remainder in C++ keeps its sign.
    // For a rotation of 3528 and ten sectors, i is -98, -98 % 10 is -8, and adding 10 gives 2, the
    // same sector as at -72.
    const int index = int(((i % n) + n) % n);
    // Sector 0 need not stand for the number 0. The wheel binding says which value comes first, so
    // with a first value of 1, index 0 reads as 1. Without such a binding counting starts at 0.
    int first = 0;
    for (const StateMachine &m : d.stateMachines)
        for (const Binding &b : m.bindings)
            if (b.map.kind == Mapping::Kind::Wheel)
                first = b.map.first;
    return first + index;
}

// The base that many tests vary by replacing text in it. A replacement that finds nothing leaves
// the document valid without a word, so changing the spacing or the spelling here means checking
// every search text below. The space at the end of 'Number ' is intended: a test looks the name up
// with and without it.
const QByteArray valid = q(
    "{\n"
    "  'format': 'lakvora-animation', 'version': 1, 'width': 100, 'height': 100,\n"
    "  'layers': [{'name': 'dot', 'type': 'shape', 'shape': 'ellipse', 'x': 50, 'y': 50, 'width': 20, 'height': 20, 'color': '#ff0000'}],\n"
    "  'animation': {'duration': 2, 'loop': true, 'tracks': [{'layer': 'dot', 'property': 'scale', 'keys': [[0, 1], [1, 2], [2, 1]]}]},\n"
    "  'stateMachines': [{'name': 'Number ', 'inputs': [{'name': 'go', 'value': 1}],\n"
    "                     'bindings': [{'input': 'go', 'layer': 'dot', 'property': 'x',"
    " 'map': {'type': 'linear', 'scale': 10}, 'duration': 1}]}]\n"
    "}");

// Shows `viewQml` (an AnimationView named "view") over black in a 400x400 window and returns the view once
// it has loaded, or null.
AnimationView *showView(QQuickView &window, const QString &viewQml)
{
    // The engine is prepared before the source is set, because loading the source already resolves
    // the import of Lakvora.
    test::prepareQml(*window.engine());
    window.resize(400, 400);
    // The QML travels inside the URL, so no file is needed. Percent-encoding keeps its quotes,
    // braces and line breaks intact. The black rectangle is what the pixel tests take as "nothing
    // drawn".
    window.setSource(QUrl(QStringLiteral("data:text/plain,")
                          + QString::fromLatin1(QUrl::toPercentEncoding(
                              QStringLiteral("import QtQuick\nimport Lakvora\nRectangle { color: \"black\"; width: 400; height: 400\n")
                              + viewQml + QStringLiteral(" }")))));
    // Mistakes in the QML end here with the first error logged; value(0) also copes with an empty
    // error list.
    if (window.status() != QQuickView::Ready) {
        qWarning().noquote() << window.errors().value(0).toString();
        return nullptr;
    }
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return nullptr;
    // The view is found by its objectName, so `viewQml` has to set it to "view". Its animation
    // file may still be loading when the window is exposed, hence the second wait.
    auto *view = window.rootObject()->findChild<AnimationView *>(QStringLiteral("view"));
    if (!view || !QTest::qWaitFor([view] { return view->ready(); }))
        return nullptr;
    return view;
}

// Shows `document`, written under assets/ of `root` beside the test's own pictures, filling the window.
// The pack is the asset root again afterwards.
AnimationView *showDocument(QQuickView &window, const QTemporaryDir &root, const QByteArray &document)
{
    // Paths in documents and sources must lie under assets/, so the folder is made inside the
    // temporary root.
    QDir(root.path()).mkpath(QStringLiteral("assets"));
    QFile file(root.filePath(QStringLiteral("assets/shown.riv")));
    // A short write counts as a failure too; otherwise a cut-off document would show up later as a
    // puzzling parse error.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
        return nullptr;
    // Closing flushes the buffer. The view opens the file by itself and could otherwise find it
    // empty.
    file.close();
    // The root is shared by all views, so it is changed just around the loading. When showView
    // returns a view, that view is ready and has its document and pictures, so putting the pack
    // back does not disturb it.
    AnimationView::setAssetRoot(root.path());
    AnimationView *view =
        showView(window, QStringLiteral("AnimationView { objectName: \"view\"; anchors.fill: parent; source: \"assets/shown.riv\" }"));
    AnimationView::setAssetRoot(pack);
    return view;
}

} // namespace

// The tests share `m_root` for the files they write, and through AnimationView also a static asset
// root and cache folder. A test that shows views therefore sets the root it needs instead of
// relying on what the one before left. Tests of pure motion drive a Runtime with times of their
// own and need neither a window nor real waiting.
class AnimationTest : public QObject {
    Q_OBJECT

private slots:
    // A failure in initTestCase keeps Qt Test from running the others, which would write into a
    // folder that does not exist.
    void initTestCase() { QVERIFY(m_root.isValid()); }

    void malformedDocumentsShowNothing_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("reason");
        // Each row but the first and the last spoils this one document, so the reason expected
        // beside it can come only from that change.
        const QByteArray good = valid;
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << QStringLiteral("not JSON");
        QTest::newRow("unknown field") << QByteArray(good).replace("\"width\": 100,", "\"width\": 100, \"script\": \"x\",")
                                       << QStringLiteral("unknown field \"script\"");
        QTest::newRow("unknown layer field") << QByteArray(good).replace("\"color\": \"#ff0000\"",
                                                                         "\"color\": \"#ff0000\", \"url\": \"http://x\"")
                                             << QStringLiteral("unknown field \"url\"");
        QTest::newRow("wrong version") << QByteArray(good).replace("\"version\": 1", "\"version\": 2") << QStringLiteral("version 2");
        // The colour goes together with the shape it belonged to, which leaves the absent picture
        // as the thing to complain about.
        QTest::newRow("missing image") << QByteArray(good)
                                              .replace(q("'type': 'shape', 'shape': 'ellipse'"),
                                                       q("'type': 'image', 'image': 'assets/none.png'"))
                                              .replace(q(", 'color': '#ff0000'"), "")
                                       << QStringLiteral("missing image assets/none.png");
        // Here the complaint is about where the path leads, not about whether a file is there, so
        // the reason differs from the row above.
        QTest::newRow("image outside the assets")
            << QByteArray(good)
                   .replace(q("'type': 'shape', 'shape': 'ellipse'"), q("'type': 'image', 'image': '/etc/passwd'"))
                   .replace(q(", 'color': '#ff0000'"), "")
            << QStringLiteral("must be a path under assets/");
        QTest::newRow("pivot not a number") << QByteArray(good).replace("\"color\": \"#ff0000\"",
                                                                        "\"color\": \"#ff0000\", \"pivotX\": \"middle\"")
                                            << QStringLiteral("pivotX: must be a number");
        QTest::newRow("unknown input") << QByteArray(good).replace("\"input\": \"go\"", "\"input\": \"stop\"")
                                       << QStringLiteral("no input named \"stop\"");
        QTest::newRow("unknown easing") << QByteArray(good).replace("\"duration\": 1}", "\"duration\": 1, \"easing\": \"wobbly\"}")
                                        << QStringLiteral("unknown easing");
        // An empty document tells the test to write no file at all.
        QTest::newRow("no such file") << QByteArray() << QStringLiteral("cannot read");
    }
    void malformedDocumentsShowNothing()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, reason);
        // The row's name becomes the file name, for example assets/test/wrong_version.riv, so that
        // no row meets a file written for another.
        const QString path = QStringLiteral("assets/test/%1.riv").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_'));
        if (!document.isEmpty()) {
            QDir(m_root.path()).mkpath(QStringLiteral("assets/test"));
            // The file object ends with this block, which closes and flushes it before the view
            // reads.
            QFile file(m_root.filePath(path));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document);
        }
        AnimationView::setAssetRoot(m_root.path());
        AnimationView view;
        // Both spies are connected before the source is set, so that a signal sent during
        // setSource would be counted as well.
        QSignalSpy loaded(&view, &AnimationView::loaded);
        QSignalSpy failed(&view, &AnimationView::failed);
        // Has to be announced before the warning comes. Qt Test also fails the row if it never
        // comes, so this checks the text too: path and reason are escaped to match literally, and
        // ".*" leaves room for detail between them.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(
                QStringLiteral("^Animation %1 not shown: .*%2").arg(QRegularExpression::escape(path), QRegularExpression::escape(reason))));
        view.setSource(path);
        // The failure may be reported later from the event loop, so the count is polled.
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!view.ready());
        QCOMPARE(loaded.count(), 0);
    }

    void aValidDocumentLoadsOnce()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("assets/test"));
        QFile file(m_root.filePath(QStringLiteral("assets/test/valid.riv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(valid);
        file.close();
        AnimationView::setAssetRoot(m_root.path());
        AnimationView view;
        QSignalSpy loaded(&view, &AnimationView::loaded);
        view.setSource(QStringLiteral("assets/test/valid.riv"));
        QTRY_COMPARE(loaded.count(), 1);
        // Gives a second `loaded` signal time to turn up; without the wait the next check would
        // prove nothing.
        QTest::qWait(50);
        QCOMPARE(loaded.count(), 1);

        // The interface: names exactly, trailing space and all.
        auto *animation = loaded[0][0].value<Animation *>();
        // Names are not trimmed: the machine is called "Number " and the lookup without the space
        // has to give null.
        QVERIFY(!animation->createController(QStringLiteral("Number")));
        StateMachineController *controller = animation->createController(QStringLiteral("Number "));
        QVERIFY(controller);
        QVERIFY(!controller->findInput(QStringLiteral("Go")));
        NumberInput *go = controller->findInput(QStringLiteral("go"));
        QVERIFY(go);
        QSignalSpy changed(go, &NumberInput::valueChanged);
        // The input starts at 1 in the document, so this is no change and must not be signalled.
        go->setValue(1); // the value it holds
        QCOMPARE(changed.count(), 0);
        // Set before the controller is attached; the position checked at the end shows that the
        // value was not lost.
        go->setValue(3);
        QCOMPARE(changed.count(), 1);

        // The default animation runs until a state machine is attached; then only the machine moves.
        Runtime *runtime = view.runtime();
        // Counted from zero, this is 50 loops of 2 s and half a second more, halfway between scale
        // 1 and scale 2. The limit of 1.2 is left loose on purpose, as an exact value is not the
        // point here.
        const double t = 100.5;
        runtime->advance(t);
        QVERIFY(runtime->layer(0).scale > 1.2);
        animation->attach(controller);
        // Ten seconds are five whole loops, so the default animation would stand at the same
        // enlarged scale again. A scale of 1 therefore shows that it has stopped. The binding
        // takes 1 s, so x has arrived as well.
        runtime->advance(t + 10);
        QCOMPARE(runtime->layer(0).scale, 1.0);
        // The value set before the attachment took effect: x = 50 + 10 * 3.
        QCOMPARE(runtime->layer(0).x, 80.0);
    }

    // A file shown again at the same scale is ready the moment its view is made (a screen opened again
    // has its wheel in its first frame) and shares the first view's document; another scale, or a file
    // changed meanwhile, is read and drawn anew.
    void aFileShownAgainIsReadyAtOnce()
    {
        QDir(m_root.path()).mkpath(QStringLiteral("assets/test"));
        const QString path = m_root.filePath(QStringLiteral("assets/test/again.riv"));
        // The file is closed when the lambda returns, so a view made next reads all of it. A
        // QVERIFY that fails in here leaves just the lambda, though the test is still marked as
        // failed.
        const auto write = [&](const QByteArray &content) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content);
        };
        write(valid);
        AnimationView::setAssetRoot(m_root.path());
        // The size comes before the source, because the scale to draw at follows from it: 200
        // pixels for the 100 units of the artboard make a scale of 2.
        const auto viewOf = [](double side) {
            auto view = std::make_unique<AnimationView>();
            view->setSize(QSizeF(side, side));
            view->setSource(QStringLiteral("assets/test/again.riv"));
            return view;
        };
        const auto first = viewOf(200);
        // The check runs before the event loop gets a turn, so it tells a file read in the
        // background from one that was already at hand.
        QVERIFY(!first->ready());
        QTRY_VERIFY(first->ready());

        // Made while the first view is still alive, and ready without any waiting.
        const auto again = viewOf(200);
        QVERIFY(again->ready());
        // The two pointers are compared, so this demands the very same document and not an equal
        // copy.
        QCOMPARE(again->document(), first->document());

        // At 800 pixels the scale is 8 instead of 2, so the layers drawn for the first view do not
        // fit.
        const auto larger = viewOf(800);
        QVERIFY(!larger->ready());
        QTRY_VERIFY(larger->ready());

        // Path and size stay the same and just the content differs, so a lookup by name and scale
        // alone would return the old document.
        write(QByteArray(valid).replace(q("'width': 100, 'height': 100"), q("'width': 100, 'height': 50")));
        const auto changed = viewOf(200);
        QVERIFY(!changed->ready());
        QTRY_VERIFY(changed->ready());
        // The halved height proves that the new content was read.
        QCOMPARE(changed->document()->height, 50.0);
        AnimationView::setAssetRoot(pack);
    }

    // A file drawn at a scale in an earlier run is read back from the cache folder and shown at once. A
    // changed file, a changed picture of one of its layers, another scale, or a kept copy that is not whole
    // is drawn again, on a worker.
    void aFileDrawnInAnEarlierRunIsReadyAtOnce()
    {
        // A folder of its own, empty at the start, so that the number of kept files can be
        // checked.
        QTemporaryDir cache;
        QDir(m_root.path()).mkpath(QStringLiteral("assets/test"));
        const QString path = m_root.filePath(QStringLiteral("assets/test/kept.riv"));
        const QString picture = m_root.filePath(QStringLiteral("assets/test/kept.png"));
        const auto write = [&](const QString &file, const QByteArray &content) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(content);
        };
        // The two pictures painted below differ in colour and in side length, 16 and then 20.
        const auto paint = [&](const QColor &colour, int side) {
            QImage image(side, side, QImage::Format_ARGB32);
            image.fill(colour);
            QVERIFY(image.save(picture));
        };
        // Puts an image layer before the dot, so that what is drawn depends on a second file
        // besides the document.
        const QByteArray withPicture = QByteArray(valid).replace(
            q("'layers': ["),
            q("'layers': [{'name': 'face', 'type': 'image', 'image': 'assets/test/kept.png', 'x': 30, 'y': 30, 'width': 40, "
              "'height': 40}, "));
        write(path, withPicture);
        paint(QColor(0, 200, 0), 16);
        AnimationView::setAssetRoot(m_root.path());
        AnimationView::setCacheFolder(cache.path());
        const auto viewOf = [](double side) {
            auto view = std::make_unique<AnimationView>();
            view->setSize(QSizeF(side, side));
            view->setSource(QStringLiteral("assets/test/kept.riv"));
            return view;
        };
        // Drawn on a worker, and kept once drawn.
        const auto kept = [&] { return QDir(cache.path()).entryList({QStringLiteral("*.layers")}, QDir::Files); };
        // Forgetting the files in memory imitates a new run: just the cache folder could still
        // make a view ready at once. If one is, nothing was drawn and the result is false.
        // Otherwise it waits for the drawing and for a kept file to exist.
        const auto drawnAnew = [&](double side) {
            AnimationView::forgetFiles();
            const auto view = viewOf(side);
            if (view->ready())
                return false;
            return QTest::qWaitFor([&] { return view->ready(); }) && QTest::qWaitFor([&] { return !kept().isEmpty(); });
        };
        // The answer is taken right after the view is made, before the event loop turns, so true
        // means that the layers came from the folder.
        const auto readBack = [&](double side) {
            AnimationView::forgetFiles();
            return viewOf(side)->ready();
        };
        QVERIFY(drawnAnew(200));
        QCOMPARE(kept().size(), 1);
        QVERIFY(readBack(200));
        // A second time, because reading a kept copy must not use it up.
        QVERIFY(readBack(200));
        // The copy kept for 200 pixels must not serve 800.
        QVERIFY(drawnAnew(800));
        QVERIFY(readBack(800));

        // A new height changes the document itself; the picture is still the old one.
        write(path, QByteArray(withPicture).replace(q("'width': 100, 'height': 100"), q("'width': 100, 'height': 50")));
        QVERIFY(drawnAnew(200));
        QVERIFY(readBack(200));
        QTest::qWait(20); // a new time for the picture, whatever the file system's resolution
        // This time the document stays untouched, so the picture's change alone has to make the
        // kept copy stale.
        paint(QColor(200, 0, 0), 20);
        QVERIFY(drawnAnew(200));
        QVERIFY(readBack(200));

        // Cutting the copies in half imitates writes that were broken off. They still exist under
        // their names, so they must be recognised as incomplete by what they hold.
        for (const QString &file : kept()) {
            QFile cut(cache.filePath(file));
            QVERIFY(cut.open(QIODevice::ReadWrite));
            QVERIFY(cut.resize(cut.size() / 2));
        }
        QThreadPool::globalInstance()->waitForDone();
        AnimationView::forgetFiles();
        QVERIFY(!viewOf(200)->ready());
        // The last view is gone already, but the drawing it started may still be running. It has
        // to end before the cache folder is unset and the temporary one removed.
        QThreadPool::globalInstance()->waitForDone();
        AnimationView::setCacheFolder({});
        AnimationView::setAssetRoot(pack);
    }

    void everyAnimationOfThePackLoads_data()
    {
        // An empty `machine` marks an animation that moves by itself and takes no input; for these
        // the duration is checked instead.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("machine");
        QTest::addColumn<QStringList>("inputs");
        QTest::newRow("green wheel") << QStringLiteral("assets/green_game/rive/08-01main.riv") << QStringLiteral("State Machine 1")
                                     << QStringList{QStringLiteral("num")};
        QTest::newRow("green slider") << QStringLiteral("assets/green_game/rive/middle_slider.riv") << QStringLiteral("slider")
                                      << QStringList{QStringLiteral("slide")};
        QTest::newRow("golden wheel") << QStringLiteral("assets/golden_game/rive/wheel.riv") << QStringLiteral("wheel")
                                      << QStringList{QStringLiteral("wheeln")};
        // The space at the end belongs to the input's name.
        QTest::newRow("golden centre") << QStringLiteral("assets/golden_game/rive/wheel_midel.riv") << QStringLiteral("State Machine 1")
                                       << QStringList{QStringLiteral("Number ")};
        // Two inputs, listed in the document's order, since the lists are compared element by
        // element.
        QTest::newRow("roulette wheel") << QStringLiteral("assets/roullet/rive/roullete_wheel.riv") << QStringLiteral("State Machine 1")
                                        << QStringList{QStringLiteral("number"), QStringLiteral("angel")};
        QTest::newRow("Sorat wheel") << QStringLiteral("assets/sorat_game/rive/sorate.riv") << QStringLiteral("State Machine 1")
                                     << QStringList{QStringLiteral("Input")};
        for (const char *path :
             {"assets/auth/logo_animation.riv", "assets/green_game/rive/name.riv", "assets/golden_game/rive/casino_arrow.riv",
              "assets/golden_game/rive/tovrin.riv", "assets/golden_game/rive/board.riv"})
            QTest::newRow(path) << QString::fromLatin1(path) << QString() << QStringList{};
        // The digits are ten separate files, num_0 to num_9, and each gets a row of its own.
        for (int n = 0; n <= 9; ++n)
            QTest::newRow(qPrintable(QStringLiteral("num_%1").arg(n)))
                << QStringLiteral("assets/golden_game/rive/num_%1.riv").arg(n) << QString() << QStringList{};
    }
    void everyAnimationOfThePackLoads()
    {
        QFETCH(QString, path);
        QFETCH(QString, machine);
        QFETCH(QStringList, inputs);
        const Document d = load(path);
        if (machine.isEmpty()) {
            QVERIFY(d.animation.duration > 0);
            return;
        }
        // Checked before the index is used: -1 turned into size_t would read far outside the list.
        const int index = machineIndex(d, machine);
        QVERIFY(index >= 0);
        QStringList names;
        for (const Input &input : d.stateMachines[size_t(index)].inputs)
            names.append(input.name);
        QCOMPARE(names, inputs);
    }

    void wheelsComeToRestOnTheResult_data()
    {
        // `low` and `high` are the first and last number on the wheel, both included: 0 to 37
        // gives the roulette 38 pockets, while Sorat counts from 1 to 12.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("green") << QStringLiteral("assets/green_game/rive/08-01main.riv") << QStringLiteral("num") << 0 << 9;
        QTest::newRow("golden") << QStringLiteral("assets/golden_game/rive/wheel.riv") << QStringLiteral("wheeln") << 0 << 9;
        QTest::newRow("roulette") << QStringLiteral("assets/roullet/rive/roullete_wheel.riv") << QStringLiteral("number") << 0 << 37;
        QTest::newRow("Sorat") << QStringLiteral("assets/sorat_game/rive/sorate.riv") << QStringLiteral("Input") << 1 << 12;
    }
    void wheelsComeToRestOnTheResult()
    {
        QFETCH(QString, path);
        QFETCH(QString, input);
        QFETCH(int, low);
        QFETCH(int, high);
        const Document d = load(path);
        // The machine is looked up by the input it owns, so the rows need not name it. If none has
        // the input, the result is the number of machines, which is no valid index.
        const int machine =
            int(std::find_if(d.stateMachines.begin(), d.stateMachines.end(),
                             [&](const StateMachine &m) {
                                 return std::any_of(m.inputs.begin(), m.inputs.end(), [&](const Input &i) { return i.name == input; });
                             })
                - d.stateMachines.begin());
        const int wheel = layerIndex(d, QStringLiteral("wheel"));
        Runtime runtime(d);
        runtime.attach(machine, 0);
        double t = 0;
        // Goes once through every number on virtual time. Half a second after a new value
        // advance() must still report motion, and 20 s after it none; then the number at the top
        // is the value set.
        for (int value = low; value <= high; ++value) {
            runtime.setInput(input, value, t);
            QVERIFY(runtime.advance(t + 0.5)); // on its way
            t += 20;
            QVERIFY(!runtime.advance(t));
            QCOMPARE(valueAt(d, runtime.layer(wheel).rotation), value);
        }
        // The same result twice: one past it for a second, then back, ending on it.
        runtime.setInput(input, high, t); // same value: the input would not even report it; nothing moves
        // A repeated result would not move the wheel, so the number after it is set for a second
        // to start a turn. Before that turn has ended the wanted number is set again.
        runtime.setInput(input, high + 1, t);
        runtime.advance(t + 1);
        runtime.setInput(input, high, t + 1);
        // The time always moves forwards: this is 29 s after the last value was set, long enough
        // to come to rest.
        t += 30;
        runtime.advance(t);
        QCOMPARE(valueAt(d, runtime.layer(wheel).rotation), high);
        // Out of range wraps around the wheel: one past the last shows the first.
        runtime.setInput(input, high + 1, t);
        // On the green wheel high + 1 is 10, which falls on sector 0 and shows 0; on Sorat's, 13
        // shows 1.
        runtime.advance(t + 30);
        QCOMPARE(valueAt(d, runtime.layer(wheel).rotation), low);
        // A new value mid-spin retargets from where the wheel stands, without a jump.
        t += 40;
        runtime.setInput(input, low + 3, t);
        runtime.advance(t + 1);
        const double midway = runtime.layer(wheel).rotation;
        // The new target is set at the same moment for which the rotation was just read. Advancing
        // to that moment again must give exactly the same rotation, as no time has passed; a spin
        // restarted from its old origin would differ.
        runtime.setInput(input, low + 1, t + 1);
        runtime.advance(t + 1);
        QCOMPARE(runtime.layer(wheel).rotation, midway);
        // After the interrupted spin the wheel must still settle on the second target, not on the
        // first.
        runtime.advance(t + 40);
        QCOMPARE(valueAt(d, runtime.layer(wheel).rotation), low + 1);
    }

    void theRouletteAngleMovesThePictureNotThePocket()
    {
        const Document d = load(QStringLiteral("assets/roullet/rive/roullete_wheel.riv"));
        const int wheel = layerIndex(d, QStringLiteral("wheel")), ball = layerIndex(d, QStringLiteral("ball"));
        QList<double> rotations;
        // Each angle gets a fresh runtime, so that no position is carried over from the one before
        // and the three results can be compared.
        for (int angle : {0, 95, 271}) {
            Runtime runtime(d);
            runtime.attach(0, 0);
            runtime.setInput(QStringLiteral("number"), 17, 0);
            // "angel" is the input's name in the animation file and has to be spelled like that
            // here.
            runtime.setInput(QStringLiteral("angel"), angle, 0);
            runtime.advance(30);
            // The ball sits at `angle` from the top; the pocket under it is the result.
            QCOMPARE(std::fmod(runtime.layer(ball).rotation + 360, 360.0), double(angle));
            // The ball's own rotation is passed as the angle, so the value read is the pocket
            // below the ball and not the one at the top.
            QCOMPARE(valueAt(d, runtime.layer(wheel).rotation, runtime.layer(ball).rotation), 17);
            // Adding two turns keeps the number positive for a wheel turned back by up to 720
            // degrees, because fmod keeps the sign of its first argument.
            rotations.append(std::fmod(runtime.layer(wheel).rotation + 720, 360.0));
        }
        // The same pocket under a ball in different places needs a different turn of the wheel.
        // Equal rotations would mean that the angle had no effect on it.
        QVERIFY(rotations[0] != rotations[1] && rotations[1] != rotations[2]);
    }

    void theSliderAndTheCentreAnswerTwoAndOne()
    {
        const Document slider = load(QStringLiteral("assets/green_game/rive/middle_slider.riv"));
        Runtime runtime(slider);
        runtime.attach(0, 0);
        const int knob = layerIndex(slider, QStringLiteral("knob"));
        // The resting place is read from the runtime and not written as a number, so the picture
        // may be rearranged without changing the test.
        const double rest = runtime.layer(knob).x;
        runtime.setInput(QStringLiteral("slide"), 2, 0);
        runtime.advance(5);
        // Value 2 moves the knob to the right by more than 100 units of the artboard.
        QVERIFY(runtime.layer(knob).x > rest + 100);
        runtime.setInput(QStringLiteral("slide"), 1, 5);
        runtime.advance(10);
        // Value 1 brings it back to exactly where it started, so the motion leaves no remainder.
        QCOMPARE(runtime.layer(knob).x, rest);
    }

    void drawnInAWindow()
    {
        AnimationView::setAssetRoot(pack);
        QQuickView window;
        // Uses the interface as the screens do, from QML: the controller is made and attached in
        // onLoaded and the input is set there.
        AnimationView *view = showView(
            window,
            QStringLiteral("AnimationView { objectName: \"view\"; anchors.fill: parent; source: \"assets/green_game/rive/08-01main.riv\"\n"
                           "  onLoaded: (animation) => { const c = animation.createController(\"State Machine 1\"); animation.attach(c);"
                           " c.findInput(\"num\").value = 7 } }"));
        QVERIFY(view);
        // A ready view need not have reached the screen yet, so the window is grabbed until its
        // middle is no longer black.
        QTRY_VERIFY(window.grabWindow().pixelColor(200, 200) != QColor(Qt::black));
        // The wheel's green shows where the artboard lies.
        const QImage shot = window.grabWindow();
        // Samples 28 by 28 points, 784 in all. A point counts when its green exceeds its red by
        // more than 40, which white, grey and gold do not. More than 100 must do so.
        int greenish = 0;
        for (int y = 60; y < 340; y += 10)
            for (int x = 60; x < 340; x += 10)
                greenish += shot.pixelColor(x, y).green() > shot.pixelColor(x, y).red() + 40;
        QVERIFY(greenish > 100);

        // Motion only while it can be seen: hidden, the frames stop, also for a new value; shown again,
        // the spin goes on.
        QVERIFY(view->running()); // still turning to 7
        view->setVisible(false);
        QVERIFY(!view->running());
        // A new value normally starts a turn. While hidden it may be stored but must not start the
        // frames again.
        view->findChild<StateMachineController *>()->findInput(QStringLiteral("num"))->setValue(3);
        QVERIFY(!view->running());
        view->setVisible(true);
        QVERIFY(view->running());
    }

    // While its layers move, a view away from the window's corner is still drawn in its own box, also by
    // the software renderer (the one the offscreen platform and the gallery use).
    void movingLayersStayInTheirBox()
    {
        AnimationView::setAssetRoot(pack);
        QQuickView window;
        // The view takes up just the lower right quarter of the window, so layers drawn relative
        // to the window's corner would show in the other three.
        AnimationView *view = showView(
            window,
            QStringLiteral("AnimationView { objectName: \"view\"; x: 200; y: 200; width: 200; height: 200; source: "
                           "\"assets/green_game/rive/08-01main.riv\"\n"
                           "  onLoaded: (animation) => { const c = animation.createController(\"State Machine 1\"); animation.attach(c);"
                           " c.findInput(\"num\").value = 7 } }"));
        QVERIFY(view);
        // Without motion the test would be pointless, so it makes sure first that the wheel is
        // still turning.
        QVERIFY(view->running());
        QTest::qWait(200); // frames of the turn
        const QImage shot = window.grabWindow();
        int outside = 0, inside = 0;
        // Samples lie at 5, 15, 25 and so on, which puts none on the border at 200. The view's
        // quarter holds 400 of the 1600, and more than half of those must be drawn.
        for (int y = 5; y < 400; y += 10) {
            for (int x = 5; x < 400; x += 10) {
                const bool drawn = shot.pixelColor(x, y) != QColor(Qt::black);
                (x >= 200 && y >= 200 ? inside : outside) += drawn;
            }
        }
        QCOMPARE(outside, 0);
        QVERIFY(inside > 200);
    }

    // A layer turns and scales about its pivot when it has one, else about its own centre.
    void layersTurnAndScaleAboutTheirPivot_data()
    {
        // The dot lies at (50, 20), which is pixel (200, 80). A quarter turn about (50, 50) takes
        // its offset (0, -30) to (30, 0), so it shows at (80, 50), pixel (320, 200).
        QTest::addColumn<QByteArray>("transform");
        QTest::addColumn<QPoint>("centre"); // where the dot shows in the 400x400 window (4 pixels a unit)
        QTest::newRow("turned about its centre") << q("'rotation': 90") << QPoint(200, 80);
        QTest::newRow("turned about the middle") << q("'rotation': 90, 'pivotX': 50, 'pivotY': 50") << QPoint(320, 200);
        QTest::newRow("turned back about the middle") << q("'rotation': -90, 'pivotX': 50, 'pivotY': 50") << QPoint(80, 200);
        // Scaling moves the dot as well as shrinking it: the offset of 30 units from the pivot
        // becomes 15, so it lies at (50, 35), pixel (200, 140).
        QTest::newRow("halved towards the middle") << q("'scale': 0.5, 'pivotX': 50, 'pivotY': 50") << QPoint(200, 140);
        // Half a turn about (70, 20) takes the offset (-20, 0) to (20, 0), which puts the dot at
        // (90, 20), pixel (360, 80).
        QTest::newRow("pivot off to one side") << q("'rotation': 180, 'pivotX': 70, 'pivotY': 20") << QPoint(360, 80);
    }
    void layersTurnAndScaleAboutTheirPivot()
    {
        QFETCH(QByteArray, transform);
        QFETCH(QPoint, centre);
        QTemporaryDir root;
        QQuickView window;
        // The row's fields are inserted into the layer as they are, after the comma that ends the
        // colour.
        AnimationView *view = showDocument(window, root,
                                           q("{'format': 'lakvora-animation', 'version': 1, 'width': 100, 'height': 100,\n"
                                             " 'layers': [{'name': 'dot', 'type': 'shape', 'shape': 'ellipse', 'x': 50, 'y': 20,"
                                             " 'width': 10, 'height': 10, 'color': '#ff0000', ")
                                               + transform + "}]}");
        QVERIFY(view);
        QTRY_VERIFY(window.grabWindow().pixelColor(centre) == QColor(Qt::red));
        // Drawn there only: the red pixels lie around that point.
        const QImage shot = window.grabWindow();
        // The dot has a radius of 5 units, 20 pixels. The farthest point of such a circle is about
        // 28 away in Manhattan distance, so 40 leaves some room and still excludes a second dot
        // elsewhere.
        for (int y = 0; y < 400; y += 4) {
            for (int x = 0; x < 400; x += 4) {
                if (shot.pixelColor(x, y) == QColor(Qt::red))
                    QVERIFY2((QPoint(x, y) - centre).manhattanLength() < 40, qPrintable(QStringLiteral("red at %1,%2").arg(x).arg(y)));
            }
        }
    }

    // A wheel with a hole leaves its middle open, so that an animation behind it shows; one without is
    // drawn to its centre; a hole as large as the wheel is refused.
    void aWheelsHoleShowsWhatLiesBehind_data()
    {
        QTest::addColumn<QByteArray>("hole");
        // An alpha of 255 means painted, 0 means open, and -1 is no alpha at all but marks the row
        // that must not parse.
        QTest::addColumn<int>("alphaAtCentre"); // -1: refused
        QTest::newRow("none") << QByteArray() << 255;
        QTest::newRow("a fifth") << QByteArray(", 'hole': 0.2") << 0;
        QTest::newRow("too large") << QByteArray(", 'hole': 0.95") << -1;
    }
    void aWheelsHoleShowsWhatLiesBehind()
    {
        QFETCH(QByteArray, hole);
        QFETCH(int, alphaAtCentre);
        // No window is needed: the document is parsed and its layers are drawn straight into
        // images, whose alpha can be read. A grab of the window would show just the blended
        // colour.
        const Parsed parsed = parseDocument(q("{'format': 'lakvora-animation', 'version': 1, 'width': 200, 'height': 200,"
                                              " 'layers': [{'name': 'wheel', 'type': 'wheel', 'x': 100, 'y': 100, 'radius': 90,"
                                              " 'rim': '#d4a017', 'sectors': [{'label': '0', 'color': '#111111'},"
                                              " {'label': '1', 'color': '#b8860b'}]")
                                                + q(hole.constData()) + "}]}",
                                            pack);
        if (alphaAtCentre < 0) {
            QVERIFY(!parsed.document);
            // Checks the reason as well, so that a document refused for something else does not
            // pass.
            QVERIFY2(parsed.error.contains(QStringLiteral("hole")), qPrintable(parsed.error));
            return;
        }
        QVERIFY2(parsed.document, qPrintable(parsed.error));
        // One image comes back for each layer, here a single one, drawn at one pixel a unit.
        const std::vector<QImage> layers = renderLayers(*parsed.document, pack, 1.0);
        QCOMPARE(layers.size(), size_t(1));
        const QImage &wheel = layers.front();
        QCOMPARE(qAlpha(wheel.pixel(wheel.width() / 2, wheel.height() / 2)), alphaAtCentre);
        // The sectors are still there outside the hole.
        QCOMPARE(qAlpha(wheel.pixel(wheel.width() / 2, wheel.height() / 5)), 255);
    }

    // A turned and enlarged picture is sampled smoothly: stripes with hard edges, drawn at a slant, show
    // colours between their two (the software renderer once sampled the nearest pixel only).
    void turnedPicturesAreSmoothed()
    {
        QTemporaryDir root;
        QDir(root.path()).mkpath(QStringLiteral("assets"));
        QImage stripes(40, 40, QImage::Format_RGB32);
        // Stripes 4 pixels wide in pure red and pure blue. The source has no other colour, so any
        // other seen later was mixed while drawing.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                stripes.setPixel(x, y, (x / 4) % 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        QVERIFY(stripes.save(root.filePath(QStringLiteral("assets/stripes.png"))));
        QQuickView window;
        // The picture's 40 pixels cover 60 units, 240 pixels on screen, so it is enlarged six
        // times as well as turned.
        AnimationView *view = showDocument(window, root,
                                           q("{'format': 'lakvora-animation', 'version': 1, 'width': 100, 'height': 100,\n"
                                             " 'layers': [{'name': 'stripes', 'type': 'image', 'image': 'assets/stripes.png',"
                                             " 'x': 50, 'y': 50, 'width': 60, 'height': 60, 'rotation': 30}]}"));
        QVERIFY(view);
        QTRY_VERIFY(window.grabWindow().pixelColor(200, 200) != QColor(Qt::black));
        const QImage shot = window.grabWindow();
        // The sampled square reaches 60 pixels from the middle each way, its corners 85. The
        // picture's nearest edge is 120 away at any turn, so the black background cannot add mixed
        // colours.
        int between = 0, seen = 0;
        // The middle of the picture, well inside its turned edges.
        for (int y = 140; y < 260; ++y) {
            for (int x = 140; x < 260; ++x) {
                const QRgb c = shot.pixel(x, y);
                ++seen;
                between += c != qRgb(255, 0, 0) && c != qRgb(0, 0, 255);
            }
        }
        // Of the 14400 pixels more than 2880 must be mixed. Taking the nearest source pixel would
        // leave next to none.
        QVERIFY2(between > seen / 5, qPrintable(QStringLiteral("%1 of %2 pixels between the two colours").arg(between).arg(seen)));
    }

    void aLoopingDefaultAnimationRunsOnlyWhileVisible()
    {
        AnimationView::setAssetRoot(pack);
        QQuickView window;
        test::prepareQml(*window.engine());
        window.resize(300, 300);
        // The view is itself the root of this QML, which is why it is taken from rootObject()
        // below and not searched for by name.
        window.setSource(QUrl(
            QStringLiteral("data:text/plain,")
            + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("import QtQuick\nimport Lakvora\nAnimationView { width: 300; "
                                                                         "height: 300; source: \"assets/auth/logo_animation.riv\" }")))));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *view = qobject_cast<AnimationView *>(window.rootObject());
        // The loop starts by itself once the file has loaded; no controller is attached here.
        QTRY_VERIFY(view->running());
        view->setVisible(false);
        QVERIFY(!view->running());
        view->setVisible(true);
        QVERIFY(view->running());
    }

    // A loop draws a frame only when it moves a pixel: a dot drifting a tenth of a pixel in a second is
    // left alone, one crossing its box is drawn on most ticks.
    void aLoopDrawsOnlyFramesThatChangeAPixel_data()
    {
        // `travel` is in pixels, as the artboard and the window both measure 400; 0 stands for the
        // drift of a tenth.
        QTest::addColumn<int>("travel");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("a tenth of a pixel") << 0 << false;
        QTest::newRow("across the box") << 80 << true;
    }
    void aLoopDrawsOnlyFramesThatChangeAPixel()
    {
        QFETCH(int, travel);
        QFETCH(bool, drawn);
        QQuickView window;
        // The end key is written as 100.1 and then replaced as text. A travel of 80 makes it 180,
        // so the dot crosses 80 pixels each second; a travel of 0 puts 100.1 back.
        const QByteArray document =
            q("{'format': 'lakvora-animation', 'version': 1, 'width': 400, 'height': 400,"
              " 'layers': [{'name': 'dot', 'type': 'shape', 'shape': 'ellipse', 'x': 100, 'y': 200, 'width': 40, 'height': 40,"
              " 'color': '#ff0000'}],"
              " 'animation': {'duration': 1, 'loop': true, 'tracks': [{'layer': 'dot', 'property': 'x', 'keys': [[0, 100], [1, 100.1]]}]}}")
                .replace("100.1", QByteArray::number(travel == 0 ? 100.1 : 100 + travel));
        AnimationView *view = showDocument(window, m_root, document);
        QVERIFY(view);
        // The animation counts as running even when no frame is drawn, so the counting can start
        // from here in both rows.
        QTRY_VERIFY(view->running());
        QTest::qWait(100); // the first frames, which show the loaded file
        int frames = 0;
        // frameSwapped comes once for each frame shown, so it counts real drawing and not ticks of
        // the animation.
        connect(&window, &QQuickWindow::frameSwapped, this, [&frames] { ++frames; });
        QTest::qWait(800);
        QVERIFY(view->running());
        // The limits are loose in both directions: four frames in 800 ms allow for a slow machine,
        // and one frame in the other row allows for a redraw that the window asks for itself.
        if (drawn)
            QVERIFY2(frames >= 4, qPrintable(QString::number(frames)));
        else
            QVERIFY2(frames <= 1, qPrintable(QString::number(frames)));
    }

private:
    // Lives as long as the test object, so files written by one test stay until all have run; the
    // folder is then removed.
    QTemporaryDir m_root;
};

int main(int argc, char *argv[])
{
    // Has to be set before the application object exists, because its constructor picks the
    // platform plugin. This is why the program has its own main. It also replaces a value from
    // outside, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AnimationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_animation.moc"
