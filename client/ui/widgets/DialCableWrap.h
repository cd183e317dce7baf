#pragma once

#include <QObject>
#include <QRect>

class QPainter;

namespace Zelvorin {

// The cable-wrap bar across a dial's centre: the range beyond the system limits, red zones
// past the soft limits and a marker at the unwrapped position.
class DialCableWrap : public QObject
{
    Q_OBJECT

public:
    explicit DialCableWrap(QObject* parent = nullptr);

    bool isVisible() const { return visible; }
    QRect rect() const { return bar; }
    bool hasLimits() const { return limits; }
    double minHwLimit() const { return minHw; }
    double maxHwLimit() const { return maxHw; }
    double minSwLimit() const { return minSw; }
    double maxSwLimit() const { return maxSw; }
    double position() const { return markerPosition; }
    // The marker's distance from the bar's left end, kept on the bar; none without a range.
    double markerOffset() const;

    // Draws with the marker `offset` from the bar's left end, as markerOffset() gave it when
    // the owner took it.
    void draw(QPainter& painter, double offset);

public slots:
    void draw(QPainter& painter);
    void setVisible(bool visible);
    void setRect(QRect& rect);
    void setPosition(double position);
    void setHasLimits(bool enable);
    void setMinSwLimit(double angle);
    void setMaxSwLimit(double angle);
    void setMinHwLimit(double angle);
    void setMaxHwLimit(double angle);

private:
    // Only a finite, positive range can place anything on the bar.
    bool hasSpan() const;

    bool visible = false;
    QRect bar;
    bool limits = false;
    double minHw = -495.0;
    double maxHw = 495.0;
    double minSw = -420.0;
    double maxSw = 420.0;
    double markerPosition = 0.0;
};

} // namespace Zelvorin
