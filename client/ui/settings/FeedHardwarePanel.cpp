/*
 * Builds the form and the band table of one feed and runs the band actions. The form reads and
 * writes the feed through getter and setter pairs of FeedClientService, while the bands come from
 * the shared frequencyBandModel through two chained row filters, first by feed and then by
 * channel. After a load, the enable value and the user's role decide bandsAllowed, and the type
 * decides the scan rows and the channel filter. Add and Edit open a dialog, Delete sends its
 * command directly, and both ways ask bandsGate. The panel only reads the model, so the table
 * changes when the model does.
 */
#include "ui/settings/FeedHardwarePanel.h"

#include "services/FeedClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"
#include "ui/dialogs/FrequencyBandDialog.h"
#include "ui/widgets/SwitchButton.h"
#include "ui/widgets/ListReadNotice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

namespace Zelvorin {

namespace {

// Column numbers of frequencyBandModel. The two proxies filter rows and keep the columns, so the
// same numbers serve as filter keys, hidden columns and sort column; they have to follow the model
// if its columns move.
constexpr int FeedColumn = 1;
constexpr int ChannelColumn = 2;
constexpr int MinFrequencyColumn = 4;

// Conical scan gives false, which is what makes the panel offer a band table per channel.
bool isScanType(uint type)
{
    return type == FT_Zelvorin_Escan || type == FT_Standard_Escan;
}

// The proxies search the pattern in the cell's text, so both ends are anchored: 1 gives ^1$, which
// keeps "1" and rejects "10" and "16".
QRegularExpression exactly(int number)
{
    return QRegularExpression(QStringLiteral("^%1$").arg(number));
}

} // namespace

FeedHardwarePanel::FeedHardwarePanel(AppData& data, Feed feed, QWidget* parent)
    : ServerSettingsPanel(data, parent)
    , feed(feed)
{
    const bool admin = userMay(data, Role::Admin);
    // The form is the factory's; an administrator keeps the scan frequency and the bands.
    settings = addForm(this, Role::Factory,
                       admin ? limitedNotice(tr("the scan rate and detector gain table"))
                             : permissionNotice(tr("feed settings")),
                       tr("Failed to set feed settings. The following errors occurred: <br>"));
    QGridLayout* grid = settings->builder().grid();
    grid->setHorizontalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);

