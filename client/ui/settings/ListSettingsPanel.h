#pragma once

// What the list pages of the settings view share (designates, receivers, slave sources): a table
// over an AppData model, sorted through a proxy where the page wants it, and a row of Add, Edit
// and Remove buttons. Edit and Remove act on exactly one selected row, mapped back to the model's
// row; Add and Edit open the item's dialog modal without waiting, and the dialog deletes itself
// when it ends; Remove goes out on the page's command road (the button busy meanwhile) and a
// refusal is reported. The table changes only when
// the controller's events reach the model.

#include "Zelvorin/Core/Status.h"

#include <QString>
#include <QWidget>

#include <functional>

class QAbstractItemModel;
class QDialog;
class QGridLayout;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace Zelvorin {

class AppData;

class ListSettingsPanel : public QWidget
{
    Q_OBJECT

public:
    struct Texts
    {
        QString area; // finishes the notice: "designates settings"
        QString add;  // the three buttons
        QString edit;
        QString remove;
        QString removeHeading; // opens the error dialog of a refused removal
        QString removeLabel;   // its line's label, ending in " -"
    };

    QTableView* table() const;
    // The source row of the one selected row; -1 without exactly one.
    int selectedRow() const;

public slots:
    void updateControls();
    void onAdd();
    void onEdit();
    void onRemove();

protected:
    // `sorted` puts a sort proxy (child of the page) between the model and the table.
    ListSettingsPanel(AppData& data, QAbstractItemModel* model, bool sorted, const Texts& texts,
                      QWidget* parent = nullptr);

    // The item's dialog, in edit mode for a model row, in add mode for -1; null when it cannot
    // be opened (the page's service is missing).
    virtual QDialog* createDialog(int row) = 0;
    // The call that removes the model row's item on the controller, holding its service and the
    // item; run off the GUI thread. Empty when the page's service is missing.
    using RemoveCall = std::function<Core::Status()>;
    virtual RemoveCall removeItem(int row) = 0;

    // The buttons and the table, for the page to place; setContent() puts what the page shows
    // below the notice.
    QWidget* itemList() const;
    void setContent(QWidget* content);

    bool allowed() const;
    QSortFilterProxyModel* proxy() const;

    AppData& data;

private:
    QString removeHeading;
    QString removeLabel;
    bool permitted;
    QGridLayout* layout;
    QWidget* list;
    QTableView* view;
    QSortFilterProxyModel* sorter = nullptr;
    QPushButton* addButton;
    QPushButton* editButton;
    QPushButton* removeButton;
};

} // namespace Zelvorin
