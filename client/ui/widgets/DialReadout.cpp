#include "ui/widgets/DialReadout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace Zelvorin {

namespace {

QFont readoutFont(double pixelSize)
{
    QFont font = QApplication::font();
    font.setPixelSize(qMax(1, int(pixelSize)));
    return font;
}

} // namespace

DialReadout::DialReadout(int placement, QObject* parent)
    : QObject(parent)
    , placement(placement)
{
}

void DialReadout::setLabel(QString label)
{
    if (label != labelText)
        labelText = label;
}

void DialReadout::setValue(QString value)
{
    if (value != valueText)
        valueText = value;
}

void DialReadout::setLabelColor(QColor color)
{
    if (color != labelPen)
        labelPen = color;
}

void DialReadout::setValueColor(QColor color)
{
    if (color != valuePen)
        valuePen = color;
}

void DialReadout::setDialCenter(double x, double y)
{
    dialCenterX = x;
    dialCenterY = y;
}

void DialReadout::setDialRadius(double radius)
{
    dialRadius = radius;
}

void DialReadout::setVisible(bool value)
{
    visible = value;
}

void DialReadout::drawBackground(QPainter& painter)
{
    if (!visible)
        return;
    const double r = dialRadius;
    labelSize = 0.07 * r;
    valueSize = 0.12 * r;

    const QRectF valueBounds = QFontMetricsF(readoutFont(valueSize)).boundingRect(QStringLiteral("-000.000"));
    const QRectF labelBounds = QFontMetricsF(readoutFont(labelSize)).boundingRect(labelText);
    const double h = labelBounds.height() + valueBounds.height() - 2.0;
    const double x = (placement & Qt::AlignLeft) ? dialCenterX - r : dialCenterX;
    const double y = (placement & Qt::AlignTop) ? dialCenterY - r : dialCenterY + r - h;
    const QRect box{int(x), int(y), int(r), int(h)};

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(borderColor.darker(175));
    painter.drawRoundedRect(box.translated(0, -2), 5, 5);
    painter.setBrush(borderColor);
    painter.drawRoundedRect(box.translated(0, 2), 5, 5);
    painter.setBrush(faceColor);
    painter.drawRoundedRect(box, 5, 5);
    painter.restore();

    QRectF area(box);
    if (placement & Qt::AlignLeft) {
        area.setLeft(box.left() + 5);
        area.setRight(box.left() + valueBounds.width());
    } else if (placement & Qt::AlignRight) {
        area.setRight(area.right() - 5);
    }
    textBox = area;
}

void DialReadout::drawValue(QPainter& painter)
{
    if (!visible)
        return;
    painter.save();
    if (placement & (Qt::AlignLeft | Qt::AlignRight)) {
        painter.setFont(readoutFont(labelSize));
        painter.setPen(QPen(labelPen, 1));
        const int align = (placement & Qt::AlignLeft) ? Qt::AlignLeft : Qt::AlignRight;
        painter.drawText(textBox, align | Qt::AlignTop, labelText);
    }
    painter.setFont(readoutFont(valueSize));
    painter.setPen(QPen(valuePen, 1));
    painter.drawText(textBox, Qt::AlignRight | Qt::AlignBottom, valueText);
    painter.restore();
}

QString DialReadout::look() const
{
    return QStringLiteral("%1,%2,%3,%4,%5|")
        .arg(visible)
        .arg(labelText, valueText)
        .arg(labelPen.rgba())
        .arg(valuePen.rgba());
}

} // namespace Zelvorin