    using Feeds = FeedClientService;
    const auto of = keys(feed);
    enable = settings->add(Rows::Switch{tr("Enable:"), "enable"});
    settings->pair(tr("Enable -"), of, &Feeds::getEnable, &Feeds::setEnable, enable);
    // The item data carries the enum value; onTypeChanged decides by that data, so captions and
    // their order can change freely.
    type = settings->add(Rows::Choice{tr("Type:"),
                                      "type",
                                      {{tr("Zelvorin SCM"), int(FT_Zelvorin_Escan)},
                                       {tr("Standard SCM"), int(FT_Standard_Escan)},
                                       {tr("Conical Scan"), int(FT_Conical_Scan)}}});
    settings->pair(tr("Type -"), of, &Feeds::getType, &Feeds::setType, type);
    QComboBox* mode = settings->add(Rows::Choice{tr("Mode:"),
                                                 "mode",
                                                 {{tr("Normal"), int(Norvex::Feed::M_Normal)},
                                                  {tr("Freeze Sum"), int(Norvex::Feed::M_FreezeSum)},
                                                  {tr("Freeze Az"), int(Norvex::Feed::M_FreezeAz)},
                                                  {tr("Freeze El"), int(Norvex::Feed::M_FreezeEl)}}});
    settings->pair(tr("Mode -"), of, &Feeds::getMode, &Feeds::setMode, mode);
    scanFrequency = settings->add(Rows::Integer{tr("Scan Frequency:"), "scanFrequency", 100, 2000, 1, tr(" Hz")});
    // Overrides the form's factory role for this one field.
    settings->gate(scanFrequency, Role::Admin);
    settings->pair(tr("Scan Frequency -"), of, &Feeds::getScanFrequency, &Feeds::setScanFrequency, scanFrequency);
    SwitchButton* swapLines = settings->add(Rows::Switch{tr("Swap Lines:"), "swapLines", tr("Swapped"), tr("Normal")});
    settings->pair(tr("Line Swap -"), of, &Feeds::getLinesSwap, &Feeds::setLinesSwap, swapLines);
    SwitchButton* line0Invert =
        settings->add(Rows::Switch{tr("Line 0 Invert:"), "line0Invert", tr("Inverted"), tr("Non-inverted")});
    SwitchButton* line1Invert =
        settings->add(Rows::Switch{tr("Line 1 Invert:"), "line1Invert", tr("Inverted"), tr("Non-inverted")});
    // The two lines go together, line 0 first, whichever was edited.
    settings->pair(tr("Line 0 Invert -"), keys(feed, 0), &Feeds::getLineInvert, &Feeds::setLineInvert, line0Invert)
        .alongside({line1Invert});
    settings->pair(tr("Line 1 Invert -"), keys(feed, 1), &Feeds::getLineInvert, &Feeds::setLineInvert, line1Invert)
        .alongside({line0Invert});
    // Labels are found by object name, the field's name plus "Label", for example "modeLabel". The
    // rows must therefore already be in the form, and renaming a field or its label breaks the
    // pairing.
    for (QWidget* field :
         {static_cast<QWidget*>(mode), static_cast<QWidget*>(scanFrequency), static_cast<QWidget*>(swapLines),
          static_cast<QWidget*>(line0Invert), static_cast<QWidget*>(line1Invert)}) {
        scanWidgets << findChild<QLabel*>(field->objectName() + QStringLiteral("Label")) << field;
    }
    // Connected after the type's items are in, so filling the list cannot call onTypeChanged
    // before the channel selector and the table exist.
    connect(type, &QComboBox::currentIndexChanged, this, &FeedHardwarePanel::onTypeChanged);

    // The band bar: channel selector and the band actions.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bandBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(4);
    channel = new QComboBox;
    channel->setObjectName(QStringLiteral("channel"));
    // Captions count from 1, the index and the item data from 0: "Channel 1" is index 0.
    for (int index = 0; index < 16; ++index)
        channel->addItem(tr("Channel %1").arg(index + 1), index);
    addButton = primaryButton(tr("Add Band"), "addBandButton");
    editButton = primaryButton(tr("Edit Band"), "editBandButton");
    deleteButton = primaryButton(tr("Delete Band"), "deleteBandButton");
    barRow->addWidget(channel);
    barRow->addWidget(addButton);
    barRow->addWidget(editButton);
    barRow->addWidget(deleteButton);
    barRow->addStretch(1);
    settings->builder().addWide(bar);
    // Connected after the filling, because the first item added moves the current index from -1 to
    // 0 and would already call the slot.
    connect(channel, &QComboBox::currentIndexChanged, this, &FeedHardwarePanel::onChannelChanged);

