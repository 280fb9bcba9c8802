#pragma once

#include <QQuickItem>

namespace lakvora::screens {

// Lays its visible children out in a line with the free space shared out evenly: between them only
// (the first and last touch the ends), also before and after them, or half of it around each one.
// Children keep their own sizes; the line never resizes them.
class Spread : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY layoutChanged)
    Q_PROPERTY(Mode mode READ mode WRITE setMode NOTIFY layoutChanged)
    // Across the line: Qt.AlignLeft/AlignTop (start), Qt.AlignHCenter/AlignVCenter, Qt.AlignRight/AlignBottom.
    Q_PROPERTY(Qt::Alignment crossAlignment READ crossAlignment WRITE setCrossAlignment NOTIFY layoutChanged)

public:
    enum Mode { Between, Evenly, Around };
    Q_ENUM(Mode)

    explicit Spread(QQuickItem *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);
    Mode mode() const { return m_mode; }
    void setMode(Mode mode);
    Qt::Alignment crossAlignment() const { return m_cross; }
    void setCrossAlignment(Qt::Alignment alignment);

signals:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;

private:
    void watch(QQuickItem *child);
    void relayout();
    void place();

    Qt::Orientation m_orientation = Qt::Horizontal;
    Mode m_mode = Evenly;
    Qt::Alignment m_cross = Qt::AlignCenter;
};

} // namespace lakvora::screens
