/*
 * Paints three values of one row into a single cell: the base class draws the cell's own text in
 * bold, then two angles from sibling columns are drawn over the same rectangle, inset from its
 * edges. The size hint reserves room for that layout without looking at the row's contents.
 */
#include "ui/delegates/DesignateItemDelegate.h"

#include <QFontMetrics>
#include <QPainter>

namespace Zelvorin {

namespace {

constexpr int AzimuthColumn = 1;
constexpr int ElevationColumn = 2;
constexpr int Inset = 10;

// Lets the delegate sit on any column of the row. A missing sibling gives an invalid value, which
// angleText turns into "0.000".
QVariant columnValue(const QModelIndex& index, int column)
{
    return index.column() == column ? index.data() : index.siblingAtColumn(column).data();
}

} // namespace

DesignateItemDelegate::DesignateItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QString DesignateItemDelegate::angleText(const QVariant& value)
{
    return QString::number(value.toDouble(), 'f', 3);
}

void DesignateItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The weight is changed on a copy, so the caller's option keeps its font.
    QStyleOptionViewItem bold(option);
    bold.font.setWeight(QFont::Bold);
    QStyledItemDelegate::paint(painter, bold, index);

    const QString elevation = angleText(columnValue(index, ElevationColumn));
    const QString azimuth = angleText(columnValue(index, AzimuthColumn));
    const QRect area = option.rect.adjusted(Inset, Inset, -Inset, -Inset);
    painter->save();
    painter->drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter), elevation);
    painter->drawText(area, int(Qt::AlignRight | Qt::AlignVCenter), azimuth);
    painter->restore();
}

QSize DesignateItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Q_UNUSED(index)
    QFont font = option.font;
    font.setPointSize(12);
    const QFontMetrics metrics(font);
    // The 20 extra pixels match the inset of 10 above and 10 below.
    return {32 * metrics.horizontalAdvance(QLatin1Char('Q')), metrics.height() + 20};
}

} // namespace Zelvorin
