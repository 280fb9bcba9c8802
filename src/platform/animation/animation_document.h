#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QImage>
#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <vector>

// The animation file format: a data-only JSON document (docs/animation-format.md). A document is parsed
// whole or refused with a reason; nothing in it can run code or reach the network.
namespace lakvora::animation {

enum class Property { X, Y, Rotation, Scale, Opacity };

// Where a layer rests before any motion: the centre of its box in artboard units, and its transform.
struct LayerBase {
    double x = 0, y = 0, rotation = 0, scale = 1, opacity = 1;
    double value(Property p) const;
};

struct Sector {
    QString label;
    QString image; // asset path, or empty
    QColor colour;
};

struct Layer {
    enum class Kind { Image, Text, Shape, Wheel };
    QString name;
    Kind kind = Kind::Shape;
    LayerBase base;
    double width = 0, height = 0; // box, artboard units
    // The artboard point the layer turns and scales about; its own centre where unset.
    std::optional<double> pivotX, pivotY;
    // image
    QString image;
    // text
    QString text;
    QString font;
    double fontSize = 0;
    bool bold = true;
    // shape
    QString shape; // rect, ellipse, triangle, ring
    QColor colour;
    QColor stroke;
    double strokeWidth = 0;
    double cornerRadius = 0;
    // wheel
    std::vector<Sector> sectors;
    QColor rim, labelColour;
    double hole = 0; // share of the radius left open in the middle, for what lies behind the wheel
};

struct Keyframe {
    double time;
    double value;
};

struct Track {
    int layer;
    Property property;
    std::vector<Keyframe> keys;
    QEasingCurve easing;
};

struct DefaultAnimation {
    double duration = 0; // seconds; 0: nothing moves
    bool loop = true;
    std::vector<Track> tracks;
};

// How an input's value becomes a target for a layer property.
struct Mapping {
    enum class Kind { Linear, Wheel, Table };
    Kind kind = Kind::Linear;
    double scale = 1, offset = 0;          // linear: scale * value + offset
    int sectors = 0, first = 0, turns = 0; // wheel: the sector (value - first) modulo sectors under the pointer
    int direction = 1;                     // wheel: 1 clockwise, -1 the other way
    std::map<long long, double> table;     // table: exact whole values
    std::optional<double> otherwise;       // table: any other value; none: no motion
};

struct Binding {
    QString input;
    int layer;
    Property property;
    Mapping map;
    double duration; // seconds
    QEasingCurve easing;
};

struct Input {
    QString name;
    double value;
};

struct StateMachine {
    QString name;
    std::vector<Input> inputs;
    std::vector<Binding> bindings;
};

struct Document {
    double width = 0, height = 0;
    std::vector<Layer> layers;
    DefaultAnimation animation;
    std::vector<StateMachine> stateMachines;
    const StateMachine *stateMachine(const QString &name) const;
};

struct Parsed {
    std::optional<Document> document;
    QString error;
};

// Parses a document; image paths are checked against the asset root (the folder holding assets/).
Parsed parseDocument(const QByteArray &json, const QString &assetRoot);

// Every layer drawn once into its own picture, `scale` pixels per artboard unit.
std::vector<QImage> renderLayers(const Document &document, const QString &assetRoot, double scale);

// The resting angle of a wheel mapping for a value, in degrees in [0, 360): the value's sector under a
// pointer at the top. Values outside the wheel wrap around it.
double wheelAngle(const Mapping &map, double value);

} // namespace lakvora::animation
