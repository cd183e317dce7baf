#pragma once

#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace Zelvorin {

// A tapered pointer its owner draws with its own painter. The outline is rebuilt only when one
// of its inputs changed since it was last drawn.
class DialNeedle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    explicit DialNeedle(QObject* parent = nullptr);

    QString name() const { return needleName; }
    QColor color() const { return needleColor; }
    double angle() const { return needleAngle; }
    bool isVisible() const { return visible; }
    bool needsRebuild() const { return rebuild; }
    QRectF boundingRect() const { return shape.boundingRect(); }
    // The filled outline for the current inputs, rebuilt when one of them changed.
    const QPainterPath& outline();
    // The part of the outline from `from` pixels out from the pivot: an owner drawing over the
    // inner part fills only the rest.
    QPainterPath outline(double from) const;

public slots:
    void draw(QPainter& painter);
    void setName(QString name);
    void setColor(QColor color);
    void setCenter(double x, double y);
    void setLength(double length);
    void setOffset(double offset);
    void setAngle(double angle);
    void setVisible(bool visible);

private:
    QPainterPath shapeFrom(double from) const;

    QString needleName;
    QColor needleColor{0, 0, 0, 255};
    QPainterPath shape;
    double centerX = 0.0;
    double centerY = 0.0;
    double length = 0.0;
    double offset = 0.0;
    double needleAngle = 0.0;
    bool rebuild = false;
    bool visible = true;
};

} // namespace Zelvorin
