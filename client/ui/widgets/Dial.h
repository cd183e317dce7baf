#pragma once

#include "ui/widgets/DialCableWrap.h"
#include "ui/widgets/DialScale.h"
#include "ui/widgets/PartialPaint.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPixmap>
#include <QPoint>
#include <QRawFont>
#include <QRegion>
#include <QStaticText>
#include <QString>
#include <QWidget>

#include <memory>

namespace Zelvorin {

class DialNeedle;
class DialReadout;

// The painted round instrument of an antenna axis. Everything that does not move is painted
// once into a cached face; a repaint only blits it and draws needles and values over it.
// refresh() takes what changed into the drawn state and repaints only the pixels that differ;
// every paint draws that state, so a partial repaint matches the pixels around it.
class Dial : public QWidget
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
    Q_PROPERTY(double startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(double stopAngle READ stopAngle WRITE setStopAngle)
    Q_PROPERTY(double displayStartAngle READ displayStartAngle WRITE setDisplayStartAngle)
    Q_PROPERTY(double displayStopAngle READ displayStopAngle WRITE setDisplayStopAngle)
    Q_PROPERTY(double offset READ offset WRITE setOffset)
    Q_PROPERTY(bool limitsEnabled READ limitsEnabled WRITE setLimitsEnabled)
    Q_PROPERTY(double minLimit READ minLimit WRITE setMinLimit)
    Q_PROPERTY(double maxLimit READ maxLimit WRITE setMaxLimit)
    Q_PROPERTY(bool swMinLimit READ swMinLimit WRITE setSwMinLimit)
    Q_PROPERTY(bool swMaxLimit READ swMaxLimit WRITE setSwMaxLimit)
    Q_PROPERTY(bool hwMinLimit READ hwMinLimit WRITE setHwMinLimit)
    Q_PROPERTY(bool hwMaxLimit READ hwMaxLimit WRITE setHwMaxLimit)
    Q_PROPERTY(QPixmap swLimitUncheckedImage READ swLimitUncheckedImage WRITE setSwLimitUncheckedImage)
    Q_PROPERTY(QPixmap swLimitCheckedImage READ swLimitCheckedImage WRITE setSwLimitCheckedImage)
    Q_PROPERTY(QPixmap hwLimitUncheckedImage READ hwLimitUncheckedImage WRITE setHwLimitUncheckedImage)
    Q_PROPERTY(QPixmap hwLimitCheckedImage READ hwLimitCheckedImage WRITE setHwLimitCheckedImage)

public:
    explicit Dial(QWidget* parent = nullptr);
    ~Dial() override;

    QString label() const { return labelText; }
    QString subLabel() const { return subLabelText; }
    QColor faceColor() const { return face; }
    QColor borderColor() const { return border; }
    QColor highlightColor() const { return highlight; }
    QColor tickColor() const { return tick; }
    QColor tickLimitColor() const { return tickLimit; }
    QColor textColor() const { return text; }
    double startAngle() const { return setup.startAngle; }
    double stopAngle() const { return setup.stopAngle; }
    double displayStartAngle() const { return setup.displayStartAngle; }
    double displayStopAngle() const { return setup.displayStopAngle; }
    double offset() const { return setup.offset; }
    bool limitsEnabled() const { return setup.limitsEnabled; }
    double minLimit() const { return setup.minLimit; }
    double maxLimit() const { return setup.maxLimit; }
    bool swMinLimit() const { return swMin; }
    bool swMaxLimit() const { return swMax; }
    bool hwMinLimit() const { return hwMin; }
    bool hwMaxLimit() const { return hwMax; }
    QPixmap swLimitUncheckedImage() const { return swUnchecked; }
    QPixmap swLimitCheckedImage() const { return swChecked; }
    QPixmap hwLimitUncheckedImage() const { return hwUnchecked; }
    QPixmap hwLimitCheckedImage() const { return hwChecked; }
    bool hasLimitIndicators() const { return limitIndicators; }
    bool mpcEnable() const { return setup.mpcEnable; }
    bool mpcActive() const { return mpcOn; }
    double mpcAngle() const { return setup.mpcAngle; }

    void addNeedle(DialNeedle* needle);
    void addReadout(DialReadout* readout);
    DialNeedle* needle(int index) const;
    int needleCount() const { return needles.size(); }
    int readoutCount() const { return readouts.size(); }
    DialCableWrap* cableWrap() { return &wrap; }
    // The scale the face draws with the current settings.
    DialScale scale() const { return dialScale(setup); }
    // Times the cached face was painted; a repaint with a clean face adds none.
    int faceBuilds() const { return faceBuildCount; }
    // The two centre numbers as the dial draws them (empty where no needle shows one).
    QString upperReadout() const { return centres[0].value; }
    QString lowerReadout() const { return centres[1].value; }
    // Repaints when what the dial would show differs from what it shows: a needle tip moved by a
    // pixel, a shown digit, a readout or the face changed. Only the areas of what changed are
    // repainted, unless the face did. True when a repaint was asked for.
    bool refresh();
    // Paints so far (including those the window system asked for).
    int paintCount() const { return paints; }

public slots:
    void redraw();
    void redraw(bool all);
    void setLabel(QString label);
    void setSubLabel(QString subLabel);
    void setFaceColor(QColor color);
    void setBorderColor(QColor color);
    void setHighlightColor(QColor color);
    void setTickColor(QColor color);
    void setTickLimitColor(QColor color);
    void setTextColor(QColor color);
    void setStartAngle(double angle);
    void setStopAngle(double angle);
    void setDisplayStartAngle(double angle);
    void setDisplayStopAngle(double angle);
    void setOffset(double offset);
    void setLimitsEnabled(bool enabled);
    void setMinLimit(double limit);
    void setMaxLimit(double limit);
    void setHasLimitIndicators(bool enable);
    void setSwMinLimit(bool atLimit);
    void setSwMaxLimit(bool atLimit);
    void setHwMinLimit(bool atLimit);
    void setHwMaxLimit(bool atLimit);
    void setSwLimitUncheckedImage(QPixmap image);
    void setSwLimitCheckedImage(QPixmap image);
    void setHwLimitUncheckedImage(QPixmap image);
    void setHwLimitCheckedImage(QPixmap image);
    void setMpcEnable(bool enable);
    void setMpcActive(bool active);
    void setMpcAngle(double angle);

protected slots:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void markDirty();
    void buildFace();
    void buildHub();
    void drawScale(QPainter& painter);
    void drawLabels(QPainter& painter);
    void drawLimitIndicators(QPainter& painter);
    void placeOverlay();
    // Takes the current state into the drawn one and returns the area whose pixels change.
    // `exact` takes every change; otherwise needles and the wrap marker only when they moved
    // by a pixel.
    QRegion adopt(bool exact);
    void drawOverlay(QPainter& painter, const QRegion& region);

    struct ShownNeedle
    {
        bool visible = false;
        QPointF tip;
        QColor color;
        QRect area;
        // The part of the outline the hub does not cover.
        QPainterPath fill;
    };
    // A number in the centre and the needle's name beside it.
    struct CentreText
    {
        bool shown = false;
        QString value;
        QString name;
        QColor color;
        GlyphLine number;
        QStaticText nameShape;
        QPointF nameAt;
        QRect valueArea;
        QRect nameArea;
        bool clipValue = false;
    };
    QRegion layOutCentre(CentreText& centre, const DialNeedle* needle, const QRectF& box, bool above);
    void drawCentre(QPainter& painter, const QRegion& region, const CentreText& centre, const QRectF& box);

    QString labelText = QStringLiteral("Label");
    QString subLabelText = QStringLiteral("m_subLabel");
    QColor face{0, 0, 0, 255};
    QColor border{96, 96, 96, 255};
    QColor highlight{64, 64, 64, 128};
    QColor tick{255, 255, 255, 255};
    QColor tickLimit{255, 0, 0, 255};
    QColor text{255, 255, 255, 255};
    DialScaleSetup setup;
    bool swMin = false;
    bool swMax = false;
    bool hwMin = false;
    bool hwMax = false;
    QPixmap swUnchecked;
    QPixmap swChecked;
    QPixmap hwUnchecked;
    QPixmap hwChecked;
    bool limitIndicators = false;
    bool mpcOn = false;
    QList<DialReadout*> readouts;
    QList<DialNeedle*> needles;
    bool faceDirty = true;
    double centerX = 0.0;
    double centerY = 0.0;
    double diameter = 0.0;
    double radius = 0.0;
    std::unique_ptr<QPixmap> faceImage;
    std::unique_ptr<QPixmap> hubImage;
    QPoint facePos;
    QPoint hubPos;
    DialCableWrap wrap;
    int faceBuildCount = 0;
    int paints = 0;

    // Where the moving parts go, fixed with the face.
    // Needles are filled from this distance out: the hub hides what is nearer its centre.
    double hubCover = 0.0;
    QRect wrapArea;
    QRect limitArea;
    // The limit lamps over `limitArea`, drawn over the needles.
    QImage limitImage;
    QFont valueFont;
    QRawFont valueGlyphs;
    QFont nameFont;
    QRectF upperBox;
    QRectF lowerBox;
    // What the paints draw.
    QList<ShownNeedle> shownNeedles;
    CentreText centres[2];
    bool shownWrap = false;
    double shownMarker = 0.0;
};

} // namespace Zelvorin
