/*
 * Reads an animation document from JSON and paints its layers as images. parseDocument runs a
 * strict reader that takes the layers first, then the tracks and the state machine bindings, which
 * keep a layer as its index in the list. A refusal in the reader is an exception that ends the
 * reading and reaches the caller as a message naming the place. renderLayers takes a finished
 * document and returns one picture per layer in the same order, so those indexes fit the pictures
 * too. wheelAngle depends on the layout the wheel drawing uses: sector 0 at the top, the rest
 * clockwise.
 */
#include "animation_document.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>
#include <stdexcept>

namespace lakvora::animation {

double LayerBase::value(Property p) const
{
    switch (p) {
    case Property::X: return x;
    case Property::Y: return y;
    case Property::Rotation: return rotation;
    case Property::Scale: return scale;
    case Property::Opacity: return opacity;
    }
    // Reached when p matches none of the cases, for instance a property added to the enumeration
    // without a line above; it then reads as 0.
    return 0;
}

// Compares names exactly and gives the first match, or null when there is none. The pointer goes
// into this document's own list, so it holds only while the document lives and the list is not
// changed.
const StateMachine *Document::stateMachine(const QString &name) const
{
    for (const StateMachine &machine : stateMachines) {
        if (machine.name == name)
            return &machine;
    }
    return nullptr;
}

// Gives the clockwise rotation, from 0 to below 360 degrees, that brings the sector for a value to
// the top. With 12 sectors and first 1, the value 4 is index 3, which lies 90 degrees clockwise,
// so the result is -90 + 360 = 270. The sector count must not be 0; parseMapping demands at least
// 2.
double wheelAngle(const Mapping &map, double value)
{
    const long long n = map.sectors;
    // The remainder of a negative number is negative in C++, so n is added and the remainder taken
    // again: with 12 sectors and first 1, the value 0 gives -1, then 11, the last sector.
    const long long index = ((std::llround(value) - map.first) % n + n) % n;
    const double angle = std::fmod(-double(index) * 360.0 / double(n), 360.0);
    return angle < 0 ? angle + 360.0 : angle;
}

namespace {

// Carries a refusal from nested readers up to parseDocument, which catches it and passes on the
// text.
class Refused : public std::runtime_error {
public:
    explicit Refused(const QString &why) : std::runtime_error(why.toStdString()) {}
};

// Callers count on noreturn: the lines after a failed check are written as if it had passed, and
// layerIndex ends without a return value.
[[noreturn]] void refuse(const QString &where, const QString &why)
{
    throw Refused(where.isEmpty() ? why : where + QStringLiteral(": ") + why);
}

// Strict reading: every field is known, typed and, unless optional, present.
class Object {
public:
    // The path in where, such as layers[2], begins the messages of refusals raised for this object
    // and its fields.
    Object(const QJsonValue &value, QString where) : m_where(std::move(where))
    {
        if (!value.isObject())
            refuse(m_where, QStringLiteral("must be an object"));
        m_object = value.toObject();
    }
    // Call last: anything not read is a field this format does not have.
    void finish() const
    {
        // raw() records the names asked for, so a misspelt optional field, which would otherwise
        // quietly give its default, is caught here.
        for (const QString &key : m_object.keys()) {
            if (!m_read.contains(key))
                refuse(m_where, QStringLiteral("unknown field \"%1\"").arg(key));
        }
    }
    // Does not count as reading: a field found this way must still be fetched through raw() or a
    // typed reader, or finish() refuses it.
    bool has(const QString &key) const { return m_object.contains(key); }
    QJsonValue raw(const QString &key)
    {
        // Marked even when the field is absent, which changes nothing, since finish() walks the
        // fields that exist. An absent field comes back undefined, which the typed readers tell
        // apart from an explicit null.
        m_read.insert(key);
        return m_object.value(key);
    }
    QString where(const QString &key) const { return m_where + QLatin1Char('.') + key; }

