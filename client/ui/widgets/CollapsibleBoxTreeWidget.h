#pragma once

#include <QItemDelegate>
#include <QListWidget>
#include <QTreeWidget>

class QTreeView;

namespace Zelvorin {

// A list of collapsible groups: each group is a header row followed by one embedded widget.
// Pressing a header with the left button opens or closes its group.
class CollapsibleBoxTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit CollapsibleBoxTreeWidget(QWidget* parent = nullptr);

public slots:
    QWidget* addGroup(QString name, QWidget* widget);
    void onItemPressed(QTreeWidgetItem* item);
};

// Paints the group headers as shaded bars with an arrow and a title; the rows that host the
// widgets are painted as usual.
class CollapsibleBoxHeaderItem : public QItemDelegate
{
public:
    CollapsibleBoxHeaderItem(QTreeView* view, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* view;
};

// A flat list that is as tall as its rows, so only the surrounding tree scrolls.
class CollapsibleListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit CollapsibleListWidget(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace Zelvorin
