#include "ui/settings/FeedHardwarePanel.h"

#include "services/FeedClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/dialogs/FrequencyBandDialog.h"
#include "ui/widgets/SwitchButton.h"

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

constexpr int FeedColumn = 1;
constexpr int ChannelColumn = 2;
constexpr int MinFrequencyColumn = 4;

bool isScanType(uint type)
{
    return type == FT_Zelvorin_Escan || type == FT_Standard_Escan;
}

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
    settings = new SettingsForm(data, this, Role::Factory,
                                admin ? limitedNotice(tr("the scan rate and detector gain table"))
                                      : permissionNotice(tr("feed settings")),
                                tr("Failed to set feed settings. The following errors occurred: <br>"));
    QGridLayout* grid = settings->builder().grid();
    grid->setHorizontalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);

    enable = settings->addSwitch(tr("Enable:"), "enable");
    type = settings->addChoice(tr("Type:"), "type", {});
    type->addItem(tr("Zelvorin SCM"), int(FT_Zelvorin_Escan));
    type->addItem(tr("Standard SCM"), int(FT_Standard_Escan));
    type->addItem(tr("Conical Scan"), int(FT_Conical_Scan));
    mode = settings->addChoice(tr("Mode:"), "mode", {});
    mode->addItem(tr("Normal"), int(Norvex::Feed::M_Normal));
    mode->addItem(tr("Freeze Sum"), int(Norvex::Feed::M_FreezeSum));
    mode->addItem(tr("Freeze Az"), int(Norvex::Feed::M_FreezeAz));
    mode->addItem(tr("Freeze El"), int(Norvex::Feed::M_FreezeEl));
    scanFrequency = settings->addInteger(tr("Scan Frequency:"), "scanFrequency", 100, 2000, 1, tr(" Hz"));
    settings->gate(scanFrequency, Role::Admin);
    swapLines = settings->addSwitch(tr("Swap Lines:"), "swapLines", tr("Swapped"), tr("Normal"));
    line0Invert = settings->addSwitch(tr("Line 0 Invert:"), "line0Invert", tr("Inverted"), tr("Non-inverted"));
    line1Invert = settings->addSwitch(tr("Line 1 Invert:"), "line1Invert", tr("Inverted"), tr("Non-inverted"));
    for (QWidget* field :
         {static_cast<QWidget*>(mode), static_cast<QWidget*>(scanFrequency), static_cast<QWidget*>(swapLines),
          static_cast<QWidget*>(line0Invert), static_cast<QWidget*>(line1Invert)}) {
        scanWidgets << findChild<QLabel*>(field->objectName() + QStringLiteral("Label")) << field;
    }
    connect(type, &QComboBox::currentIndexChanged, this, &FeedHardwarePanel::onTypeChanged);

    // The band bar: channel selector and the band actions.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("bandBar"));
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(4);
    channel = new QComboBox;
    channel->setObjectName(QStringLiteral("channel"));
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
    bands->setSortingEnabled(true);
    bands->sortByColumn(MinFrequencyColumn, Qt::AscendingOrder);
    // Sized once sorting is on, so each caption keeps room for the sort arrow and its bold face,
    // and again as bands come, so none is cut; the last column takes what room is left.
    bands->resizeColumnsToContents();
    bands->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    bands->horizontalHeader()->setStretchLastSection(true);
    settings->builder().addWide(bands);
    grid->setRowStretch(settings->builder().row() - 1, 1);

    QPushButton* apply = settings->addApply();
    apply->setVisible(admin);
    apply->setEnabled(admin);

    bandsAllowed = admin;
    for (QPushButton* button : {addButton, editButton, deleteButton})
        button->setVisible(admin);
    bands->setEnabled(admin);
    editButton->setEnabled(false);
    deleteButton->setEnabled(false);
    if (admin) {
        connect(addButton, &QPushButton::clicked, this, &FeedHardwarePanel::onAddFrequencyBand);
        connect(editButton, &QPushButton::clicked, this, &FeedHardwarePanel::onUpdateFrequencyBand);
        connect(deleteButton, &QPushButton::clicked, this, &FeedHardwarePanel::onDeleteFrequencyBand);
        connect(bands->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                &FeedHardwarePanel::onSelectionChanged);
    }

    needs<FeedClientService>(*settings);
    auto feeds = [this] { return service<FeedClientService>(this->data); };
    settings->write(tr("Enable -"), {enable}, [=] { return feeds()->setEnable(feed, enable->isChecked()); });
    settings->write(tr("Type -"), {type},
                    [=] { return feeds()->setType(feed, FeedType(type->currentData().toInt())); });
    settings->write(tr("Mode -"), {mode},
                    [=] { return feeds()->setMode(feed, Norvex::Feed::Mode(mode->currentData().toInt())); });
    settings->write(tr("Scan Frequency -"), {scanFrequency},
                    [=] { return feeds()->setScanFrequency(feed, quint32(scanFrequency->value())); });
    settings->write(tr("Line Swap -"), {swapLines},
                    [=] { return feeds()->setLinesSwap(feed, swapLines->isChecked()); });
    // The two lines go together, line 0 first, whichever was edited.
    settings->write(tr("Line 0 Invert -"), {line0Invert},
                    [=] { return feeds()->setLineInvert(feed, 0, line0Invert->isChecked()); }, {line1Invert});
    settings->write(tr("Line 1 Invert -"), {line1Invert},
                    [=] { return feeds()->setLineInvert(feed, 1, line1Invert->isChecked()); }, {line0Invert});

    onTypeChanged();
}

