#include "animation_view.h"

#include "platform/system/picture_file.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <numbers>

Q_LOGGING_CATEGORY(lcAnimation, "lakvora.animation")

namespace lakvora::animation {

// A layer as drawn: its picture cut to what is not transparent, and where that part lies in the layer's box
// (in artboard units). A frame redraws a layer's part and what lies behind it, not its whole box: a title's
// text fills a third of its box.
struct LayerPicture {
    QImage image;
    QRectF rect;
};

// A file as shown at one scale: what a view needs, and what views of the same file and scale share.
struct LoadedFile {
    std::shared_ptr<const Document> document;
    std::vector<LayerPicture> pictures;
    QString error;
};

namespace {

QString g_assetRoot;
QString g_cacheFolder;
// Seconds added to the clock of every frame: a still picture shows where every motion comes to rest.
double g_lookAhead = 0;

QString cacheKey(const QString &root, const QString &source, double pictureScale)
{
    return root + u'\n' + source + u'\n' + QString::number(pictureScale, 'g', 4);
}

// Every file parsed and drawn, for the life of the process: a screen opened again, or a preview of the same
// size, shows its animations in its first frame instead of parsing the file and drawing its layers from
// the pictures again on a worker. The file's bytes are kept to notice a changed file (authoring).
struct Cached {
    QByteArray bytes;
    LoadedFile load;
};
QHash<QString, Cached> g_cache;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const LoadedFile *cached(const QString &source, const QString &root, double pictureScale)
{
    const auto it = g_cache.constFind(cacheKey(root, source, pictureScale));
    if (it == g_cache.constEnd() || it->bytes != readAll(QDir(root).filePath(source)))
        return nullptr;
    return &it->load;
}

std::vector<LayerPicture> drawLayers(const Document &document, const QString &root, double pictureScale)
{
    std::vector<LayerPicture> pictures;
    std::vector<QImage> images = renderLayers(document, root, pictureScale);
    pictures.reserve(images.size());
    for (size_t i = 0; i < images.size() && i < document.layers.size(); ++i) {
        const Layer &layer = document.layers[i];
        QImage &image = images[i];
        QRect drawn;
        if (image.hasAlphaChannel()) {
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            int top = image.height(), bottom = -1, left = image.width(), right = -1;
            for (int y = 0; y < image.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    if (qAlpha(line[x]) == 0)
                        continue;
                    top = std::min(top, y);
                    bottom = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            drawn = bottom < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
        } else {
            drawn = image.rect();
        }
        if (image.isNull() || drawn == image.rect()) {
            pictures.push_back({image, QRectF(0, 0, layer.width, layer.height)});
            continue;
        }
        const double sx = layer.width / image.width(), sy = layer.height / image.height();
        pictures.push_back({image.copy(drawn), QRectF(drawn.x() * sx, drawn.y() * sy, drawn.width() * sx, drawn.height() * sy)});
    }
    return pictures;
}

Cached loadFile(const QString &source, const QString &root, double pictureScale)
{
    QFile file(QDir(root).filePath(source));
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {nullptr, {}, QStringLiteral("cannot read %1").arg(file.fileName())}};
    QByteArray bytes = file.readAll();
    Parsed parsed = parseDocument(bytes, root);
    if (!parsed.document)
        return {{}, {nullptr, {}, parsed.error}};
    auto document = std::make_shared<const Document>(std::move(*parsed.document));
    std::vector<LayerPicture> pictures = drawLayers(*document, root, pictureScale);
    return {std::move(bytes), {document, std::move(pictures), {}}};
}

// What a file's drawn layers were made from: the file's bytes at that scale, the pictures its layers show
// and, where a layer writes text, the pack's fonts, each as it is now.
QByteArray diskKey(const Document &document, const QByteArray &bytes, const QString &root, const QString &source, double pictureScale)
{
    QStringList made{QStringLiteral("animation"), QDir(root).absoluteFilePath(source), QString::number(pictureScale, 'g', 6),
                     QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())};
    QStringList files;
    bool text = false;
    for (const Layer &layer : document.layers) {
        text = text || layer.kind == Layer::Kind::Text || layer.kind == Layer::Kind::Wheel;
        if (!layer.image.isEmpty())
            files.append(QDir(root).filePath(layer.image));
        for (const Sector &sector : layer.sectors) {
            if (!sector.image.isEmpty())
                files.append(QDir(root).filePath(sector.image));
        }
    }
    if (text) {
        const QDir fonts(QDir(root).filePath(QStringLiteral("fonts")));
        for (const QFileInfo &font : fonts.entryInfoList(QDir::Files, QDir::Name))
            files.append(font.filePath());
    }
    files.removeDuplicates();
    for (const QString &file : std::as_const(files)) {
        const QFileInfo info(file);
        made.append(QStringLiteral("%1 %2 %3").arg(file).arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return made.join(u'\n').toUtf8();
}

QString diskFile(const QString &folder, const QString &root, const QString &source, double pictureScale)
{
    const QByteArray name = QCryptographicHash::hash(cacheKey(root, source, pictureScale).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".layers"));
}

// The drawn layers kept on disk for the next run: each layer's picture, and where it lies in its box.
void keep(const Cached &drawn, const QString &root, const QString &source, double pictureScale, const QString &folder)
{
    if (folder.isEmpty() || !drawn.load.document)
        return;
    sys::PictureFile content;
    QDataStream rects(&content.extra, QIODevice::WriteOnly);
    for (const LayerPicture &picture : drawn.load.pictures) {
        rects << picture.rect;
        content.pictures.push_back(picture.image.format() == QImage::Format_ARGB32_Premultiplied
                                           || picture.image.format() == QImage::Format_RGB32
                                       ? picture.image
                                       : picture.image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    sys::writePictureFile(diskFile(folder, root, source, pictureScale),
                          diskKey(*drawn.load.document, drawn.bytes, root, source, pictureScale), content);
}

// The file as an earlier run drew it at this scale, read back instead of drawn again; nothing when the
// file, its pictures or the pack's fonts changed since.
std::optional<Cached> fromDisk(const QString &root, const QString &source, double pictureScale)
{
    if (g_cacheFolder.isEmpty())
        return std::nullopt;
    const QByteArray bytes = readAll(QDir(root).filePath(source));
    Parsed parsed = parseDocument(bytes, root);
    if (!parsed.document)
        return std::nullopt;
    auto document = std::make_shared<const Document>(std::move(*parsed.document));
    std::optional<sys::PictureFile> kept =
        sys::readPictureFile(diskFile(g_cacheFolder, root, source, pictureScale), diskKey(*document, bytes, root, source, pictureScale));
    if (!kept || kept->pictures.size() != document->layers.size())
        return std::nullopt;
    std::vector<LayerPicture> pictures;
    QDataStream rects(kept->extra);
    for (const QImage &image : kept->pictures) {
        QRectF rect;
        rects >> rect;
        pictures.push_back({image, rect});
    }
    if (rects.status() != QDataStream::Ok)
        return std::nullopt;
    return Cached{bytes, {document, std::move(pictures), {}}};
}

} // namespace

// Frames come from a timer of their own, not from Qt's animation driver: a running animation of the driver
// makes the window render every frame of the display, whole, even when nothing here has moved. A motion of
// a state machine gets 60 frames a second; a decorative loop, whose motion is slow (a title breathing over
// three seconds), about 7, of which only those that change a pixel are drawn.
class AnimationView::Ticker : public QTimer {
public:
    explicit Ticker(AnimationView *view) : m_view(view)
    {
        setTimerType(Qt::PreciseTimer);
        connect(this, &QTimer::timeout, view, [view] { view->frame(); });
    }
    bool running() const { return isActive(); }
    void run(bool smooth)
    {
        setInterval(smooth ? 16 : 150);
        if (isActive())
            return;
        QTimer::start();
        emit m_view->runningChanged();
    }
    void halt()
    {
        if (!isActive())
            return;
        QTimer::stop();
        emit m_view->runningChanged();
    }

private:
    AnimationView *m_view;
};

Animation::Animation(AnimationView *view) : QObject(view), m_view(view) {}

QStringList Animation::stateMachines() const
{
    QStringList names;
    for (const StateMachine &machine : m_view->document()->stateMachines)
        names.append(machine.name);
    return names;
}

StateMachineController *Animation::createController(const QString &stateMachine)
{
    const Document *document = m_view->document();
    for (const StateMachine &machine : document->stateMachines) {
        if (machine.name != stateMachine)
            continue;
        auto *controller = new StateMachineController(stateMachine, this);
        for (const Input &input : machine.inputs)
            controller->addInput(input.name, input.value);
        return controller;
    }
    return nullptr;
}

void Animation::attach(StateMachineController *controller)
{
    if (!controller)
        return;
    const std::vector<StateMachine> &machines = m_view->document()->stateMachines;
    for (size_t i = 0; i < machines.size(); ++i) {
        if (machines[i].name == controller->stateMachine()) {
            m_view->attachMachine(int(i), controller);
            return;
        }
    }
}

AnimationView::AnimationView(QQuickItem *parent) : QQuickItem(parent), m_ticker(std::make_unique<Ticker>(this))
{
    setFlag(ItemHasContents);
    m_clock.start();
}

AnimationView::~AnimationView()
{
    m_ticker->halt();
}

void AnimationView::setAssetRoot(const QString &root)
{
    g_assetRoot = root;
}

void AnimationView::setCacheFolder(const QString &folder)
{
    g_cacheFolder = folder;
}

void AnimationView::forgetFiles()
{
    g_cache.clear();
}

void AnimationView::setStill(bool still)
{
    g_lookAhead = still ? 3600.0 : 0.0;
}

QString AnimationView::assetRoot()
{
    return g_assetRoot;
}

void AnimationView::setSource(const QString &source)
{
    if (source == m_source)
        return;
    m_source = source;
    emit sourceChanged();
    if (isComponentComplete())
        load();
}

void AnimationView::setFit(Fit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    setClip(fit == Cover);
    emit fitChanged();
    update();
}

void AnimationView::componentComplete()
{
    QQuickItem::componentComplete();
    load();
}

void AnimationView::load()
{
    const int generation = ++m_generation;
    m_ticker->halt();
    m_controller = nullptr;
    disconnect(m_inputs);
    m_runtime.reset();
    m_document.reset();
    m_pictures.clear();
    emit readyChanged();
    update();
    if (m_source.isEmpty())
        return;
    m_pictureScale = neededScale();
    if (const LoadedFile *entry = cached(m_source, g_assetRoot, m_pictureScale)) {
        show(*entry);
        return;
    }
    if (std::optional<Cached> kept = fromDisk(g_assetRoot, m_source, m_pictureScale)) {
        const LoadedFile &entry = g_cache.insert(cacheKey(g_assetRoot, m_source, m_pictureScale), *kept)->load;
        show(entry);
        return;
    }
    auto *watcher = new QFutureWatcher<Cached>(this);
    connect(watcher, &QFutureWatcher<Cached>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        Cached result = watcher->result();
        if (generation != m_generation)
            return; // another file was asked for meanwhile
        if (!result.load.document) {
            qCWarning(lcAnimation).noquote() << "Animation" << m_source << "not shown:" << result.load.error;
            emit failed(result.load.error);
            return;
        }
        g_cache.insert(cacheKey(g_assetRoot, m_source, m_pictureScale), result);
        show(result.load);
    });
    const auto drawn = [source = m_source, root = g_assetRoot, scale = m_pictureScale, folder = g_cacheFolder] {
        Cached file = loadFile(source, root, scale);
        keep(file, root, source, scale, folder);
        return file;
    };
    watcher->setFuture(QtConcurrent::run(drawn));
}

void AnimationView::show(const LoadedFile &file)
{
    m_document = file.document;
    m_runtime = std::make_unique<Runtime>(*m_document);
    m_runtime->attach(-1, now());
    m_pictures = file.pictures;
    m_texturesStale = true;
    m_shownPixels.clear();
    emit readyChanged();
    wake();
    emit loaded(new Animation(this));
}

void AnimationView::attachMachine(int machine, StateMachineController *controller)
{
    disconnect(m_inputs);
    m_controller = controller;
    m_runtime->attach(machine, now());
    // Values set before the attachment count from now on.
    for (const Input &input : m_document->stateMachines[size_t(machine)].inputs) {
        if (NumberInput *handle = controller->findInput(input.name); handle && handle->value() != input.value)
            m_runtime->setInput(input.name, handle->value(), now());
    }
    m_inputs = connect(controller, &QObject::destroyed, this, [this] { m_controller = nullptr; });
    for (NumberInput *input : controller->findChildren<NumberInput *>(QString(), Qt::FindDirectChildrenOnly)) {
        connect(input, &NumberInput::valueChanged, this, [this, input](double value) {
            if (m_runtime && m_controller == input->parent()) {
                m_runtime->setInput(input->name(), value, now());
                wake();
            }
        });
    }
    wake();
}

bool AnimationView::running() const
{
    return m_ticker->running();
}

void AnimationView::wake()
{
    m_moving = true;
    // A still picture shows where the motion comes to rest at once, not at the ticker's next frame, which
    // a picture taken right away would miss.
    if (g_lookAhead > 0 && m_runtime && isVisible()) {
        frame();
        update();
        return;
    }
    update();
    // Endless motion only while someone can see it.
    if (isVisible() && window())
        m_ticker->run(m_controller != nullptr);
}

void AnimationView::frame()
{
    if (!m_runtime || !isVisible()) {
        m_ticker->halt();
        return;
    }
    m_moving = m_runtime->advance(now() + g_lookAhead);
    // A frame only when some pixel would change: a slow loop (a title breathing) moves less than a pixel
    // on most ticks, and every frame redraws its box and what lies behind it.
    if (std::vector<int> look = pixelsShown(); look != m_shownPixels) {
        m_shownPixels = std::move(look);
        update();
    }
    if (!m_moving)
        m_ticker->halt();
}

double AnimationView::boxScale() const
{
    // Pixels per artboard unit; a stretched box counts its larger direction.
    const double sx = width() / m_document->width, sy = height() / m_document->height;
    return m_fit == Contain ? std::min(sx, sy) : std::max(sx, sy);
}

std::vector<int> AnimationView::pixelsShown() const
{
    // Each layer's place, size, turn and opacity as whole steps of what the screen can show: a pixel of
    // place and size, a turn that moves its outermost point half a pixel, an opacity step of 1/64.
    const double px = boxScale() * (window() ? window()->effectiveDevicePixelRatio() : 1.0);
    std::vector<int> look;
    look.reserve(m_document->layers.size() * 5);
    for (size_t i = 0; i < m_document->layers.size(); ++i) {
        const Layer &layer = m_document->layers[i];
        const LayerBase &state = m_runtime->layer(int(i));
        const double size = std::max(layer.width, layer.height) * state.scale * px;
        const double turnStep = size > 1 ? 180.0 / std::numbers::pi / size : 360.0;
        look.insert(look.end(), {int(std::lround(state.x * px)), int(std::lround(state.y * px)), int(std::lround(size)),
                                 int(std::lround(state.rotation / turnStep)), int(std::lround(std::clamp(state.opacity, 0.0, 1.0) * 64))});
    }
    return look;
}

void AnimationView::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) {
        if (isVisible() && window() && m_runtime)
            wake();
        else
            m_ticker->halt();
    }
}