    double number(const QString &key, std::optional<double> fallback = std::nullopt)
    {
        const QJsonValue v = raw(key);
        // The fallback stands in for a missing field, not for a wrong one: null, or a text such as
        // "3", is refused even where a default exists.
        if (v.isUndefined() && fallback)
            return *fallback;
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            refuse(where(key), QStringLiteral("must be a number"));
        return v.toDouble();
    }
    QString text(const QString &key, std::optional<QString> fallback = std::nullopt)
    {
        const QJsonValue v = raw(key);
        if (v.isUndefined() && fallback)
            return *fallback;
        if (!v.isString())
            refuse(where(key), QStringLiteral("must be a text"));
        return v.toString();
    }
    bool boolean(const QString &key, bool fallback)
    {
        const QJsonValue v = raw(key);
        if (v.isUndefined())
            return fallback;
        if (!v.isBool())
            refuse(where(key), QStringLiteral("must be true or false"));
        return v.toBool();
    }
    QColor colour(const QString &key, std::optional<QColor> fallback = std::nullopt)
    {
        const QJsonValue v = raw(key);
        if (v.isUndefined() && fallback)
            return *fallback;
        // A value that is not a text becomes an invalid colour, so one check covers both a wrong
        // type and an unreadable colour.
        const QColor c = v.isString() ? QColor::fromString(v.toString()) : QColor();
        if (!c.isValid())
            refuse(where(key), QStringLiteral("must be a colour such as \"#ffc107\""));
        return c;
    }
    QJsonArray array(const QString &key, bool optional = false)
    {
        const QJsonValue v = raw(key);
        // A missing optional list reads as empty, so the caller can loop over it without a test of
        // its own.
        if (v.isUndefined() && optional)
            return {};
        if (!v.isArray())
            refuse(where(key), QStringLiteral("must be a list"));
        return v.toArray();
    }

private:
    QString m_where;
    QJsonObject m_object;
    QSet<QString> m_read;
};

// Looks the name up among the enumerators of QEasingCurve::Type, which begin with a capital:
// outCubic becomes OutCubic.
QEasingCurve easing(const QString &name, const QString &where)
{
    const QMetaEnum types = QMetaEnum::fromType<QEasingCurve::Type>();
    QString key = name;
    // An empty name has no first character to change; it goes on to the lookup, fails there and is
    // refused.
    if (!key.isEmpty())
        key[0] = key[0].toUpper();
    bool ok = false;
    const int type = types.keyToValue(key.toLatin1().constData(), &ok);
    // Custom needs a function that a document cannot supply, and NCurveTypes is a count rather
    // than a curve, yet the lookup finds both names.
    if (!ok || type == QEasingCurve::Custom || type >= QEasingCurve::NCurveTypes)
        refuse(where, QStringLiteral("unknown easing \"%1\" (such as linear, outCubic, inOutSine)").arg(name));
    return QEasingCurve(QEasingCurve::Type(type));
}

// Names match exactly, so "X" is refused. A new property needs an entry here as well as a case in
// LayerBase::value.
Property property(const QString &name, const QString &where)
{
    static const std::map<QString, Property> names{{QStringLiteral("x"), Property::X},
                                                   {QStringLiteral("y"), Property::Y},
                                                   {QStringLiteral("rotation"), Property::Rotation},
                                                   {QStringLiteral("scale"), Property::Scale},
                                                   {QStringLiteral("opacity"), Property::Opacity}};
    const auto it = names.find(name);
    if (it == names.end())
        refuse(where, QStringLiteral("unknown property \"%1\" (x, y, rotation, scale, opacity)").arg(name));
    return it->second;
}

void checkImage(const QString &path, const QString &assetRoot, const QString &where)
{
    // Two dots are refused wherever they stand, so assets/a..b.png is turned down as well as
    // assets/../b.png.
    if (!path.startsWith(QStringLiteral("assets/")) || path.contains(QStringLiteral("..")) || QDir::isAbsolutePath(path))
        refuse(where, QStringLiteral("\"%1\" must be a path under assets/").arg(path));
    // Tests that the file is there, not that it holds a picture; drawLayer opens it later under
    // the asset root it is given.
    if (!QFileInfo(QDir(assetRoot).filePath(path)).isFile())
        refuse(where, QStringLiteral("missing image %1").arg(path));
}

// Reads the fields the kinds share, then those of the kind named in "type". finish() ties the two
// together: a field of another kind, such as cornerRadius on an image, was not read and is refused
// as unknown.
Layer parseLayer(const QJsonValue &value, const QString &where, const QString &assetRoot)
{
    Object o(value, where);
    Layer layer;
    layer.name = o.text(QStringLiteral("name"));
    const QString kind = o.text(QStringLiteral("type"));
    layer.base.x = o.number(QStringLiteral("x"));
    layer.base.y = o.number(QStringLiteral("y"));
    layer.base.rotation = o.number(QStringLiteral("rotation"), 0.0);
    layer.base.scale = o.number(QStringLiteral("scale"), 1.0);
    layer.base.opacity = o.number(QStringLiteral("opacity"), 1.0);
    // Without the field, the pivot keeps the default that Layer gives it.
    if (o.has(QStringLiteral("pivotX")))
        layer.pivotX = o.number(QStringLiteral("pivotX"));
    if (o.has(QStringLiteral("pivotY")))
        layer.pivotY = o.number(QStringLiteral("pivotY"));
    if (kind == u"image") {
        layer.kind = Layer::Kind::Image;
        layer.image = o.text(QStringLiteral("image"));
        checkImage(layer.image, assetRoot, o.where(QStringLiteral("image")));
        layer.width = o.number(QStringLiteral("width"));
        layer.height = o.number(QStringLiteral("height"));
    } else if (kind == u"text") {
        layer.kind = Layer::Kind::Text;
        layer.text = o.text(QStringLiteral("text"));
        layer.font = o.text(QStringLiteral("font"), QStringLiteral("DejaVu Sans"));
        layer.fontSize = o.number(QStringLiteral("size"));
        layer.bold = o.boolean(QStringLiteral("bold"), true);
        layer.colour = o.colour(QStringLiteral("color"));
        layer.stroke = o.colour(QStringLiteral("stroke"), QColor(Qt::transparent));
        layer.strokeWidth = o.number(QStringLiteral("strokeWidth"), 0.0);
        layer.width = o.number(QStringLiteral("width"));
        layer.height = o.number(QStringLiteral("height"));
    } else if (kind == u"shape") {
        layer.kind = Layer::Kind::Shape;
        layer.shape = o.text(QStringLiteral("shape"));
        if (!QStringList{QStringLiteral("rect"), QStringLiteral("ellipse"), QStringLiteral("triangle"), QStringLiteral("ring")}.contains(
                layer.shape))
            refuse(o.where(QStringLiteral("shape")), QStringLiteral("must be rect, ellipse, triangle or ring"));
        layer.width = o.number(QStringLiteral("width"));
        layer.height = o.number(QStringLiteral("height"));
        layer.colour = o.colour(QStringLiteral("color"));
        layer.stroke = o.colour(QStringLiteral("stroke"), QColor(Qt::transparent));
        layer.strokeWidth = o.number(QStringLiteral("strokeWidth"), 0.0);
        // For a ring, drawLayer takes this as the thickness of the band, with a minimum of 1, so
        // the default 0 gives a band of 1.
        layer.cornerRadius = o.number(QStringLiteral("cornerRadius"), 0.0);
    } else if (kind == u"wheel") {
        layer.kind = Layer::Kind::Wheel;
        const double radius = o.number(QStringLiteral("radius"));
        // A wheel has no width or height fields of its own: radius 200 gives a box of 400 by 400.
        // A radius of 0 or less is caught by the size check after the branches.
        layer.width = layer.height = 2 * radius;
        layer.rim = o.colour(QStringLiteral("rim"));
        layer.labelColour = o.colour(QStringLiteral("labelColor"), QColor(Qt::white));
        layer.hole = o.number(QStringLiteral("hole"), 0.0);
        // The wedges reach 0.92 of the radius, so a hole below 0.9 leaves at least a thin band of
        // sector colour inside the rim.
        if (layer.hole < 0 || layer.hole >= 0.9)
            refuse(o.where(QStringLiteral("hole")), QStringLiteral("must be from 0 to below 0.9 of the radius"));
        layer.font = o.text(QStringLiteral("font"), QStringLiteral("DejaVu Sans"));
        const QJsonArray sectors = o.array(QStringLiteral("sectors"));
        if (sectors.size() < 2)
            refuse(o.where(QStringLiteral("sectors")), QStringLiteral("a wheel needs at least two sectors"));
        for (qsizetype i = 0; i < sectors.size(); ++i) {
            Object s(sectors[i], o.where(QStringLiteral("sectors[%1]").arg(i)));
            Sector sector;
            sector.colour = s.colour(QStringLiteral("color"));
            sector.label = s.text(QStringLiteral("label"), QString());
            sector.image = s.text(QStringLiteral("image"), QString());
            if (!sector.image.isEmpty())
                checkImage(sector.image, assetRoot, s.where(QStringLiteral("image")));
            s.finish();
            layer.sectors.push_back(sector);
        }
    } else {
        refuse(o.where(QStringLiteral("type")), QStringLiteral("unknown layer type \"%1\" (image, text, shape, wheel)").arg(kind));
    }
    if (layer.width <= 0 || layer.height <= 0)
        refuse(where, QStringLiteral("needs a size above 0"));
    o.finish();
    return layer;
}

// Turns a layer's name into its position in the list. The layers must have been read before this
// is called, or the name is refused as missing.
int layerIndex(const Document &document, const QString &name, const QString &where)
{
    for (size_t i = 0; i < document.layers.size(); ++i) {
        if (document.layers[i].name == name)
            return int(i);
    }
    refuse(where, QStringLiteral("no layer named \"%1\"").arg(name));
}

// Reads how an input's value becomes a property's value. As with layers, a field that belongs to
// another type of mapping is refused by finish().
Mapping parseMapping(const QJsonValue &value, const QString &where)
{
    Object o(value, where);
    Mapping map;
    const QString kind = o.text(QStringLiteral("type"));
    if (kind == u"linear") {
        map.kind = Mapping::Kind::Linear;
        map.scale = o.number(QStringLiteral("scale"), 1.0);
        map.offset = o.number(QStringLiteral("offset"), 0.0);
    } else if (kind == u"wheel") {
        map.kind = Mapping::Kind::Wheel;
        map.sectors = int(o.number(QStringLiteral("sectors")));
        map.first = int(o.number(QStringLiteral("first"), 0.0));
        map.turns = int(o.number(QStringLiteral("turns"), 0.0));
        map.direction = int(o.number(QStringLiteral("direction"), 1.0));
        // wheelAngle takes a remainder by the sector count and divides by it, so a count of 0 has
        // to be stopped here.
        if (map.sectors < 2 || map.turns < 0 || (map.direction != 1 && map.direction != -1))
            refuse(where, QStringLiteral("a wheel mapping needs sectors of at least 2, turns from 0 and direction 1 or -1"));
    } else if (kind == u"table") {
        map.kind = Mapping::Kind::Table;
        // The same object is seen in two ways: values checks the types and notes what was read,
        // while entries lets the loop walk over keys that are not known beforehand.
        Object values(o.raw(QStringLiteral("values")), o.where(QStringLiteral("values")));
        const QJsonObject entries = o.raw(QStringLiteral("values")).toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            bool ok = false;
            // JSON keys are texts: "12" becomes the whole number 12, while "1.5" is refused.
            const long long key = it.key().toLongLong(&ok);
            if (!ok)
                refuse(values.where(it.key()), QStringLiteral("keys are whole numbers"));
            map.table[key] = values.number(it.key());
        }
        values.finish();
        if (o.has(QStringLiteral("otherwise")))
            map.otherwise = o.number(QStringLiteral("otherwise"));
    } else {
        refuse(o.where(QStringLiteral("type")), QStringLiteral("unknown mapping \"%1\" (linear, wheel, table)").arg(kind));
    }
    o.finish();
    return map;
}

Document parse(const QByteArray &json, const QString &assetRoot)
{
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(json, &error);
    if (parsed.isNull())
        refuse(QString(), QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset));
    // A list at the top level gives an empty object here, so this line passes and the next check
    // names the real mistake before a missing "format" could be reported.
    Object root(parsed.object(), QStringLiteral("document"));
    if (!parsed.isObject())
        refuse(QString(), QStringLiteral("the document must be a JSON object"));
    if (root.text(QStringLiteral("format")) != u"lakvora-animation")
        refuse(QString(), QStringLiteral("\"format\" must be \"lakvora-animation\""));
    // Checked before the other fields, so that a file of another version is refused for its
    // version and not for a field that version 1 lacks.
    const double version = root.number(QStringLiteral("version"));
    if (version != 1)
        refuse(QString(), QStringLiteral("version %1 is not known (this player reads version 1)").arg(version));
    Document d;
    d.width = root.number(QStringLiteral("width"));
    d.height = root.number(QStringLiteral("height"));
    if (d.width <= 0 || d.height <= 0)
        refuse(QString(), QStringLiteral("width and height must be above 0"));
    const QJsonArray layers = root.array(QStringLiteral("layers"));
    QSet<QString> names;
    for (qsizetype i = 0; i < layers.size(); ++i) {
        Layer layer = parseLayer(layers[i], QStringLiteral("layers[%1]").arg(i), assetRoot);
        // Tracks and bindings refer to layers by name, and layerIndex stops at the first match, so
        // a second layer of that name could not be reached.
        if (names.contains(layer.name))
            refuse(QStringLiteral("layers[%1]").arg(i), QStringLiteral("a second layer named \"%1\"").arg(layer.name));
        names.insert(layer.name);
        d.layers.push_back(std::move(layer));
    }

