#include "ui/dialogs/ServerSelectionDialog.h"

#include "app/AppData.h"
#include "app/ServerModel.h"
#include "ui/widgets/BeaconListItemWidget.h"
#include "ui/dialogs/ManualServerDialog.h"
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
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return list;
}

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

template <typename Row>
Row* ServerSelectionDialog::Rows<Row>::add(const QString& key)
{
    auto* row = new Row;
    auto* item = new QListWidgetItem(list, ListItemWidget::ItemType);
    item->setSizeHint(row->sizeHint());
    items.insert(key, item);
    widgets.insert(key, row);
    list->setItemWidget(item, row);
    return row;
}

// The row may be the sender of the signal that got here (its delete button), so it is
// only deleted once control is back in the event loop.
template <typename Row>
void ServerSelectionDialog::Rows<Row>::remove(const QString& key)
{
    delete items.take(key);
    if (Row* row = widgets.take(key))
        row->deleteLater();
}

ServerSelectionDialog::ServerSelectionDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , m_data(data)
    , m_model(data.serverModel)
    , m_addButton(new SvgPushButton(QStringLiteral(":/icons/plus.svg"), tr("Add")))
    , m_closeButton(new SvgPushButton(tr("Exit")))
{
    setWindowTitle(tr("Server Selection"));
    m_addButton->setProperty("style", QStringLiteral("primary"));
    m_closeButton->setProperty("style", QStringLiteral("primary"));
    m_saved.list = newList();
    m_detected.list = newList();
    buildLayout();
    resize(640, 480);

    for (const ServerEntry& entry : m_model.servers())
        onServerAddedOrUpdated(entry);
    for (const Beacon& beacon : m_model.beacons())
        onBeaconAdded(beacon);

    connect(&m_model, &ServerModel::serverAdded, this, &ServerSelectionDialog::onServerAddedOrUpdated);
    connect(&m_model, &ServerModel::serverUpdated, this, &ServerSelectionDialog::onServerAddedOrUpdated);
    connect(&m_model, &ServerModel::serverRemoved, this, &ServerSelectionDialog::onServerRemoved);
    connect(&m_model, &ServerModel::beaconAdded, this, &ServerSelectionDialog::onBeaconAdded);
    connect(&m_model, &ServerModel::beaconRemoved, this, &ServerSelectionDialog::onBeaconRemoved);
    connect(m_closeButton, &QPushButton::clicked, this, &ServerSelectionDialog::onCloseClicked);
    connect(m_saved.list, &QListWidget::itemSelectionChanged, this, &ServerSelectionDialog::onSavedSelectionChanged);
    connect(m_saved.list, &QListWidget::currentItemChanged, this, &ServerSelectionDialog::onSavedItemChanged);
    connect(m_detected.list, &QListWidget::itemSelectionChanged, this, &ServerSelectionDialog::onBeaconSelectionChanged);
    connect(m_detected.list, &QListWidget::currentItemChanged, this, &ServerSelectionDialog::onBeaconItemChanged);
    connect(m_addButton, &QPushButton::clicked, this, &ServerSelectionDialog::onAddClicked);
}

ServerSelectionDialog::~ServerSelectionDialog() = default;

void ServerSelectionDialog::buildLayout()
{
    auto* grid = new QGridLayout(this);
    grid->addLayout(rowWithSpacer(m_addButton, false), 0, 0);
    grid->addWidget(new QLabel(tr("Saved Controllers:")), 1, 0);
    grid->addWidget(m_saved.list, 2, 0);
    grid->addWidget(new QLabel(tr("Detected Controllers:")), 3, 0);
    grid->addWidget(m_detected.list, 4, 0);
    grid->addLayout(rowWithSpacer(m_closeButton, true), 5, 0);
    grid->setRowStretch(2, 1);
    grid->setRowStretch(4, 1);
}

void ServerSelectionDialog::setExitMode(bool exitMode)
{
    if (exitMode == m_exitMode)
        return;
    m_closeButton->setText(exitMode ? tr("Exit") : tr("Close"));
    m_exitMode = exitMode;
}

