#pragma once

#include <QStyledItemDelegate>

namespace Zelvorin {

// A row of the designate list: the name in bold, centred, with the elevation at the left edge
// and the azimuth at the right edge, both to three decimals.
class DesignateItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit DesignateItemDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The text drawn for a column's value: fixed-point, three decimals.
    static QString angleText(const QVariant& value);
};

} // namespace Zelvorin
