/*
 * Declares a painted QML item that keeps the decoded image beside its source URL, so a repaint
 * does not read the file again.
 */
#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

namespace lakvora::screens {

// A picture cut to the oval its box holds, with an optional rim along the cut.
class OvalPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal rimWidth READ rimWidth WRITE setRimWidth NOTIFY rimChanged)
    Q_PROPERTY(QColor rimColor READ rimColor WRITE setRimColor NOTIFY rimChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
    explicit OvalPicture(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal rimWidth() const { return m_rimWidth; }
    void setRimWidth(qreal width);
    QColor rimColor() const { return m_rimColor; }
    void setRimColor(const QColor &color);
    // Changes only within setSource(), which replaces the image before it emits sourceChanged().
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void sourceChanged();
    void rimChanged();

private:
    QUrl m_source;
    // Null without a readable local file; paint() then draws at most the rim.
    QImage m_image;
    // Zero or less draws no rim.
    qreal m_rimWidth = 0;
    QColor m_rimColor = Qt::white;
};

} // namespace lakvora::screens