void ServerSelectionDialog::onConnectRequested(QString uri)
{
    emit connectRequested(uri);
    done(QDialog::Accepted);
}

void ServerSelectionDialog::onCloseClicked()
{
    if (m_exitMode)
        emit exitClicked();
    else
        emit closeClicked();
}

void ServerSelectionDialog::onAddClicked()
{
    runManualServerDialog(false, ServerEntry());
}

void ServerSelectionDialog::onEditEntry(ServerEntry entry)
{
    runManualServerDialog(true, entry);
}

// Changes come back through the model's signals, so the result is not needed here.
void ServerSelectionDialog::runManualServerDialog(bool editMode, const ServerEntry& entry)
{
    ManualServerDialog dialog(m_data, editMode);
    dialog.setServerEntry(entry);
    dialog.exec();
}

void ServerSelectionDialog::onServerAddedOrUpdated(ServerEntry entry)
{
    ServerListItemWidget* row = m_saved.widgets.value(entry.id());
    if (!row) {
        row = m_saved.add(entry.id());
        connect(row, &ServerListItemWidget::connectRequested, this, &ServerSelectionDialog::onConnectRequested);
        connect(row, &ServerListItemWidget::editClicked, this, &ServerSelectionDialog::onEditEntry);
        connect(row, &ServerListItemWidget::deleteClicked, &m_model, &ServerModel::removeServer);
    }
    row->setServerEntry(entry);
}

void ServerSelectionDialog::onServerRemoved(ServerEntry entry)
{
    m_saved.remove(entry.id());
}

void ServerSelectionDialog::onBeaconAdded(Beacon beacon)
{
    BeaconListItemWidget* row = m_detected.widgets.value(beacon.uri());
    if (!row) {
        row = m_detected.add(beacon.uri());
        connect(row, &BeaconListItemWidget::connectRequested, this, &ServerSelectionDialog::onConnectRequested);
    }
    row->setBeacon(beacon);
}

void ServerSelectionDialog::onBeaconRemoved(Beacon beacon)
{
    m_detected.remove(beacon.uri());
}

void ServerSelectionDialog::onSavedSelectionChanged()
{
    m_detected.list->setCurrentIndex(QModelIndex());
    for (auto it = m_saved.items.cbegin(); it != m_saved.items.cend(); ++it)
        if (ServerListItemWidget* row = m_saved.widgets.value(it.key()))
            row->setButtonsVisible(it.value()->isSelected());
}

void ServerSelectionDialog::onBeaconSelectionChanged()
{
    m_saved.list->setCurrentIndex(QModelIndex());
    for (auto it = m_detected.items.cbegin(); it != m_detected.items.cend(); ++it)
        if (BeaconListItemWidget* row = m_detected.widgets.value(it.key()))
            row->setConnectVisible(it.value()->isSelected());
}

void ServerSelectionDialog::onSavedItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    m_detected.list->setCurrentIndex(QModelIndex());
    if (auto* row = rowOf<ServerListItemWidget>(m_saved.list, previous))
        row->setButtonsVisible(false);
    if (auto* row = rowOf<ServerListItemWidget>(m_saved.list, current))
        row->setButtonsVisible(true);
}

void ServerSelectionDialog::onBeaconItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    m_saved.list->setCurrentIndex(QModelIndex());
    if (!previous)
        return;
    if (auto* row = rowOf<BeaconListItemWidget>(m_detected.list, previous))
        row->setConnectVisible(false);
    if (auto* row = rowOf<BeaconListItemWidget>(m_detected.list, current))
        row->setConnectVisible(true);
}

// Closing from the title bar means the same as the close button; a close the program asks
// for says nothing. The dialog is not rejected either way.
void ServerSelectionDialog::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous())
        onCloseClicked();
    event->accept();
}

// Escape would reject and hide the dialog, leaving no way back; it acts as the close button.
void ServerSelectionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        onCloseClicked();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace Zelvorin