    // Model -> this feed's bands -> one channel's bands -> the view, sorted by lower frequency.
    feedFilter = new QSortFilterProxyModel(this);
    feedFilter->setSourceModel(&data.frequencyBandModel);
    feedFilter->setFilterKeyColumn(FeedColumn);
    // Anchored, so feed 1 never keeps the bands of a feed 10.
    feedFilter->setFilterRegularExpression(exactly(int(feed)));
    channelFilter = new QSortFilterProxyModel(this);
    channelFilter->setSourceModel(feedFilter);
    channelFilter->setFilterKeyColumn(ChannelColumn);
    // Channel 1 matches the initial shownChannel of 0, so table and field agree from the start.
    channelFilter->setFilterRegularExpression(exactly(1));
    bands = new QTableView;
    bands->setObjectName(QStringLiteral("bands"));
    bands->setModel(channelFilter);
    bands->setSelectionMode(QAbstractItemView::SingleSelection);
    bands->setSelectionBehavior(QAbstractItemView::SelectRows);
    bands->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bands->verticalHeader()->hide();
    bands->setColumnHidden(0, true);
    bands->setColumnHidden(FeedColumn, true);
    bands->setColumnHidden(ChannelColumn, true);
    // The sort is done by channelFilter, the view's model; the source model keeps its own order,
    // so a table row is not a model row.
    bands->setSortingEnabled(true);
    bands->sortByColumn(MinFrequencyColumn, Qt::AscendingOrder);
    // Sized once sorting is on, so each caption keeps room for the sort arrow and its bold face,
    // and again as bands come, so none is cut; the last column takes what room is left.
    bands->resizeColumnsToContents();
    bands->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    bands->horizontalHeader()->setStretchLastSection(true);
    settings->builder().addWide(bands);
    // The builder's row is already past the table just added, so one less is the table's row,
    // which takes the spare height.
    grid->setRowStretch(settings->builder().row() - 1, 1);
    settings->builder().addWide(new ListReadNotice(&data.frequencyBandModel));

    QPushButton* apply = settings->addApply();
    apply->setVisible(admin);
    apply->setEnabled(admin);

    // Holds until the first load has read the feed's enable.
    bandsAllowed = admin;
    for (QPushButton* button : {addButton, editButton, deleteButton})
        button->setVisible(admin);
    bands->setEnabled(admin);
    // Nothing is selected yet, and both actions need one selected band.
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    if (admin) {
        connect(addButton, &QPushButton::clicked, this, &FeedHardwarePanel::onAddFrequencyBand);
        connect(editButton, &QPushButton::clicked, this, &FeedHardwarePanel::onUpdateFrequencyBand);
        connect(deleteButton, &QPushButton::clicked, this, &FeedHardwarePanel::onDeleteFrequencyBand);
        // The view gets its selection model from setModel, so this connection has to come after
        // it; a later setModel would leave it on the old one.
        connect(bands->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &FeedHardwarePanel::onSelectionChanged);
    }

    // Brings the rows, the channel selector and the filter in line with the type shown before
    // anything is loaded.
    onTypeChanged();
}

void FeedHardwarePanel::load()
{
    loadForm(*settings, [this](const SettingsForm::Reads& reads) {
        // Rights as the user holds them now; an administrator edits the bands of an enabled feed
        // only.
        const auto [read, enabled] = settings->found(reads, enable);
        // A factory user passes whatever the read gave. An administrator needs a successful read,
        // code 0, and the value true: a failed read counts as not enabled, so the bands stay
        // locked.
        setBandsAllowed(userMay(data, Role::Factory)
                        || (userMay(data, Role::Admin) && read.code() == 0 && enabled.toBool()));
        // Called directly because a loaded type equal to the one shown changes no index and so
        // emits no signal.
        onTypeChanged();
    });
}

void FeedHardwarePanel::setBandsAllowed(bool allowed)
{
    bandsAllowed = allowed;
    for (QWidget* widget :
         {static_cast<QWidget*>(addButton), static_cast<QWidget*>(editButton), static_cast<QWidget*>(deleteButton),
          static_cast<QWidget*>(bands), static_cast<QWidget*>(scanFrequency)})
        widget->setEnabled(allowed);
    // The form may have no notice label, hence the null check.
    if (QLabel* notice = settings->notice()) {
        // The notice says what the user may do now, also when a later load allows it again.
        notice->setText(allowed ? limitedNotice(tr("the scan rate and detector gain table"))
                                : permissionNotice(tr("feed settings")));
    }
}

// The lambda reads bandsAllowed when it is asked, not when the gate is made, so a load that
// finishes while a dialog is open or a command is under way counts.
std::function<bool()> FeedHardwarePanel::bandsGate()
{
    return roleGate(data, Role::Admin, [this] { return bandsAllowed; });
}