    if (root.has(QStringLiteral("animation"))) {
        Object a(root.raw(QStringLiteral("animation")), QStringLiteral("animation"));
        d.animation.duration = a.number(QStringLiteral("duration"));
        d.animation.loop = a.boolean(QStringLiteral("loop"), true);
        const QJsonArray tracks = a.array(QStringLiteral("tracks"));
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            const QString where = QStringLiteral("animation.tracks[%1]").arg(i);
            Object t(tracks[i], where);
            Track track;
            track.layer = layerIndex(d, t.text(QStringLiteral("layer")), where);
            track.property = property(t.text(QStringLiteral("property")), where);
            track.easing = easing(t.text(QStringLiteral("easing"), QStringLiteral("linear")), where);
            for (const QJsonValue key : t.array(QStringLiteral("keys"))) {
                // toArray() gives an empty list for a value that is not a list, so the size check
                // covers that case too.
                const QJsonArray pair = key.toArray();
                if (pair.size() != 2 || !pair[0].isDouble() || !pair[1].isDouble())
                    refuse(where, QStringLiteral("each key is [time, value]"));
                // Equal times pass: after [1, 0], the key [1, 5] is accepted and [0.5, 5] is
                // refused. The test for an empty list must come first, as back() needs an element.
                if (!track.keys.empty() && pair[0].toDouble() < track.keys.back().time)
                    refuse(where, QStringLiteral("keys must be in time order"));
                track.keys.push_back({pair[0].toDouble(), pair[1].toDouble()});
            }
            if (track.keys.empty())
                refuse(where, QStringLiteral("needs at least one key"));
            t.finish();
            d.animation.tracks.push_back(std::move(track));
        }
        a.finish();
    }

    for (const QJsonValue value : root.array(QStringLiteral("stateMachines"), true)) {
        // A machine is added at the end of its turn, so the count so far is the index of the one
        // being read.
        const QString where = QStringLiteral("stateMachines[%1]").arg(d.stateMachines.size());
        Object s(value, where);
        StateMachine machine;
        machine.name = s.text(QStringLiteral("name"));
        for (const QJsonValue inputValue : s.array(QStringLiteral("inputs"))) {
            Object i(inputValue, where + QStringLiteral(".inputs"));
            machine.inputs.push_back({i.text(QStringLiteral("name")), i.number(QStringLiteral("value"), 0.0)});
            i.finish();
        }
        for (const QJsonValue bindingValue : s.array(QStringLiteral("bindings"))) {
            const QString at = where + QStringLiteral(".bindings");
            Object b(bindingValue, at);
            Binding binding;
            binding.input = b.text(QStringLiteral("input"));
            // The inputs have to be read before the bindings for this search to work. An input
            // declared in another machine does not count.
            const bool declared =
                std::any_of(machine.inputs.begin(), machine.inputs.end(), [&](const Input &in) { return in.name == binding.input; });
            if (!declared)
                refuse(at, QStringLiteral("no input named \"%1\"").arg(binding.input));
            binding.layer = layerIndex(d, b.text(QStringLiteral("layer")), at);
            binding.property = property(b.text(QStringLiteral("property")), at);
            // A missing map arrives as an undefined value, which parseMapping refuses as not being
            // an object, with a path ending in .map.
            binding.map = parseMapping(b.raw(QStringLiteral("map")), at + QStringLiteral(".map"));
            binding.duration = b.number(QStringLiteral("duration"), 0.0);
            binding.easing = easing(b.text(QStringLiteral("easing"), QStringLiteral("outCubic")), at);
            b.finish();
            machine.bindings.push_back(std::move(binding));
        }
        s.finish();
        d.stateMachines.push_back(std::move(machine));
    }
    root.finish();
    return d;
}

} // namespace

