// CPU time and frame rate of the animation player beside a bare Qt Quick window with one rotating image,
// in one run: a wheel kept spinning, and default animations looping. Run under Xvfb (bench/animation/run).
//   bench_animation [SECONDS_PER_SCENE]   (default 6; three rounds)
#include "platform/animation/animation_view.h"
#include "support/qml.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <vector>

using namespace lakvora;

namespace {

// Sums user and system time over all threads of the process, so rendering done off the GUI thread
// counts too. With 2 s + 300000 µs of user and 1 s + 250000 µs of system time it gives 3.55.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// cpuPercent is relative to one core, so several busy threads can take it above 100.
struct Figures {
    double cpuPercent;
    double fps;
};

Figures measure(const QString &qml, int seconds)
{
    QQuickView view;
    test::prepareQml(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.resize(1280, 720);
    // Percent-encoding leaves pure ASCII, so fromLatin1 loses nothing, and the scene's line
    // breaks, quotes and spaces survive inside the URL.
    view.setSource(QUrl(QStringLiteral("data:text/plain,") + QString::fromLatin1(QUrl::toPercentEncoding(qml))));
    if (view.status() != QQuickView::Ready)
        qFatal("%s", qPrintable(view.errors().value(0).toString()));
    view.show();
    // Let the file load and the first frames settle.
    QEventLoop warm;
    QTimer::singleShot(1500, &warm, &QEventLoop::quit);
    warm.exec();
    int frames = 0;
    // Connected only after the warm-up, so its frames are not counted. Under the threaded render
    // loop the signal comes from the render thread; a direct connection counts there, without
    // posting an event to the GUI thread for each frame.
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view, [&] { ++frames; }, Qt::DirectConnection);
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // For example, 0.9 s of CPU and 360 frames over 6 s give 15 % and 60 fps.
    return {100 * (cpuSeconds() - before) / seconds, double(frames) / seconds};
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 6;
    // Must come before the first measure(): the player scenes name their sources relative to this
    // root, while the bare scene spells out the full path.
    animation::AnimationView::setAssetRoot(QStringLiteral(LAKVORA_ASSET_ROOT));
    QTextStream out(stdout);

    const QString bare =
        QStringLiteral("import QtQuick\nRectangle { color: 'black'\n"
                       "  Image { anchors.centerIn: parent; width: 500; height: 500; source: 'file://" LAKVORA_ASSET_ROOT
                       "/assets/sorat_game/icons/sun.png'\n"
                       "    RotationAnimation on rotation { from: 0; to: 360; duration: 3000; loops: Animation.Infinite } } }");
    // input has to be set before turn(), which writes through it. The call in onLoaded takes n
    // from 0 to 3; the modulo keeps n within 0 to 9.
    const QString spinning = QStringLiteral(
        "import QtQuick\nimport Lakvora\nRectangle { color: 'black'\n"
        "  AnimationView { anchors.centerIn: parent; width: 500; height: 500; source: 'assets/green_game/rive/08-01main.riv'\n"
        "    property var input: null; property int n: 0\n"
        "    onLoaded: (a) => { const c = a.createController('State Machine 1'); a.attach(c); input = c.findInput('num'); turn() }\n"
        "    function turn() { n = (n + 3) % 10; input.value = n }\n"
        "    Timer { interval: 4000; repeat: true; running: true; onTriggered: parent.turn() } } }");
    const QString looping =
        QStringLiteral("import QtQuick\nimport Lakvora\nRectangle { color: 'black'\n"
                       "  AnimationView { anchors.centerIn: parent; width: 500; height: 500; source: 'assets/auth/logo_animation.riv' } }");

    // The machine's load varies: the scenes take turns over three rounds and each reports its median.
    std::vector<Figures> rounds[3];
    for (int round = 0; round < 3; ++round) {
        rounds[0].push_back(measure(bare, seconds));
        rounds[1].push_back(measure(spinning, seconds));
        rounds[2].push_back(measure(looping, seconds));
    }
    // Sorts its own copy by CPU and takes the middle entry: 14, 19 and 16 % give 16 %. The fps
    // belongs to that same round and is not a median of its own.
    const auto median = [](std::vector<Figures> figures) {
        std::sort(figures.begin(), figures.end(), [](const Figures &a, const Figures &b) { return a.cpuPercent < b.cpuPercent; });
        return figures[figures.size() / 2];
    };
    const Figures reference = median(rounds[0]), spin = median(rounds[1]), loop = median(rounds[2]);
    // The field width sticks to the stream, so it goes back to 0 after the name, or every later
    // item would be padded to 34. The last column divides by the bare window's CPU, which makes
    // its own row 1.00x.
    const auto line = [&](const char *name, const Figures &f) {
        out << qSetFieldWidth(34) << Qt::left << name << qSetFieldWidth(0) << QString::number(f.cpuPercent, 'f', 1) << " % CPU  "
            << QString::number(f.fps, 'f', 1) << " fps  " << QString::number(f.cpuPercent / reference.cpuPercent, 'f', 2) << "x\n";
    };
    line("bare window, rotating image", reference);
    line("wheel spinning (player)", spin);
    line("default animation looping", loop);
    // The goal is only printed, not checked: the exit status is 0 whatever the ratios are.
    out << "goal: the player at most 1.3x the bare window\n";
    return 0;
}