void FeedHardwarePanel::load()
{
    struct Reads
    {
        bool enabled = false;
        FeedType type = FT_Unused;
        Norvex::Feed::Mode mode = Norvex::Feed::M_Normal;
        quint32 frequency = 0;
        bool swapped = false;
        bool inverted0 = false;
        bool inverted1 = false;
        Core::Status enableRead, typeRead, modeRead, frequencyRead, swapRead, invert0Read, invert1Read;
    };
    const Feed which = feed;
    loadInto<FeedClientService>(
        settings,
        [which](FeedClientService& feeds) {
            Reads r;
            r.enableRead = feeds.getEnable(which, r.enabled);
            r.typeRead = feeds.getType(which, r.type);
            r.modeRead = feeds.getMode(which, r.mode);
            r.frequencyRead = feeds.getScanFrequency(which, r.frequency);
            r.swapRead = feeds.getLinesSwap(which, r.swapped);
            r.invert0Read = feeds.getLineInvert(which, 0, r.inverted0);
            r.invert1Read = feeds.getLineInvert(which, 1, r.inverted1);
            return r;
        },
        [this](const Reads& r) {
            if (r.typeRead.code() == 0)
                feedType = r.type;
            // Rights as the user holds them now; an administrator edits the bands of an enabled
            // feed only.
            setBandsAllowed(userMay(data, Role::Factory)
                            || (userMay(data, Role::Admin) && r.enableRead.code() == 0 && r.enabled));

            settings->show(enable, r.enableRead, r.enabled);
            const Core::Status unknown(3, tr("unknown value"));
            const int typeIndex = type->findData(int(feedType));
            settings->show(type, typeIndex >= 0 ? r.typeRead : unknown, typeIndex >= 0 ? typeIndex : 0);
            onTypeChanged();
            const int modeIndex = mode->findData(int(r.mode));
            settings->show(mode, modeIndex >= 0 ? r.modeRead : unknown, modeIndex >= 0 ? modeIndex : 0);
            settings->show(scanFrequency, r.frequencyRead, qlonglong(r.frequency));
            settings->show(swapLines, r.swapRead, r.swapped);
            settings->show(line0Invert, r.invert0Read, r.inverted0);
            settings->show(line1Invert, r.invert1Read, r.inverted1);
        });
}

void FeedHardwarePanel::setBandsAllowed(bool allowed)
{
    bandsAllowed = allowed;
    for (QWidget* widget :
         {static_cast<QWidget*>(addButton), static_cast<QWidget*>(editButton), static_cast<QWidget*>(deleteButton),
          static_cast<QWidget*>(bands), static_cast<QWidget*>(scanFrequency)})
        widget->setEnabled(allowed);
    if (QLabel* notice = settings->notice()) {
        // The notice says what the user may do now, also when a later load allows it again.
        notice->setText(allowed ? limitedNotice(tr("the scan rate and detector gain table"))
                                : permissionNotice(tr("feed settings")));
    }
}

void FeedHardwarePanel::onSelectionChanged()
{
    const bool one = bands->selectionModel()->selectedRows().size() == 1;
    editButton->setEnabled(bandsAllowed && one);
    deleteButton->setEnabled(bandsAllowed && one);
}

void FeedHardwarePanel::onChannelChanged(int index)
{
    if (!channelFilter || index < 0)
        return;
    shownChannel = index;
    channelFilter->setFilterRegularExpression(exactly(index + 1));
}

void FeedHardwarePanel::onTypeChanged()
{
    const bool scan = isScanType(type->currentData().toUInt());
    for (QWidget* widget : scanWidgets)
        widget->setVisible(scan);
    // A scan feed has one band table (channel 1's); a conical-scan feed one per channel, shown
    // for the channel the selector names.
    onChannelChanged(scan ? 0 : channel->currentIndex());
    bands->setColumnHidden(ChannelColumn, scan);
    channel->setVisible(!scan);
}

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
    const FrequencyBand band = data.frequencyBandModel.get(row);
    ErrorReport report(data, this, tr("Failed to delete frequency band. The following error occurred: <br>"));
    report.add(tr("%1 -").arg(band.name.isEmpty() ? band.id : band.name), feeds->deleteFrequencyBand(band.id));
    report.finish();
}

void FeedHardwarePanel::openBandDialog(const FrequencyBand& band)
{
    auto* dialog = new FrequencyBandDialog(data, band, this);
    dialog->setModal(true);
    dialog->setWindowModality(Qt::ApplicationModal);
    // Deleted when it finishes, so a page open all day does not collect hidden dialogs.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace Zelvorin