void FeedHardwarePanel::onSelectionChanged()
{
    const bool one = bands->selectionModel()->selectedRows().size() == 1;
    editButton->setEnabled(bandsAllowed && one);
    deleteButton->setEnabled(bandsAllowed && one);
}

// Keeps the filter and shownChannel together, since new bands take their channel from
// shownChannel. Index 2 sets shownChannel to 2 and the pattern to ^3$. A combo box without a
// current item reports -1, which is ignored.
void FeedHardwarePanel::onChannelChanged(int index)
{
    if (!channelFilter || index < 0)
        return;
    shownChannel = index;
    channelFilter->setFilterRegularExpression(exactly(index + 1));
}

void FeedHardwarePanel::onTypeChanged()
{
    // Runs on a user's choice, after a load and at the end of construction, so it sets each state
    // afresh and relies on none from before.
    const bool scan = isScanType(type->currentData().toUInt());
    for (QWidget* widget : scanWidgets)
        widget->setVisible(scan);
    // A scan feed has one band table (channel 1's); a conical-scan feed one per channel, shown
    // for the channel the selector names.
    onChannelChanged(scan ? 0 : channel->currentIndex());
    // With a single band table the channel number would say nothing, so its column is shown for
    // conical scan only. The hidden selector keeps its index: on "Channel 5" a scan type shows
    // channel index 0, and going back to conical scan shows index 4 again.
    bands->setColumnHidden(ChannelColumn, scan);
    channel->setVisible(!scan);
}

// The view's index belongs to channelFilter, so it is mapped back in reverse order of the chain,
// through channelFilter and then feedFilter. Skipping a step would give a row of another band once
// a filter or the sort moves rows.
int FeedHardwarePanel::selectedBandRow() const
{
    const QModelIndexList rows = bands->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return -1;
    return feedFilter->mapToSource(channelFilter->mapToSource(rows.first())).row();
}

void FeedHardwarePanel::onAddFrequencyBand()
{
    FrequencyBand band;
    band.feed = feed;
    // The channel the table shows, so the new band appears in it.
    band.channel = shownChannel;
    openBandDialog(band);
}

void FeedHardwarePanel::onUpdateFrequencyBand()
{
    // Without the feed service no dialog opens, as an edit could not be sent.
    if (!service<FeedClientService>(data))
        return;
    const int row = selectedBandRow();
    if (row < 0)
        return;
    openBandDialog(data.frequencyBandModel.get(row));
}

void FeedHardwarePanel::onDeleteFrequencyBand()
{
    const auto feeds = service<FeedClientService>(data);
    if (!feeds)
        return;
    const int row = selectedBandRow();
    if (row < 0)
        return;
    // Taken out before sending, because the command is answered later, when the row may have moved
    // or gone. The command carries the id, not the row number.
    const FrequencyBand band = data.frequencyBandModel.get(row);
    // Names the band in the error report; a band without a name is shown by its id.
    const QString label = tr("%1 -").arg(band.name.isEmpty() ? band.id : band.name);
    sendPress(
        data, this, deleteButton, tr("Delete Frequency Band"),
        [feeds, id = band.id] { return feeds->deleteFrequencyBand(id); },
        [this, label](const Core::Status& result) {
            ErrorReport report(data, this, tr("Failed to delete frequency band. The following error occurred: <br>"));
            report.add(label, result);
            report.finish();
        },
        // The rights as a load meanwhile found them, for the user logged in now.
        bandsGate());
}

// Shared by Add and Edit, which differ only in the band they pass: one with just feed and channel
// set, or one read from the model.
void FeedHardwarePanel::openBandDialog(const FrequencyBand& band)
{
    auto* dialog = new FrequencyBandDialog(data, band, this);
    // Set before the dialog is shown, so the gate is in place for the first press.
    dialog->gateBy(bandsGate());
    dialog->setModal(true);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Deleted when it finishes, so a page open all day does not collect hidden dialogs.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace Zelvorin