// Turns the reader's exception into a result: a document and an empty message, or no document and
// the reason. parse hands its document over after the last check, so a partly read one is dropped.
// Other exceptions, such as a lack of memory, pass through.
Parsed parseDocument(const QByteArray &json, const QString &assetRoot)
{
    try {
        return {parse(json, assetRoot), {}};
    } catch (const Refused &refused) {
        return {std::nullopt, QString::fromStdString(refused.what())};
    }
}

namespace {

// Paints a layer in its own box with the corner at 0, 0. Position, rotation, scale, opacity and
// pivot from the document are not applied here, so changing them does not call for a new picture.
QImage drawLayer(const Layer &layer, const QString &assetRoot, double scale)
{
    // Rounded up so that the last partial pixel is kept: a width of 100.5 at scale 1.5 is 150.75
    // and gives 151 pixels. The minimum of 1 avoids an empty image, on which a painter cannot
    // work.
    const QSize size(std::max(1, int(std::ceil(layer.width * scale))), std::max(1, int(std::ceil(layer.height * scale))));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    // From here on coordinates, font sizes and stroke widths are in document units, and the
    // painter turns them into pixels.
    p.scale(scale, scale);
    const QRectF box(0, 0, layer.width, layer.height);
    switch (layer.kind) {
    case Layer::Kind::Image: p.drawImage(box, QImage(QDir(assetRoot).filePath(layer.image))); break;
    case Layer::Kind::Text: {
        QFont font(layer.font);
        // Qt does not accept a pixel size of 0 or less, hence the minimum of 1.
        font.setPixelSize(std::max(1, int(std::lround(layer.fontSize))));
        font.setBold(layer.bold);
        QPainterPath path;
        const QFontMetricsF metrics(font);
        // Text is drawn as a path so that its outline can be stroked. The second coordinate is the
        // baseline: with height 100, ascent 40 and descent 10 it is 65, so the line spans 25 to 75
        // and is centred.
        path.addText(
            QPointF((layer.width - metrics.horizontalAdvance(layer.text)) / 2, (layer.height + metrics.ascent() - metrics.descent()) / 2),
            font, layer.text);
        p.setPen(layer.strokeWidth > 0 ? QPen(layer.stroke, layer.strokeWidth) : QPen(Qt::NoPen));
        p.setBrush(layer.colour);
        p.drawPath(path);
        break;
    }
    case Layer::Kind::Shape: {
        // A stroke lies half on either side of its outline, so the shape shrinks by half the
        // stroke to stay in the image: a stroke of 8 moves the edges in by 4.
        const double inset = layer.strokeWidth / 2;
        const QRectF r = box.adjusted(inset, inset, -inset, -inset);
        p.setPen(layer.strokeWidth > 0 ? QPen(layer.stroke, layer.strokeWidth) : QPen(Qt::NoPen));
        p.setBrush(layer.colour);
        if (layer.shape == u"rect")
            p.drawRoundedRect(r, layer.cornerRadius, layer.cornerRadius);
        else if (layer.shape == u"ellipse")
            p.drawEllipse(r);
        else if (layer.shape == u"triangle") // pointing down, as a pointer over a wheel
            p.drawPolygon(QPolygonF{r.topLeft(), r.topRight(), QPointF(r.center().x(), r.bottom())});
        else { // ring
            QPainterPath ring;
            ring.addEllipse(r);
            const double thickness = std::max(1.0, layer.cornerRadius);
            // A path fills by the odd-even rule by default, so the inner ellipse cuts a hole.
            // Without a stroke, a box 100 wide and a thickness of 10 leave an opening 80 wide.
            ring.addEllipse(r.adjusted(thickness, thickness, -thickness, -thickness));
            p.drawPath(ring);
        }
        break;
    }
    case Layer::Kind::Wheel: {
        const QPointF c = box.center();
        const double radius = layer.width / 2;
        const int n = int(layer.sectors.size());
        const double span = 360.0 / n;
        p.setPen(QPen(layer.rim, radius * 0.012));
        for (int i = 0; i < n; ++i) {
            // Sector i is centred at i * span clockwise from the top.
            QPainterPath wedge(c);
            // Qt counts arc angles anticlockwise from three o'clock, so 90 is the top and a
            // negative sweep runs clockwise. With four sectors, sector 1 starts at 90 - 90 + 45 =
            // 45 and ends at -45, centred at three o'clock. wheelAngle has to change along with
            // this layout.
            wedge.arcTo(QRectF(c.x() - radius * 0.92, c.y() - radius * 0.92, radius * 1.84, radius * 1.84), 90 - i * span + span / 2,
                        -span);
            wedge.closeSubpath();
            p.setBrush(layer.sectors[size_t(i)].colour);
            p.drawPath(wedge);
        }
        if (layer.hole > 0) {
            p.save();
            // Clear mode wipes the covered pixels to transparent whatever the brush colour. It
            // runs after the wedges, which would fill the hole again, and before the labels, which
            // it would erase; restore() brings back normal painting.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawEllipse(c, radius * layer.hole, radius * layer.hole);
            p.restore();
        }
        // The brush still holds the last sector's colour, which would otherwise fill the whole
        // circle over the wedges.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(layer.rim, radius * 0.08));
        // The line is 0.08 of the radius wide and centred at 0.96, so it covers 0.92 to 1.00: it
        // meets the wedges and ends at the edge of the box.
        p.drawEllipse(c, radius * 0.96, radius * 0.96);
        for (int i = 0; i < n; ++i) {
            const Sector &sector = layer.sectors[size_t(i)];
            p.save();
            p.translate(c);
            // Turning the painter lets the slot below be placed as if its sector were at the top,
            // so a label reads upright when its sector gets there.
            p.rotate(i * span);
            const double r0 = radius * (n > 24 ? 0.8 : 0.72);
            // The slot is at most 0.3 of the radius and at most 80% of the sector's share of the
            // circle at r0, so neighbours keep apart. For radius 100, 12 sectors allow 30.2 and
            // the side is 30; 36 sectors allow about 11.2, which is then the side.
            const double side = std::min(radius * 0.3, 2 * M_PI * r0 / n * 0.8);
            const QRectF slot(-side / 2, -r0 - side / 2, side, side);
            // An image takes precedence: a sector with both an image and a label shows the image.
            if (!sector.image.isEmpty()) {
                p.drawImage(slot, QImage(QDir(assetRoot).filePath(sector.image)));
            } else if (!sector.label.isEmpty()) {
                QFont font(layer.font);
                font.setBold(true);
                font.setPixelSize(std::max(1, int(side * 0.6)));
                p.setFont(font);
                p.setPen(layer.labelColour);
                p.drawText(slot, Qt::AlignCenter, sector.label);
            }
            p.restore();
        }
        break;
    }
    }
    return image;
}

} // namespace

// Image files are read from assetRoot again here, so it should be the folder the document was
// parsed with. The scale sets pixels per document unit; another scale needs a new set of pictures.
std::vector<QImage> renderLayers(const Document &document, const QString &assetRoot, double scale)
{
    std::vector<QImage> images;
    images.reserve(document.layers.size());
    for (const Layer &layer : document.layers)
        images.push_back(drawLayer(layer, assetRoot, scale));
    return images;
}

} // namespace lakvora::animation
