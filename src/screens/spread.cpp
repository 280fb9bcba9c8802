/*
 * Places the visible children one after another along the item's main axis and aligns each one
 * across it. A change of the item's size or settings, of its children, or of a child's size or
 * visibility leads to relayout(), which does nothing until the component is complete;
 * componentComplete() makes the first placement. place() works everything out afresh and sets
 * positions only, not the sizes it is triggered by.
 */
#include "spread.h"

namespace lakvora::screens {

namespace {
// A Repeater is an item of its own among the children; it only makes the others.
bool laidOut(const QQuickItem *child)
{
    // Compared by class name, as the Repeater's type is not in Qt's public headers.
    return child->isVisible() && !child->inherits("QQuickRepeater");
}
} // namespace

Spread::Spread(QQuickItem *parent) : QQuickItem(parent) {}

void Spread::setOrientation(Qt::Orientation orientation)
{
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    emit layoutChanged();
    relayout();
}

void Spread::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit layoutChanged();
    relayout();
}

void Spread::setCrossAlignment(Qt::Alignment alignment)
{
    if (alignment == m_cross)
        return;
    m_cross = alignment;
    emit layoutChanged();
    relayout();
}

void Spread::watch(QQuickItem *child)
{
    // The unique connection keeps a child that is watched again from triggering two layouts per
    // change.
    connect(child, &QQuickItem::widthChanged, this, &Spread::relayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::heightChanged, this, &Spread::relayout, Qt::UniqueConnection);
    connect(child, &QQuickItem::visibleChanged, this, &Spread::relayout, Qt::UniqueConnection);
}

void Spread::relayout()
{
    // At once rather than at the next frame: whoever reads a child's place (a binding, a test, the gallery)
    // finds it current. A line holds a handful of children.
    if (isComponentComplete())
        place();
}

void Spread::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange) {
        watch(value.item);
        relayout();
    } else if (change == ItemChildRemovedChange) {
        // A child that moves to another parent must no longer trigger this line's layout.
        disconnect(value.item, nullptr, this, nullptr);
        relayout();
    }
}

void Spread::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Children are placed relative to this item, so a mere move of it changes nothing for them.
    if (newGeometry.size() != oldGeometry.size())
        relayout();
}

void Spread::componentComplete()
{
    QQuickItem::componentComplete();
    place();
}

void Spread::place()
{
    const bool horizontal = m_orientation == Qt::Horizontal;
    QList<QQuickItem *> items;
    qreal used = 0;
    for (QQuickItem *child : childItems()) {
        if (!laidOut(child))
            continue;
        items.append(child);
        used += horizontal ? child->width() : child->height();
    }
    if (items.isEmpty())
        return;
    const qreal length = horizontal ? width() : height();
    const qreal across = horizontal ? height() : width();
    const qreal free = length - used;
    const qsizetype n = items.size();
    qreal gap = 0, position = 0;
    // Two children of 20 in a length of 100 leave 60 free. Between puts them at 0 and 80, Evenly
    // at 20 and 60, Around at 15 and 65. Between centres a lone child, having no gap to give the
    // space to. Children longer than the line make the gap negative, so they overlap.
    switch (m_mode) {
    case Between:
        gap = n > 1 ? free / qreal(n - 1) : 0;
        position = n > 1 ? 0 : free / 2;
        break;
    case Evenly:
        gap = free / qreal(n + 1);
        position = gap;
        break;
    case Around:
        gap = free / qreal(n);
        position = gap / 2;
        break;
    }
    // Only flags for the cross axis count: AlignLeft on a horizontal line is masked out, and the
    // children stay centred.
    const Qt::Alignment cross = m_cross & (horizontal ? Qt::AlignVertical_Mask : Qt::AlignHorizontal_Mask);
    for (QQuickItem *item : items) {
        const qreal size = horizontal ? item->height() : item->width();
        qreal offset = (across - size) / 2;
        if (cross & (Qt::AlignTop | Qt::AlignLeft))
            offset = 0;
        else if (cross & (Qt::AlignBottom | Qt::AlignRight))
            offset = across - size;
        if (horizontal)
            item->setPosition({position, offset});
        else
            item->setPosition({offset, position});
        position += (horizontal ? item->width() : item->height()) + gap;
    }
}

} // namespace lakvora::screens
