/*
 * Paints a bevelled box beside a dial's centre and keeps its caption and value in two sets: what
 * the setters stored and what was last adopted for drawing. drawBackground() must run first, since
 * it fixes the fonts and the text box and voids the layout. adopt() then copies the set values
 * into the shown ones, places the texts and returns the area to repaint, and drawShown() paints
 * only that adopted state. The static overloads do the same for a list of readouts.
 */
#include "ui/widgets/DialReadout.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>

namespace Zelvorin {

namespace {

QFont readoutFont(double pixelSize)
{
    QFont font = QApplication::font();
    // Qt accepts only pixel sizes above zero, so a dial with no radius yet still gets a font of
    // size 1.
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
    // Centre and radius reach the screen only through the next drawBackground(), which derives the
    // box from them.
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
    labelFont = readoutFont(labelSize);
    valueFont = readoutFont(valueSize);
    valueGlyphs = QRawFont::fromFont(valueFont);
    // The fonts and box are about to change, so the next adopt() must lay out everything even if
    // no text differs.
    laidOut = false;

    // A fixed sample sizes the box, so it keeps its place while the value's digits change. The
    // label's height counts too, but only as the label stands at this call.
    const QRectF valueBounds = QFontMetricsF(valueFont).boundingRect(QStringLiteral("-000.000"));
    const QRectF labelBounds = QFontMetricsF(labelFont).boundingRect(labelText);
    const double h = labelBounds.height() + valueBounds.height() - 2.0;
    const double x = (placement & Qt::AlignLeft) ? dialCenterX - r : dialCenterX;
    const double y = (placement & Qt::AlignTop) ? dialCenterY - r : dialCenterY + r - h;
    const QRect box{int(x), int(y), int(r), int(h)};

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(borderColor.darker(175));
    // Three boxes make the bevel: the dark one shows 2 pixels above the face and the lighter one 2
    // pixels below it.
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
    // The returned area is dropped here, so a later adopt() reports nothing for a change already
    // taken by this call.
    adopt();
    drawShown(painter);
}

QRectF DialReadout::adopt()
{
    // Visibility counts as a layout change, so hiding a readout also returns its whole area and
    // the old text gets painted over.
    const bool relaid = !laidOut || shownVisible != visible || shownLabel != labelText ||
                        shownLabelPen != labelPen || shownValuePen != valuePen;
    if (!relaid && shownValue == valueText)
        return {};
    shownVisible = visible;
    shownLabel = labelText;
    shownValue = valueText;
    shownLabelPen = labelPen;
    shownValuePen = valuePen;
    laidOut = true;
    // Without a box there is nowhere to place text. The values count as adopted all the same, and
    // drawBackground() resets `laidOut` once a box exists.
    if (textBox.isNull())
        return {};

    // As drawText() would place them: the label at the top on the readout's side, the value at
    // the bottom right.
    if (relaid) {
        labelShape.setTextFormat(Qt::PlainText);
        labelShape.setText(labelText);
        // The size read next depends on the font, so the text is prepared with the label font
        // first.
        labelShape.prepare(QTransform(), labelFont);
        const QSizeF label = labelShape.size();
        const double labelX = (placement & Qt::AlignLeft) ? textBox.left() : textBox.right() - label.width();
        labelAt = QPointF(labelX, textBox.top());
        clipLabel = label.width() > textBox.width() || label.height() > textBox.height();
    }
    // Glyphs sit on a baseline, hence the added ascent: with a box bottom of 150, a line height of
    // 14 and an ascent of 11, the baseline is at 147.
    const GlyphLine::Layout layout = GlyphLine::layOut(valueGlyphs, valueText);
    const QPointF valueAt(textBox.right() - layout.size.width(),
                          textBox.bottom() - layout.size.height() + valueGlyphs.ascent());
    clipValue = layout.size.width() > textBox.width() || layout.size.height() > textBox.height();
    const bool whole = relaid || clipValue;
    QRectF changed = number.place(valueGlyphs, layout, valueAt, whole).boundingRect();
    if (whole)
        changed |= paddedArea(textBox);
    return changed;
}

QRegion DialReadout::adopt(const QList<DialReadout*>& readouts)
{
    QRegion changed;
    for (DialReadout* readout : readouts) {
        const QRectF area = readout->adopt();
        // Rounding outward to whole pixels keeps fractional edges inside the repainted region.
        if (!area.isNull())
            changed += area.toAlignedRect();
    }
    return changed;
}

void DialReadout::drawShown(QPainter& painter, const QRegion& region, const QList<DialReadout*>& readouts)
{
    for (DialReadout* readout : readouts) {
        // The same padding as in adopt() is used, so a readout whose padded box was reported as
        // changed is also found here.
        if (region.intersects(paddedArea(readout->box())))
            readout->drawShown(painter);
    }
}

void DialReadout::drawShown(QPainter& painter)
{
    if (!shownVisible || !laidOut)
        return;
    painter.save();
    if (placement & (Qt::AlignLeft | Qt::AlignRight)) {
        // The inner save ends the label's clip, font and pen before the value is drawn.
        painter.save();
        painter.setFont(labelFont);
        painter.setPen(QPen(shownLabelPen, 1));
        // Intersecting keeps a clip the caller has already set, such as that of a partial repaint;
        // replacing it would let text spill outside.
        if (clipLabel)
            painter.setClipRect(textBox, Qt::IntersectClip);
        painter.drawStaticText(labelAt, labelShape);
        painter.restore();
    }
    painter.setPen(QPen(shownValuePen, 1));
    if (clipValue)
        painter.setClipRect(textBox, Qt::IntersectClip);
    number.draw(painter);
    painter.restore();
}

} // namespace Zelvorin
