#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace Zelvorin {

class DialReadout;

// The tracking-error scope: a round face on which a dot shows the azimuth and elevation error of
// the tracked channel, scaled by its beamwidth. The still parts are cached in two pixmaps, rebuilt
// only when dirty; the owner stores errors and repaints on its timer. refresh() takes what
// changed into the drawn state and repaints only its pixels; every paint draws that state.
class TrackError : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QString subLabel READ subLabel WRITE setSubLabel)
    Q_PROPERTY(QColor faceColor READ faceColor WRITE setFaceColor)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor)
    Q_PROPERTY(QColor highlightColor READ highlightColor WRITE setHighlightColor)
    Q_PROPERTY(QColor tickColor READ tickColor WRITE setTickColor)
    Q_PROPERTY(QColor tickLimitColor READ tickLimitColor WRITE setTickLimitColor)
    Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor)
    Q_PROPERTY(double beamwidth READ beamwidth WRITE setBeamwidth)
    Q_PROPERTY(double elError READ elError WRITE setElError)
    Q_PROPERTY(double azError READ azError WRITE setAzError)
    Q_PROPERTY(bool showHistory READ showHistory WRITE setShowHistory)
    Q_PROPERTY(int historyLength READ historyLength WRITE setHistoryLength)
    Q_PROPERTY(bool smoothing READ smoothing WRITE setSmoothing)
    Q_PROPERTY(double smoothingAlpha READ smoothingAlpha WRITE setSmoothingAlpha)
    Q_PROPERTY(bool show45DegreeAxis READ show45DegreeAxis WRITE setShow45DegreeAxis)
    Q_PROPERTY(bool rateMem READ rateMem WRITE setRateMem)
    Q_PROPERTY(bool positionMem READ positionMem WRITE setPositionMem)
    Q_PROPERTY(QPixmap uncheckedImage READ uncheckedImage WRITE setUncheckedImage)
    Q_PROPERTY(QPixmap checkedImage READ checkedImage WRITE setCheckedImage)

public:
    explicit TrackError(QWidget* parent = nullptr);
    ~TrackError() override;

    QString label() const { return labelText; }
    QString subLabel() const { return subLabelText; }
    QColor faceColor() const { return face; }
    QColor borderColor() const { return border; }
    QColor highlightColor() const { return highlight; }
    QColor tickColor() const { return tick; }
    QColor tickLimitColor() const { return tickLimit; }
    QColor textColor() const { return text; }
    double beamwidth() const { return beam; }
    // The error that maps to the full radius: 1.4 beamwidths of the last good beamwidth.
    double extent() const { return scaleExtent; }
    double scale(int axis) const { return axis == 0 || axis == 1 ? gain[axis] : 0.0; }
    double elError() const { return el; }
    double azError() const { return az; }
    bool showHistory() const { return history; }
    int historyLength() const { return length; }
    const QList<QPointF>& trail() const { return points; }
    bool smoothing() const { return smooth; }
    double smoothingAlpha() const { return alpha; }
    bool show45DegreeAxis() const { return diagonals; }
    bool rateMem() const { return rate; }
    bool positionMem() const { return position; }
    QPixmap uncheckedImage() const { return unchecked; }
    QPixmap checkedImage() const { return checked; }
    bool isActive() const { return activeFlag; }
    bool isDirty() const { return dirty; }
    double radius() const { return dialRadius; }
    QPointF center() const { return {centerX, centerY}; }
    // Where an error pair lands on screen, pulled onto the rim when beyond it.
    QPointF errorPoint(double azimuth, double elevation) const;
    // The point the dot is drawn at now.
    QPointF dotPoint() const;
    // Repaints when the dot moved by a pixel, a readout changed, the trail shows or the cached
    // drawing is stale: the dot's and the changed readouts' areas, or all while the trail shows
    // or after the drawing went stale. True when a repaint was asked for.
    bool refresh();
    int paintCount() const { return paints; }

public slots:
    void setLabel(QString label);
    void setSubLabel(QString label);
    void setFaceColor(QColor color);
    void setBorderColor(QColor color);
    void setHighlightColor(QColor color);
    void setTickColor(QColor color);
    void setTickLimitColor(QColor color);
    void setTextColor(QColor color);
    void setShow45DegreeAxis(bool enable);
    void setRateMem(bool enable);
    void setPositionMem(bool enable);
    void setBeamwidth(double bw);
    void setScale(int axis, double scale);
    void setAzError(double error);
    void setElError(double error);
    void setActive(bool active);
    void setShowHistory(bool enable);
    void setHistoryLength(int length);
    void setSmoothing(bool enable);
    void setSmoothingAlpha(double alpha);
    void setUncheckedImage(QPixmap pixmap);
    void setCheckedImage(QPixmap pixmap);
    void addReadout(Zelvorin::DialReadout* readout);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <class T>
    void setDrawn(T& field, const T& value);
    void rebuild();
    // Takes the current dot and readouts into the drawn state and returns the area whose pixels
    // change; `exact` takes any move of the dot, otherwise only one by a pixel.
    QRegion adopt(bool exact);

    // The dot as drawn.
    bool dotShown = false;
    QPointF shownDot;

    QString labelText;
    QString subLabelText;
    QColor face{0, 0, 0};
    QColor border{0x60, 0x60, 0x60};
    QColor highlight{0x40, 0x40, 0x40, 128};
    QColor tick{0xff, 0xff, 0xff};
    QColor tickLimit{0xff, 0x00, 0x00};
    QColor text{0xff, 0xff, 0xff};
    std::unique_ptr<QPixmap> background;
    std::unique_ptr<QPixmap> foreground;
    bool dirty = true;
    double centerX = 0.0;
    double centerY = 0.0;
    double diameter = 0.0;
    double dialRadius = 0.0;
    QPoint pixmapOffset;
    double beam = 0.0;
    double scaleExtent = 0.0;
    double gain[2] = {1.0, 1.0};
    double el = 0.0;
    double az = 0.0;
    bool history = false;
    int length = 100;
    QList<QPointF> points;
    bool smooth = false;
    double alpha = 1.0;
    double smoothedEl = 0.0;
    double smoothedAz = 0.0;
    bool activeFlag = false;
    bool diagonals = false;
    bool rate = false;
    bool position = false;
    QPixmap unchecked;
    QPixmap checked;
    QList<DialReadout*> readouts;
    int paints = 0;
};

} // namespace Zelvorin
