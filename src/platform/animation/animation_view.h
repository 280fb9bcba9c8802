#pragma once

#include "animation_document.h"
#include "animation_handles.h"
#include "animation_runtime.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQuickItem>

#include <memory>

namespace lakvora::animation {

class AnimationView;
struct LoadedFile;
struct LayerPicture;

// A loaded animation, as the load callback receives it.
class Animation : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by AnimationView when its file has loaded")
    Q_PROPERTY(QStringList stateMachines READ stateMachines CONSTANT)

public:
    explicit Animation(AnimationView *view);
    QStringList stateMachines() const;

    // A controller for the named state machine, or null when the file has none of that name.
    Q_INVOKABLE lakvora::animation::StateMachineController *createController(const QString &stateMachine);
    // From now on only that state machine runs here.
    Q_INVOKABLE void attach(lakvora::animation::StateMachineController *controller);

private:
    AnimationView *m_view;
};

// Shows an animation file of the asset pack in its box: the default animation, or the state machine
// that a controller attached, moving on Qt Quick's scene graph while the item is visible.
class AnimationView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    // Whether frames are being made: only while something moves and the item can be seen.
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    enum Fit { Contain, Fill, Cover };
    Q_ENUM(Fit)

    explicit AnimationView(QQuickItem *parent = nullptr);
    ~AnimationView() override;

    // The folder holding assets/, for every view; set once at start-up.
    static void setAssetRoot(const QString &root);
    static QString assetRoot();
    // Where the layers drawn at a scale are kept for the next run of the program (none when empty): a
    // screen's first opening then shows its animations in its first frame instead of drawing them on a
    // worker.
    static void setCacheFolder(const QString &folder);
    // Forgets every file parsed and drawn in this run: the next view of a file reads it as a new run of
    // the program would (tests).
    static void forgetFiles();
    // Pictures rather than motion (the screen gallery): every view shows its motions already finished.
    static void setStill(bool still);

    QString source() const { return m_source; }
    void setSource(const QString &source);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    bool ready() const { return m_document != nullptr; }
    bool running() const;

    const Document *document() const { return m_document.get(); }
    Runtime *runtime() const { return m_runtime.get(); }
    // Attaches a machine of the document (by index), moved by the given controller's inputs.
    void attachMachine(int machine, StateMachineController *controller);

signals:
    void sourceChanged();
    void fitChanged();
    void readyChanged();
    void runningChanged();
    // Once per loaded file, with the loaded animation.
    void loaded(lakvora::animation::Animation *animation);
    // A file that cannot be shown, with the reason (also written once as a warning).
    void failed(const QString &reason);

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    class Ticker;
    void load();
    void show(const LoadedFile &file);
    void frame();
    void wake();
    double now() const { return m_clock.elapsed() / 1000.0; }
    double neededScale() const;
    double boxScale() const;
    std::vector<int> pixelsShown() const;

    QString m_source;
    Fit m_fit = Contain;
    std::shared_ptr<const Document> m_document; // shared with other views of the file
    std::unique_ptr<Runtime> m_runtime;
    std::vector<LayerPicture> m_pictures;
    bool m_texturesStale = false;
    double m_pictureScale = 1.0;
    int m_generation = 0;
    QElapsedTimer m_clock;
    std::unique_ptr<Ticker> m_ticker;
    bool m_moving = false;
    std::vector<int> m_shownPixels; // what the last frame asked for showed, in screen steps
    QPointer<StateMachineController> m_controller;
    QMetaObject::Connection m_inputs;
};

} // namespace lakvora::animation
