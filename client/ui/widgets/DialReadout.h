#pragma once

#include "ui/widgets/PartialPaint.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRawFont>
#include <QRect>
#include <QRectF>
#include <QStaticText>
#include <QString>

class QPainter;

namespace Zelvorin {

// A bevelled caption-and-value box in one corner of a round instrument. Placement combines
// Qt::AlignLeft or Qt::AlignRight with Qt::AlignTop or Qt::AlignBottom.
class DialReadout : public QObject
{
    Q_OBJECT

public:
    explicit DialReadout(int placement, QObject* parent = nullptr);

    QString label() const { return labelText; }
    QString value() const { return valueText; }
    QColor labelColor() const { return labelPen; }
    QColor valueColor() const { return valuePen; }
    bool isVisible() const { return visible; }
    // The text area, fixed when the owner rebuilds its face; null before.
    QRectF box() const { return textBox; }
    // Takes what was set as what drawShown() draws, laid out once here rather than at each
    // paint. Returns the area whose pixels change, null when nothing shown changed.
    QRectF adopt();
    // Draws the texts as last adopted, so a partial repaint matches what is around it.
    void drawShown(QPainter& painter);

    // An instrument's readouts together: the area their adopt() changes, and drawing those that
    // reach into `region`.
    static QRegion adopt(const QList<DialReadout*>& readouts);
    static void drawShown(QPainter& painter, const QRegion& region, const QList<DialReadout*>& readouts);

public slots:
    void setLabel(QString label);
    void setValue(QString value);
    void setLabelColor(QColor color);
    void setValueColor(QColor color);
    void setDialCenter(double x, double y);
    void setDialRadius(double radius);
    void setVisible(bool visible);
    virtual void drawBackground(QPainter& painter);
    // Adopts what was set and draws it.
    virtual void drawValue(QPainter& painter);

private:
    QColor faceColor{0, 0, 0, 255};
    QColor borderColor{96, 96, 96, 255};
    QString labelText;
    QString valueText;
    int placement;
    QColor labelPen;
    QColor valuePen;
    double labelSize = 0.0;
    double valueSize = 0.0;
    double dialCenterX = 0.0;
    double dialCenterY = 0.0;
    double dialRadius = 0.0;
    QRectF textBox;
    bool visible = true;

    // What drawShown() draws; `laidOut` false when the box or fonts changed since.
    QFont labelFont;
    QFont valueFont;
    QRawFont valueGlyphs;
    bool laidOut = false;
    bool shownVisible = false;
    QString shownLabel;
    QString shownValue;
    QColor shownLabelPen;
    QColor shownValuePen;
    QStaticText labelShape;
    GlyphLine number;
    QPointF labelAt;
    // Text wider or taller than the box is cut at its edges.
    bool clipLabel = false;
    bool clipValue = false;
};

} // namespace Zelvorin
