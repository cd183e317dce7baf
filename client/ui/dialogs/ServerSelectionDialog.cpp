/*
 * Shows two lists, saved servers and controllers heard by beacon, and asks for a connection to the
 * one picked. The constructor fills both from the server model and then follows the model's
 * signals; rows are found again by key, the entry's id or the beacon's uri. Edits and deletions do
 * not touch the rows directly: they go to the model or the manual server dialog, and the lists
 * change when the model reports back. A row's connect request passes through onConnectRequested,
 * which forwards it and accepts the dialog. Closing is reported as exitClicked or closeClicked,
 * depending on the exit mode.
 */
#include "ui/dialogs/ServerSelectionDialog.h"

#include "app/AppData.h"
#include "app/ServerModel.h"
#include "ui/widgets/BeaconListItemWidget.h"
#include "ui/dialogs/ManualServerDialog.h"
#include "ui/widgets/ModalLoop.h"
#include "ui/widgets/ServerListItemWidget.h"
#include "ui/widgets/SvgPushButton.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>

namespace Zelvorin {

namespace {

QListWidget* newList()
{
    auto* list = new QListWidget;
    // Rows are whole widgets, so scrolling by pixel avoids jumping a full row at a time.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

// The expanding spacer takes up the spare width and so pushes the button to one side: first in the
// row it moves the button to the end, last it keeps it at the start.
QHBoxLayout* rowWithSpacer(QWidget* button, bool spacerFirst)
{
    auto* row = new QHBoxLayout;
    auto* spacer = new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum);
    if (spacerFirst)
        row->addItem(spacer);
    row->addWidget(button);
    if (!spacerFirst)
        row->addItem(spacer);
    return row;
}

// The row widget of a list item, when the item exists and carries one of that kind.
template <typename Row>
Row* rowOf(QListWidget* list, QListWidgetItem* item)
{
    return item ? qobject_cast<Row*>(list->itemWidget(item)) : nullptr;
}

} // namespace

// The key must not be in the maps yet: insert() would overwrite the pointers and leave the earlier
// item in the list with nothing to find it by. Callers look the key up in widgets first.
template <typename Row>
Row* ServerSelectionDialog::Rows<Row>::add(const QString& key)
{
    auto* row = new Row;
    auto* item = new QListWidgetItem(list, ListItemWidget::ItemType);
    // A list does not measure a widget set on an item, so the item needs the row's size. It is
    // taken before the caller fills the row in, and later content does not change it.
    item->setSizeHint(row->sizeHint());
    items.insert(key, item);
    widgets.insert(key, row);
    // From here the list owns the row widget; the map keeps a plain pointer to it.
    list->setItemWidget(item, row);
    return row;
}

// The row may be the sender of the signal that got here (its delete button), so it is
// only deleted once control is back in the event loop.
template <typename Row>
void ServerSelectionDialog::Rows<Row>::remove(const QString& key)
{
    // Deleting an item also takes it out of its list. take() has removed it from the map by then,
    // so selection slots that run during the deletion do not meet it. An unknown key gives null,
    // and deleting null does nothing.
    delete items.take(key);
    if (Row* row = widgets.take(key))
        row->deleteLater();
}

ServerSelectionDialog::ServerSelectionDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , model(data.serverModel)
    , addButton(new SvgPushButton(QStringLiteral(":/icons/plus.svg"), tr("Add")))
    , closeButton(new SvgPushButton(tr("Exit")))
{
    setWindowTitle(tr("Server Selection"));
    addButton->setProperty("style", QStringLiteral("primary"));
    closeButton->setProperty("style", QStringLiteral("primary"));
    saved.list = newList();
    detected.list = newList();
    buildLayout();
    resize(640, 480);

    // What the model already holds comes in through the same slots as later changes, so an id met
    // twice still ends as one row.
    for (const ServerEntry& entry : model.servers())
        onServerAddedOrUpdated(entry);
    for (const Beacon& beacon : model.beacons())
        onBeaconAdded(beacon);

    connect(&model, &ServerModel::serverAdded, this, &ServerSelectionDialog::onServerAddedOrUpdated);
    connect(&model, &ServerModel::serverUpdated, this, &ServerSelectionDialog::onServerAddedOrUpdated);
    connect(&model, &ServerModel::serverRemoved, this, &ServerSelectionDialog::onServerRemoved);
    connect(&model, &ServerModel::beaconAdded, this, &ServerSelectionDialog::onBeaconAdded);
    connect(&model, &ServerModel::beaconRemoved, this, &ServerSelectionDialog::onBeaconRemoved);
    connect(closeButton, &QPushButton::clicked, this, &ServerSelectionDialog::onCloseClicked);
    connect(saved.list, &QListWidget::itemSelectionChanged, this, &ServerSelectionDialog::onSavedSelectionChanged);
    connect(saved.list, &QListWidget::currentItemChanged, this, &ServerSelectionDialog::onSavedItemChanged);
    connect(detected.list, &QListWidget::itemSelectionChanged, this, &ServerSelectionDialog::onBeaconSelectionChanged);
    connect(detected.list, &QListWidget::currentItemChanged, this, &ServerSelectionDialog::onBeaconItemChanged);
    connect(addButton, &QPushButton::clicked, this, &ServerSelectionDialog::onAddClicked);
}

ServerSelectionDialog::~ServerSelectionDialog() = default;

void ServerSelectionDialog::buildLayout()
{
    // The lists and buttons were created without a parent; laying them out in the dialog's own
    // grid makes them its children.
    auto* grid = new QGridLayout(this);
    grid->addLayout(rowWithSpacer(addButton, false), 0, 0);
    grid->addWidget(new QLabel(tr("Saved Controllers:")), 1, 0);
    grid->addWidget(saved.list, 2, 0);
    grid->addWidget(new QLabel(tr("Detected Controllers:")), 3, 0);
    grid->addWidget(detected.list, 4, 0);
    grid->addLayout(rowWithSpacer(closeButton, true), 5, 0);
    // Equal stretch on the two list rows shares spare height evenly between them, while labels and
    // buttons keep their own.
    grid->setRowStretch(2, 1);
    grid->setRowStretch(4, 1);
}

void ServerSelectionDialog::setExitMode(bool exitMode)
{
    if (exitMode == closeExits)
        return;
    closeButton->setText(exitMode ? tr("Exit") : tr("Close"));
    closeExits = exitMode;
}

void ServerSelectionDialog::onConnectRequested(QString uri)
{
    // Sent before done(), so a directly connected listener has the uri before the dialog hides and
    // reports that it was accepted.
    emit connectRequested(uri);
    done(QDialog::Accepted);
}

// Only reports the wish to close and does not hide the dialog itself; that is left to whoever
// listens. The title bar's close comes through here too.
void ServerSelectionDialog::onCloseClicked()
{
    if (closeExits)
        emit exitClicked();
    else
        emit closeClicked();
}

void ServerSelectionDialog::onAddClicked()
{
    runManualServerDialog(false, ServerEntry());
}

// The entry is taken by value, so the dialog works on its own copy even if the row is updated or
// removed while it is open.
void ServerSelectionDialog::onEditEntry(ServerEntry entry)
{
    runManualServerDialog(true, entry);
}

// Changes come back through the model's signals, so the result is not needed here.
void ServerSelectionDialog::runManualServerDialog(bool editMode, const ServerEntry& entry)
{
    auto* dialog = new ManualServerDialog(data, editMode);
    dialog->setServerEntry(entry);
    ModalLoop(this, dialog).exec();
}

void ServerSelectionDialog::onServerAddedOrUpdated(ServerEntry entry)
{
    // value() gives null for an unknown id, which marks the entry as new. Signals are connected
    // only then: if each update connected them again, a row added once and updated twice would
    // send three requests for one click.
    ServerListItemWidget* row = saved.widgets.value(entry.id());
    if (!row) {
        row = saved.add(entry.id());
        connect(row, &ServerListItemWidget::connectRequested, this, &ServerSelectionDialog::onConnectRequested);
        connect(row, &ServerListItemWidget::editClicked, this, &ServerSelectionDialog::onEditEntry);
        // Deletion goes straight to the model; the row stays until serverRemoved arrives at
        // onServerRemoved.
        connect(row, &ServerListItemWidget::deleteClicked, &model, &ServerModel::removeServer);
    }
    row->setServerEntry(entry);
}

void ServerSelectionDialog::onServerRemoved(ServerEntry entry)
{
    saved.remove(entry.id());
}

void ServerSelectionDialog::onBeaconAdded(Beacon beacon)
{
    // A beacon reported again under the same uri refreshes its row instead of adding another.
    BeaconListItemWidget* row = detected.widgets.value(beacon.uri());
    if (!row) {
        row = detected.add(beacon.uri());
        connect(row, &BeaconListItemWidget::connectRequested, this, &ServerSelectionDialog::onConnectRequested);
    }
    row->setBeacon(beacon);
}

void ServerSelectionDialog::onBeaconRemoved(Beacon beacon)
{
    detected.remove(beacon.uri());
}

void ServerSelectionDialog::onSavedSelectionChanged()
{
    // This can set off the other list's slots, which reset this list in turn. The exchange ends
    // because setting an index that is already current does nothing.
    detected.list->setCurrentIndex(QModelIndex());
    // Each row is set from its item's selected state, so buttons are hidden on rows that lost the
    // selection as well as shown on the one that gained it.
    for (auto it = saved.items.cbegin(); it != saved.items.cend(); ++it)
        if (ServerListItemWidget* row = saved.widgets.value(it.key()))
            row->setButtonsVisible(it.value()->isSelected());
}

void ServerSelectionDialog::onBeaconSelectionChanged()
{
    saved.list->setCurrentIndex(QModelIndex());
    for (auto it = detected.items.cbegin(); it != detected.items.cend(); ++it)
        if (BeaconListItemWidget* row = detected.widgets.value(it.key()))
            row->setConnectVisible(it.value()->isSelected());
}

// Either item can be null, as when the current row is cleared; rowOf then gives null and that half
// is skipped.
void ServerSelectionDialog::onSavedItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    detected.list->setCurrentIndex(QModelIndex());
    if (auto* row = rowOf<ServerListItemWidget>(saved.list, previous))
        row->setButtonsVisible(false);
    if (auto* row = rowOf<ServerListItemWidget>(saved.list, current))
        row->setButtonsVisible(true);
}

