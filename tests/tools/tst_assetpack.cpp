// The generated asset pack: complete, in the formats its names promise, drawn for its boxes, with the
// session pictures' controls under the screens' tap areas, fonts that resolve, and the same bytes twice.
#include "app/my_app.h"
#include "app/startup.h"
#include "auth/session_layout.h"
#include "support/fakes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lakvora;

namespace {

const QString root = QStringLiteral(LAKVORA_ASSET_ROOT);

// A file that cannot be opened gives the same empty array as an empty file. Callers therefore
// check the size, or have had the image reader open the same file before.
QByteArray bytesOf(const QString &path)
{
    QFile file(QDir(root).filePath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every picture of the screens, with the width-to-height ratio of its box where a screen fixes it
// (reference window 1920 x 1080).
const struct {
    // Relative to the pack's assets directory and opened exactly as spelled, so case, blanks and
    // odd spellings such as "tIMER 1.png" are part of what is tested.
    const char *path;
    // Fractions of the window times its size: the box of USER.png is 0.22 * 1920 = 422.4 wide and
    // 0.07 * 1080 = 75.6 high, a ratio of about 5.59.
    double aspect; // 0: the screen keeps the picture's own proportions
} pictures[] = {
    {"auth/login.png", 16.0 / 9},
    {"auth/game-select.png", 16.0 / 9},
    {"login/splash.png", 16.0 / 9},
    {"CLOSE.png", 0},
    {"green_game/bakcground.png", 16.0 / 9},
    {"green_game/USER.png", 0.22 * 1920 / (0.07 * 1080)},
    {"green_game/timer.png", 0.105 * 1920 / (0.19 * 1080)},
    {"green_game/butonn green.png", 0.065 * 1920 / (0.125 * 1080)},
    {"green_game/options/balance.png", 0},
    {"green_game/options/totalbet.png", 0},
    {"green_game/options/winning.png", 0},
    {"green_game/options/betok.png", 0.07 * 1920 / (0.075 * 1080)},
    {"green_game/options/clear.png", 0.07 * 1920 / (0.075 * 1080)},
    {"green_game/options/double.png", 0.07 * 1920 / (0.075 * 1080)},
    {"green_game/chips/chip1.png", 1},
    {"green_game/chips/chip5.png", 1},
    {"green_game/chips/chip10.png", 1},
    {"green_game/chips/chip50.png", 1},
    {"green_game/chips/chip100.png", 1},
    {"green_game/chips/chip500.png", 1},
    {"green_game/chips/chip1000.png", 1},
    {"green_game/chips/chip5000.png", 1},
    {"green_game/chips/trash.png", 1},
    {"golden_game/demo/BG.png", 16.0 / 9},
    {"golden_game/demo/Last 10 Data.png", 0},
    {"golden_game/demo/bottam line.png", 0},
    {"golden_game/demo/take.png", 0.13 * 1920 / (0.052 * 1080)},
    {"golden_game/demo/betok.png", 0.13 * 1920 / (0.052 * 1080)},
    {"golden_game/demo/cancelbet.png", 0.2 * 1920 / (0.053 * 1080)},
    {"golden_game/demo/cancelsb.png", 0.17 * 1920 / (0.042 * 1080)},
    {"golden_game/demo/firebox.png", 0.08 * 1920 / (0.06 * 1080)},
    {"golden_game/demo/coinleftbg.png", 0},
    {"golden_game/demo/coinrightbg.png", 0},
    {"golden_game/demo/coin_images/1.png", 1},
    {"golden_game/demo/coin_images/5.png", 1},
    {"golden_game/demo/coin_images/10.png", 1},
    {"golden_game/demo/coin_images/50.png", 1},
    {"golden_game/demo/coin_images/100.png", 1},
    {"golden_game/demo/coin_images/500.png", 1},
    {"golden_game/demo/coin_images/5000.png", 1},
    {"golden_game/images/Score.png", 0},
    {"golden_game/images/Winner.png", 0},
    {"golden_game/images/Time.png", 0},
    {"golden_game/images/left.png", 0.085 * 1920 / (0.15 * 1080)},
    {"golden_game/images/right.png", 0.085 * 1920 / (0.1 * 1080)},
    {"golden_game/rive/bb.png", 0},
    {"roullet/bg.png", 16.0 / 9},
    {"roullet/table.png", 0},
    {"roullet/score.png", 0},
    {"roullet/winner.png", 0},
    {"roullet/tIMER 1.png", 0.23 * 1920 / (0.1 * 1080)},
    {"roullet/take.png", 0},
    {"roullet/betok.png", 0},
    {"roullet/Group 237.png", 0},
    {"roullet/Group 239.png", 0},
    {"roullet/Group 247.png", 0},
    {"roullet/Group 249.png", 0},
    {"roullet/Group 250.png", 0},
    {"roullet/Group 265.png", 0},
    {"roullet/chip/chip-1.png", 1},
    {"roullet/chip/chip-5.png", 1},
    {"roullet/chip/chip-10.png", 1},
    {"roullet/chip/chip-50.png", 1},
    {"roullet/chip/chip-100.png", 1},
    {"roullet/chip/chip-500.png", 1},
    {"roullet/chip/chip-1000.png", 1},
    {"roullet/chip/chip-5000.png", 1},
    {"sorat_game/bg.png", 16.0 / 9},
    {"sorat_game/massage.png", 0},
    {"sorat_game/Icon-close.png", 1},
    {"sorat_game/Icon-more.png", 1},
    {"sorat_game/MIn-max.png", 0},
    {"sorat_game/Play-win.png", 0},
    {"sorat_game/chip_box.png", 0.46 * 1920 / (0.13 * 1080)},
    {"sorat_game/lastdatabox.png", 0.47 * 1920 / (0.23 * 1080)},
    {"sorat_game/chips/1.png", 1},
    {"sorat_game/chips/2.png", 1},
    {"sorat_game/chips/5.png", 1},
    {"sorat_game/chips/10.png", 1},
    {"sorat_game/chips/100.png", 1},
    {"sorat_game/chips/500.png", 1},
    {"sorat_game/chips/1000.png", 1},
    {"sorat_game/Button-Bet.png", 0},
    {"sorat_game/Button-Take.png", 0},
    {"sorat_game/Button-Rebet.png", 0},
    {"sorat_game/Button-Double Up.png", 0},
    {"sorat_game/Button-Clear.png", 0},
    {"sorat_game/icons/umbrella.png", 1},
    {"sorat_game/icons/ball.png", 1},
    {"sorat_game/icons/sun.png", 1},
    {"sorat_game/icons/lamp.png", 1},
    {"sorat_game/icons/bull.png", 1},
    {"sorat_game/icons/bucket.png", 1},
    {"sorat_game/icons/kite.png", 1},
    {"sorat_game/icons/top.png", 1},
    {"sorat_game/icons/rose.png", 1},
    {"sorat_game/icons/buttfly.png", 1},
    {"sorat_game/icons/egirl.png", 1},
    {"sorat_game/icons/rabbit.png", 1},
};

// The amber buttons and their brown labels, against the night-blue background.
bool onButton(QRgb pixel)
{
    // A margin between two channels instead of one colour lets light amber and dark brown both
    // pass: (200, 140, 40) does, as 200 > 70. Grey and blue pixels fail, since their red does not
    // exceed blue by more than 30.
    return qRed(pixel) > qBlue(pixel) + 30;
}

} // namespace

// Qt Test runs the private slots in the order they stand here; one whose name ends in _data
// supplies the rows for its namesake.
class AssetPack : public QObject {
    Q_OBJECT

private slots:
    void everyPictureInItsFormatAndBox()
    {
        for (const auto &picture : pictures) {
            const QString path = QStringLiteral("assets/") + QLatin1String(picture.path);
            QImageReader reader(QDir(root).filePath(path));
            QVERIFY2(reader.canRead(), qPrintable(path));
            // The format is what the reader recognises in the content; another format saved under
            // a .png name would be readable and yet fail here.
            QCOMPARE(reader.format(), QByteArray("png"));
            const QSize size = reader.size();
            // Crisp on a 1920 x 1080 window: no box of the screens is drawn larger than the picture.
            QVERIFY2(size.width() >= 40 && size.height() >= 30, qPrintable(path));
            if (picture.aspect > 0) {
                const double aspect = double(size.width()) / size.height();
                // The quotient of the two ratios makes the tolerance relative: 5% either way, so a
                // 16:9 box (1.778) takes pictures from about 1.689 to 1.867.
                QVERIFY2(qAbs(aspect / picture.aspect - 1) <= 0.05,
                         qPrintable(QStringLiteral("%1: %2 for a box of %3").arg(path).arg(aspect).arg(picture.aspect)));
            }
        }
        // The digits are told by number instead of being listed in the table. Their box is 0.043 *
        // 1920 = 82.56 by 0.1 * 1080 = 108, a ratio of about 0.764, with the same 5% tolerance.
        for (int n = 0; n <= 9; ++n) {
            QImageReader number(QDir(root).filePath(QStringLiteral("assets/golden_game/demo/select_numbers/%1.png").arg(n)));
            QVERIFY(number.canRead());
            QVERIFY(qAbs(double(number.size().width()) / number.size().height() / (0.043 * 1920 / (0.1 * 1080)) - 1) <= 0.05);
        }
        // The twelve pictures are twelve different pictures.
        QSet<QByteArray> icons;
        // A set drops equal members, so two names holding the same bytes would leave fewer than
        // twelve.
        for (const char *name : {"umbrella", "ball", "sun", "lamp", "bull", "bucket", "kite", "top", "rose", "buttfly", "egirl", "rabbit"})
            icons.insert(bytesOf(QStringLiteral("assets/sorat_game/icons/%1.png").arg(QLatin1String(name))));
        QCOMPARE(icons.size(), 12);
    }

    void theAnimatedTitleLoops()
    {
        QImageReader gif(QDir(root).filePath(QStringLiteral("assets/roullet/tovrin animation.gif")));
        QCOMPARE(gif.format(), QByteArray("gif"));
        QVERIFY(gif.supportsAnimation());
        QVERIFY(gif.imageCount() > 4);
        // Qt's reader gives -1 for an animation that repeats for ever; 0 would mean that it is
        // shown once and stops.
        QCOMPARE(gif.loopCount(), -1);
        int frames = 0;
        QImage first;
        QImage frame;
        // Decoding goes on until a read fails, which is how the end shows. The count is then held
        // against imageCount(), so a frame that is announced but cannot be decoded is caught.
        while (gif.read(&frame)) {
            if (first.isNull())
                first = frame;
            ++frames;
        }
        QCOMPARE(frames, gif.imageCount());
        QVERIFY(frame != first);
    }

    void everyCueInItsFormat()
    {
        const char *cues[] = {"green_game/mp3/timer.mp3",      "green_game/mp3/wheel.mp3",       "green_game/mp3/wina.mp3",
                              "golden_game/mp3/timer.mp3",     "golden_game/mp3/wheelStart.wav", "golden_game/mp3/win.WAV",
                              "roullet/rive/rollet_audio.mp3", "sorat_game/mp3/nomore.mp3",      "sorat_game/mp3/sorat.mp3",
                              "sorat_game/mp3/win.mp3"};
        QSet<QByteArray> distinct;
        for (const char *cue : cues) {
            const QString path = QStringLiteral("assets/") + QLatin1String(cue);
            const QByteArray bytes = bytesOf(path);
            // The lower bound also guards the indexing below: bytes[0] and bytes[1] need at least
            // two bytes, and a missing file arrives here as an empty array.
            QVERIFY2(bytes.size() > 1000, qPrintable(path));
            if (path.endsWith(QStringLiteral(".mp3"))) {
                const bool tagged = bytes.startsWith("ID3");
                // An MPEG audio frame opens with eleven set bits: a byte 0xff, then one whose top
                // three bits are set, as in 0xfb & 0xe0 == 0xe0. The casts matter because char may
                // be signed, and 0xff would then compare as -1.
                const bool frame = uchar(bytes[0]) == 0xff && (uchar(bytes[1]) & 0xe0) == 0xe0;
                QVERIFY2(tagged || frame, qPrintable(path));
            } else {
                // The suffix test is case-sensitive and names .mp3 alone, so .wav and .WAV both
                // come here. In a RIFF file the name WAVE stands at offset 8, after the four-byte
                // tag and a four-byte length.
                QVERIFY2(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE", qPrintable(path));
            }
            distinct.insert(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        }
        QCOMPARE(distinct.size(), int(std::size(cues)));
    }

    void controlsLieUnderTheirTapAreas_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1280x720") << QSize(1280, 720);
    }
    void controlsLieUnderTheirTapAreas()
    {
        QFETCH(QSize, window);
        const QImage login(QDir(root).filePath(QStringLiteral("assets/auth/login.png")));
        const QImage select(QDir(root).filePath(QStringLiteral("assets/auth/game-select.png")));
        // Both pictures fill a 16:9 window: stretched, or fitted with no bars.
        const auto pixel = [&](const QImage &picture, QPointF at) {
            // Maps a window position to the picture's own pixels: with a picture 3840 wide, x =
            // 960 in a 1920 window reads column 1920. The position must lie inside the window,
            // since QImage::pixel() needs valid coordinates.
            return picture.pixel(int(at.x() * picture.width() / window.width()), int(at.y() * picture.height() / window.height()));
        };
        QVERIFY(onButton(pixel(login, layout::loginArea(window).center())));
        QVERIFY(onButton(pixel(login, layout::loginExitArea(window).center())));
        QVERIFY(onButton(pixel(select, layout::selectExitArea(window).center())));
        QVERIFY(qBlue(pixel(select, layout::selectNamePlate(window).center())) > 120);
        // At each game tile's centre lies the tile, not the night-blue background of the gaps between them.
        const QRgb gap = pixel(
            select, QPointF(layout::selectTile(window, 0, 1).x() - 0.012 * window.width(), layout::selectTile(window, 0, 1).center().y()));
        // The sample lies 1.2% of the window's width left of the second tile, about 23 pixels at
        // 1920. It has to be dark before it can serve as the reference for the five tiles.
        QVERIFY(qMax(qRed(gap), qMax(qGreen(gap), qBlue(gap))) < 90);
        for (int i = 0; i < 5; ++i) {
            const QRgb tile = pixel(select, layout::selectTile(window, 0, i).center());
            // The channel distances are summed, so a tile may differ in hue or in brightness: (60,
            // 60, 60) against a gap of (10, 20, 50) gives 50 + 40 + 10 = 100 and passes.
            const int difference = qAbs(qRed(tile) - qRed(gap)) + qAbs(qGreen(tile) - qGreen(gap)) + qAbs(qBlue(tile) - qBlue(gap));
            QVERIFY2(difference > 90, qPrintable(QString::number(i)));
        }
    }

    void fontFamiliesResolve()
    {
        // loadFonts() returns the names it could not provide, so an empty list means success. The
        // lookups below need these fonts registered first.
        QCOMPARE(startup::loadFonts(root), QStringList());
        const struct {
            const char *name;
            const char *family;
        } families[] = {{"DigitalDismay", "DSEG7 Classic"}, {"FalstaffMTStd", "C059"}, {"AbrilFatface", "P052"}};
        // QFontInfo tells the family that was really matched, where QFont would repeat the name
        // asked for and hide a silent substitution.
        for (const auto &f : families)
            // Qt adds the foundry when the system has the same family installed: "C059 [UKWN]".
            QVERIFY2(QFontInfo(QFont(QLatin1String(f.name))).family().startsWith(QLatin1String(f.family)),
                     qPrintable(QFontInfo(QFont(QLatin1String(f.name))).family()));
    }

    // A pack copied without its fonts, or installed without the font package its links lead to, says so.
    void missingFontsAreNamed()
    {
        QTemporaryDir copy;
        // The expected warning has to be announced before the call that emits it; Qt Test fails
        // the slot if it does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("has no fonts/families.json")));
        QCOMPARE(startup::loadFonts(copy.path()), QStringList{QStringLiteral("fonts/families.json")});

        QVERIFY(QDir(copy.path()).mkpath(QStringLiteral("fonts")));
        QVERIFY(QFile::copy(root + QStringLiteral("/fonts/families.json"), copy.filePath(QStringLiteral("fonts/families.json"))));
        // A link to a path that does not exist stands for a font package that is not installed.
        // The other two fonts are copied for real, so that one name alone is left to report.
        QVERIFY(QFile::link(QStringLiteral("/nonexistent/DSEG7Classic-Bold.ttf"),
                            copy.filePath(QStringLiteral("fonts/DSEG7Classic-Bold.ttf"))));
        QVERIFY(QFile::copy(root + QStringLiteral("/fonts/C059-Bold.otf"), copy.filePath(QStringLiteral("fonts/C059-Bold.otf"))));
        QVERIFY(QFile::copy(root + QStringLiteral("/fonts/P052-Bold.otf"), copy.filePath(QStringLiteral("fonts/P052-Bold.otf"))));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("DSEG7Classic-Bold.ttf for DigitalDismay could not be loaded")));
        QCOMPARE(startup::loadFonts(copy.path()), QStringList{QStringLiteral("DigitalDismay")});
    }

    void missingAssetsAreReportedOncePerPath()
    {
        test::Fakes fakes;
        MyApp app(fakes.services(), fakes.dir.path());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Missing asset assets/none.png")));
        app.asset(QStringLiteral("assets/none.png"));
        app.asset(QStringLiteral("assets/none.png")); // a second warning would fail the test
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Missing asset")));
        MyApp::instance()->asset(QStringLiteral("assets/none.png"));
    }

    void theSameBytesEveryTime()
    {
        QTemporaryDir first, second;
        // The generator runs as a separate process for each directory, so nothing held in memory
        // by the first run can make the second one agree.
        for (QTemporaryDir *dir : {&first, &second})
            QCOMPARE(QProcess::execute(QStringLiteral(LAKVORA_ASSETGEN), {dir->path(), QStringLiteral(LAKVORA_AUTHORED_ASSETS)}), 0);
        QFile a(first.filePath(QStringLiteral("manifest.txt"))), b(second.filePath(QStringLiteral("manifest.txt"))),
            built(QDir(root).filePath(QStringLiteral("manifest.txt")));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && built.open(QIODevice::ReadOnly));
        const QByteArray manifest = a.readAll();
        // Without this bound two empty manifests would count as equal.
        QVERIFY(manifest.count('\n') > 100);
        QCOMPARE(b.readAll(), manifest);
        QCOMPARE(built.readAll(), manifest);
    }
};

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when the application object is constructed, so the variable
    // must be set before it. Offscreen lets images and fonts work on a machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AssetPack test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_assetpack.moc"
