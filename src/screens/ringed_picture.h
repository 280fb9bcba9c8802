#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

namespace lakvora::screens {

// A picture cut to a circle, with a rim along the cut and a soft glow around it: the mark of a selected
// chip. The glow needs room beyond the circle, so the item is larger than the circle by `reach` on every
// side; the circle is the largest one centred in what remains.
class RingedPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal rimWidth READ rimWidth WRITE setRimWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
    // The glow: the circle grown by `glowSpread`, blurred as a shadow of blur radius `glowBlur` is.
    Q_PROPERTY(qreal glowSpread READ glowSpread WRITE setGlowSpread NOTIFY lookChanged)
    Q_PROPERTY(qreal glowBlur READ glowBlur WRITE setGlowBlur NOTIFY lookChanged)
    Q_PROPERTY(qreal reach READ reach NOTIFY lookChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY sourceChanged)

public:
    explicit RingedPicture(QQuickItem *parent = nullptr);

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);
    qreal rimWidth() const { return m_rimWidth; }
    void setRimWidth(qreal width);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal glowSpread() const { return m_glowSpread; }
    void setGlowSpread(qreal spread);
    qreal glowBlur() const { return m_glowBlur; }
    void setGlowBlur(qreal blur);
    // How far the glow reaches beyond the circle, in whole pixels.
    qreal reach() const;
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

protected:
    void componentComplete() override;

signals:
    void sourceChanged();
    void lookChanged();

private:
    void changeLook(qreal &field, qreal value);
    void load();

    QUrl m_source;
    QImage m_image;
    qreal m_rimWidth = 0;
    QColor m_color = Qt::white;
    qreal m_glowSpread = 0;
    qreal m_glowBlur = 0;
};

} // namespace lakvora::screens