void ServerSelectionDialog::onBeaconItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    saved.list->setCurrentIndex(QModelIndex());
    // Without a previous row nothing is switched here; onBeaconSelectionChanged shows the button
    // of the selected row.
    if (!previous)
        return;
    if (auto* row = rowOf<BeaconListItemWidget>(detected.list, previous))
        row->setConnectVisible(false);
    if (auto* row = rowOf<BeaconListItemWidget>(detected.list, current))
        row->setConnectVisible(true);
}

// Closing from the title bar means the same as the close button; a close the program asks
// for says nothing. The dialog is not rejected either way.
void ServerSelectionDialog::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        onCloseClicked();
    // QDialog's own handler is left out on purpose, as it would call reject().
    event->accept();
}

// Escape would reject and hide the dialog, leaving no way back; it acts as the close button. In
// exit mode it asks first, as the main window's close does: a stray key does not end the program.
void ServerSelectionDialog::keyPressEvent(QKeyEvent* event)
{
    // matches() follows the platform's cancel shortcut, the same test by which QDialog decides to
    // reject.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        if (!closeExits) {
            emit closeClicked();
            return;
        }
        // Empty also when this dialog was replaced while asking.
        if (askQuestion(this, tr("Confirm Exit"), tr("Exit Norvex Client?")) == QMessageBox::Yes)
            emit exitClicked();
        return;
    }
    // Other keys keep QDialog's handling, such as Enter pressing the default button.
    QDialog::keyPressEvent(event);
}

} // namespace Zelvorin
