/*
 * Shows groups in a two-level tree: addGroup makes a top-level header item with one child row
 * hosting the given widget. A left press flips the header's expansion, and the delegate reads that
 * state back from the view to paint it. Both tell headers from host rows by whether there is a
 * parent, so deeper nesting would break them. CollapsibleListWidget suits such a group, reporting
 * its full height and passing wheel events on.
 */
#include "ui/widgets/CollapsibleBoxTreeWidget.h"

#include <QApplication>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOption>
#include <QWheelEvent>

namespace Zelvorin {

CollapsibleBoxTreeWidget::CollapsibleBoxTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::Stretch);
    setTextElideMode(Qt::ElideMiddle);
    setRootIsDecorated(false);
    setIndentation(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAnimated(false);
    setFrameStyle(QFrame::Box);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setItemDelegate(new CollapsibleBoxHeaderItem(this, this));
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) { onItemPressed(item); });
}

QWidget* CollapsibleBoxTreeWidget::addGroup(QString name, QWidget* widget)
{
    auto* group = new QTreeWidgetItem;
    // Added to the tree before anything else, because the view keeps the expansion state and the
    // item widgets and needs items that belong to it.
    addTopLevelItem(group);
    group->setText(0, name);
    group->setExpanded(true);
    auto* host = new QTreeWidgetItem;
    host->setDisabled(true);
    group->addChild(host);
    setItemWidget(host, 0, widget);
    return widget;
}

void CollapsibleBoxTreeWidget::onItemPressed(QTreeWidgetItem* item)
{
    // The left button must be the only one held, so a press with the right button down as well
    // toggles nothing. Host rows have a parent and are skipped.
    if (item && QApplication::mouseButtons() == Qt::LeftButton && !item->parent())
        item->setExpanded(!item->isExpanded());
}

CollapsibleBoxHeaderItem::CollapsibleBoxHeaderItem(QTreeView* view, QObject* parent)
    : QItemDelegate(parent)
    , view(view)
{
}

void CollapsibleBoxHeaderItem::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    if (index.parent().isValid()) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    const QBrush brush = option.palette.brush(option.palette.currentColorGroup(), QPalette::Button);
    // A gradient or textured brush has no single colour to shade from, so a light grey stands in
    // for it.
    const QColor base = brush.gradient() || !brush.textureImage().isNull() || !brush.texture().isNull()
                            ? QColor(230, 230, 230)
                            : brush.color();
    const QColor dark = base.darker(150);
    const QColor light = base.lighter(130);
    const QRect& rect = option.rect;
    // The first header has no row above it, so it counts as following a closed group.
    const bool previousOpen = index.row() >= 1 && view->isExpanded(index.sibling(index.row() - 1, index.column()));

    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, base.lighter(102));
    gradient.setColorAt(1, base.darker(106));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRect(rect);
    painter->setBrush(Qt::NoBrush);

    // Below an open group a dark line closes that group off and the light one moves down: with the
    // top at 40, dark is drawn at 40 and light at 41. Otherwise light is drawn at 40.
    const int lightTop = rect.top() + (previousOpen ? 1 : 0);
    painter->setPen(light);
    painter->drawLine(rect.left(), lightTop, rect.right(), lightTop);
    painter->setPen(dark);
    if (previousOpen)
        painter->drawLine(rect.topLeft(), rect.topRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();

    QStyleOption arrow;
    arrow.state = QStyle::State_None;
    arrow.palette = option.palette;
    // Centres the 9 pixel arrow vertically: in a header 21 pixels high it starts 6 below the top.
    arrow.rect = QRect(rect.left() + 4, rect.top() + (rect.height() - 9) / 2, 9, 9);
    QStyle::PrimitiveElement primitive = QStyle::PE_IndicatorArrowRight;
    if (view->isExpanded(index)) {
        arrow.state |= QStyle::State_Enabled;
        primitive = QStyle::PE_IndicatorArrowDown;
    }
    view->style()->drawPrimitive(primitive, &arrow, painter, view);

    // Keeps the title clear of the arrow, which ends 13 pixels in, and leaves 4 pixels free on the
    // right: a header 200 wide gives the text 178.
    const QRect textRect(rect.left() + 18, rect.top(), rect.width() - 22, rect.height());
    const QString title =
        option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, textRect.width());
    view->style()->drawItemText(painter, textRect, Qt::AlignCenter, option.palette, view->isEnabled(), title);
}

QSize CollapsibleBoxHeaderItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index) + QSize(2, 2);
}

CollapsibleListWidget::CollapsibleListWidget(QWidget* parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setIconSize(QSize(22, 22));
    setSpacing(1);
    setTextElideMode(Qt::ElideMiddle);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContentsOnFirstShow);
    setResizeMode(QListView::Fixed);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setUniformItemSizes(true);
}

QSize CollapsibleListWidget::sizeHint() const
{
    QSize hint = QAbstractScrollArea::sizeHint();
    if (model()) {
        // The bottom of the last row gives the height: a row at y 92 that is 24 high makes 117.
        // Without rows the index is invalid and its rectangle empty, so the height becomes 1.
        const QRect last = visualRect(model()->index(model()->rowCount() - 1, modelColumn()));
        hint.setHeight(last.y() + last.height() + 1);
    }
    return hint;
}

void CollapsibleListWidget::wheelEvent(QWheelEvent* event)
{
    // The outer tree scrolls.
    event->ignore();
}

} // namespace Zelvorin