double AnimationView::neededScale() const
{
    // Pixels per artboard unit as the box shows it: textures no larger than the screen needs, which
    // spares the renderer's memory bandwidth on every frame.
    const double dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    if (!m_document || width() <= 0 || height() <= 0)
        return width() > 0 && height() > 0 ? std::clamp(std::max(width(), height()) / 600.0 * dpr, 0.25, 3.0) : 1.0;
    return std::clamp(boxScale() * dpr, 0.25, 3.0);
}

void AnimationView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A box that grew well past the pictures' resolution gets sharper ones.
    if (m_document && neededScale() > m_pictureScale * 1.25) {
        m_pictureScale = neededScale();
        if (const LoadedFile *entry = cached(m_source, g_assetRoot, m_pictureScale); entry && entry->document == m_document) {
            m_pictures = entry->pictures;
        } else {
            m_pictures = drawLayers(*m_document, g_assetRoot, m_pictureScale);
            g_cache.insert(cacheKey(g_assetRoot, m_source, m_pictureScale),
                           {readAll(QDir(g_assetRoot).filePath(m_source)), {m_document, m_pictures, {}}});
        }
        m_texturesStale = true;
    }
    update();
}

QSGNode *AnimationView::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    if (!m_document || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    QSGNode *root = old;
    if (!root || m_texturesStale) {
        delete root;
        // A transform node, not a plain one: the software renderer finds a changed layer's place on
        // screen only through a parent whose state it keeps, and a plain node's it does not keep.
        root = new QSGTransformNode;
        for (size_t i = 0; i < m_pictures.size() && i < m_document->layers.size(); ++i) {
            auto *transform = new QSGTransformNode;
            auto *opacity = new QSGOpacityNode;
            // An image node, not a simple texture node: the software renderer honours only its filtering,
            // and draws a turning picture smooth instead of with jagged edges.
            QSGImageNode *texture = window()->createImageNode();
            texture->setTexture(window()->createTextureFromImage(m_pictures[i].image));
            texture->setOwnsTexture(true);
            texture->setFiltering(QSGTexture::Linear);
            texture->setRect(m_pictures[i].rect);
            opacity->appendChildNode(texture);
            transform->appendChildNode(opacity);
            root->appendChildNode(transform);
        }
        m_texturesStale = false;
    }
    // The artboard in the box.
    const double sx = width() / m_document->width, sy = height() / m_document->height;
    QTransform fit;
    if (m_fit == Fill) {
        fit.scale(sx, sy);
    } else {
        const double s = boxScale();
        fit.translate((width() - m_document->width * s) / 2, (height() - m_document->height * s) / 2);
        fit.scale(s, s);
    }
    QSGNode *child = root->firstChild();
    for (size_t i = 0; i < m_document->layers.size() && child; ++i, child = child->nextSibling()) {
        const Layer &layer = m_document->layers[i];
        const LayerBase &state = m_runtime->layer(int(i));
        const double px = layer.pivotX.value_or(state.x), py = layer.pivotY.value_or(state.y);
        QTransform t;
        t.translate(px, py);
        t.rotate(state.rotation);
        t.scale(state.scale, state.scale);
        t.translate(state.x - px - layer.width / 2, state.y - py - layer.height / 2);
        auto *transform = static_cast<QSGTransformNode *>(child);
        // Setting a matrix marks the layer moved even when it is the same one, and the software renderer
        // then redraws the layer and what lies behind it on every frame: a still layer is left alone.
        const QMatrix4x4 matrix(t * fit);
        if (transform->matrix() != matrix)
            transform->setMatrix(matrix);
        // Opacity in steps of 1/64, set only when the step changes: a slow fade of a large layer then
        // redraws it a few times a second instead of on every frame, and a step is too small to see.
        auto *opacity = static_cast<QSGOpacityNode *>(transform->firstChild());
        const double shown = std::round(std::clamp(state.opacity, 0.0, 1.0) * 64) / 64;
        if (opacity->opacity() != shown)
            opacity->setOpacity(shown);
    }
    return root;
}

} // namespace lakvora::animation
