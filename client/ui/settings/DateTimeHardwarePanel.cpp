/*
 * Builds a page of three groups on one form: the controller's clock, the PTP domain and the NTP
 * server list. A load reads all three; the form's Apply covers the domain, while the clock and the
 * servers are changed by their own buttons. showClock() stores what was loaded, and
 * onSetDateAndTime() compares the editors with it to decide between the edited time and the
 * running clock. The serversNewer flag keeps a slow load from replacing a list read after an add
 * or a delete.
 */
#include "ui/settings/DateTimeHardwarePanel.h"

#include "services/TimeClientService.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/PressCommand.h"
#include "ui/dialogs/NtpAddServerDialog.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStringListModel>
#include <QTimeEdit>
#include <QTimeZone>

namespace Zelvorin {

namespace {

QGroupBox* group(const QString& title, const char* name)
{
    auto* box = new QGroupBox(title);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

DateTimeHardwarePanel::DateTimeHardwarePanel(AppData& data, QWidget* parent)
    : ServerSettingsPanel(data, parent)
{
    clock = addForm(this, Role::Admin, permissionNotice(tr("date and time settings")),
                    tr("Failed to set PTP domain. The following error occurred: <br>"));
    const bool allowed = clock->allowed();

    QGroupBox* manual = group(tr("Manual Date && Time"), "manualGroup");
    clock->builder().addWide(manual);
    FormBuilder manualRows(manual);
    manualRows.grid()->setVerticalSpacing(6);
    // Tracking lets the form tell an edited field from an untouched one, which showClock() asks
    // through keeps().
    date = clock->track(manualRows.addRow(tr("System Date:"), new QDateEdit, "date"));
    // The label names this computer's zone, because showClock() converts the controller's UTC
    // seconds to local time.
    const QString zone =
        QDateTime::currentDateTime().timeZone().displayName(QTimeZone::StandardTime, QTimeZone::ShortName, QLocale());
    time = clock->track(manualRows.addRow(tr("System Time [%1]:").arg(zone), new QTimeEdit, "time"));
    time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    setDateTimeButton = primaryButton(tr("Set Date && Time"), "setDateTimeButton");
    manualRows.addButtons({setDateTimeButton});
    setDateTimeButton->setVisible(allowed);
    connect(setDateTimeButton, &QPushButton::clicked, this, &DateTimeHardwarePanel::onSetDateAndTime);

    QGroupBox* ptp = group(tr("PTP 1588"), "ptpGroup");
    clock->builder().addWide(ptp);
    FormBuilder ptpRows(ptp);
    ptpRows.grid()->setVerticalSpacing(6);
    QSpinBox* ptpDomain = clock->track(ptpRows.addRow(tr("PTP Domain:"), integerBox(0, 255), "ptpDomain"));
    ptpDomain->setVisible(allowed);
    QPushButton* apply = primaryButton(tr("Set PTP Domain"), "applyButton");
    apply->setAutoDefault(true);
    ptpRows.addButtons({apply});
    apply->setVisible(allowed);
    apply->setEnabled(allowed);
    clock->useApply(apply);

    QGroupBox* ntp = group(tr("NTP Servers"), "ntpGroup");
    clock->builder().addWide(ntp);
    // The row just added is row() - 1; stretching it gives spare height to the server list.
    clock->builder().grid()->setRowStretch(clock->builder().row() - 1, 1);
    auto* ntpGrid = new QGridLayout(ntp);
    ntpGrid->setHorizontalSpacing(0);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    addButton = primaryButton(tr("Add NTP Server"), "addNtpButton");
    deleteButton = primaryButton(tr("Delete NTP Server"), "deleteNtpButton");
    buttons->addWidget(addButton);
    buttons->addWidget(deleteButton);
    buttons->addStretch(1);
    ntpGrid->addLayout(buttons, 0, 0);
    servers = new QListView;
    servers->setObjectName(QStringLiteral("ntpServers"));
    servers->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An empty model from the start gives the view a selection model, which the delete code
    // dereferences even before the first list arrives.
    servers->setModel(new QStringListModel(servers));
    ntpGrid->addWidget(servers, 1, 0);
    addButton->setVisible(allowed);
    deleteButton->setVisible(allowed);
    // Nothing is selected yet; onSelectionChanged() turns it on.
    deleteButton->setEnabled(false);
    if (allowed) {
        connect(servers, &QListView::clicked, this, &DateTimeHardwarePanel::onSelectionChanged);
        connect(addButton, &QPushButton::clicked, this, &DateTimeHardwarePanel::onAddNtpServer);
        connect(deleteButton, &QPushButton::clicked, this, &DateTimeHardwarePanel::onDeleteNtpServer);
    }

    // The clock, the domain and the servers, read in that order.
    clock->read<TimeClientService>(
        [](TimeClientService& timeService) {
            ClockRead read;
            read.status = timeService.getDateAndTime(read.seconds);
            // Started as soon as the call returns, so the wait until the result is shown counts
            // towards the clock's age.
            read.since.start();
            return read;
        },
        [this](const ClockRead& read) { showClock(read); });
    clock->pair(QString(), &TimeClientService::getPtpDomain, &TimeClientService::setPtpDomain, ptpDomain);
    clock->read(&TimeClientService::getNtpServers, [this](const Core::Status& read, const QList<QString>& names) {
        // A list read again after an Add or Delete is newer.
        if (!serversNewer)
            showNtpServers(read.code() == 0 ? names : QList<QString>());
    });
    // Once edited, the domain goes with every press until the page is shown again.
    clock->keepMarksOnApply(true);
}

void DateTimeHardwarePanel::load()
{
    // Cleared before the base class starts the reads, so that this load's list may be shown again.
    serversNewer = false;
    ServerSettingsPanel::load();
}

// Records the loaded clock as the baseline for onSetDateAndTime() and fills the editors that hold
// no edit. The date and the time are judged separately, so an edited time stays while the date is
// updated.
void DateTimeHardwarePanel::showClock(const ClockRead& read)
{
    loadedSeconds = read.seconds;
    sinceLoad = read.since;
    clockRead = read.status.code() == 0;
    const QDateTime local = QDateTime::fromSecsSinceEpoch(read.seconds, QTimeZone::utc()).toLocalTime();
    // A date or time the operator edited meanwhile stays, and counts as edited.
    if (clock->keeps(date)) {
        // The baseline is the controller's date, not the kept one, so the operator's entry still
        // differs from it and is sent as an edit.
        loadedDate = local.date();
    } else {
        date->setDate(local.date());
        // Read back from the editor, so an adjustment the widget makes to the value, such as
        // clamping to its range, does not look like an edit.
        loadedDate = date->date();
    }
    if (clock->keeps(time)) {
        loadedTime = local.time();
    } else {
        time->setTime(local.time());
        loadedTime = time->time();
    }
    for (QWidget* edit : {static_cast<QWidget*>(date), static_cast<QWidget*>(time)}) {
        // The mark and tooltip describe a loaded value, so a field with the operator's own entry
        // is left alone.
        if (clock->keeps(edit))
            continue;
        edit->setProperty("valid", clockRead ? QStringLiteral("true") : QStringLiteral("false"));
        edit->setToolTip(clockRead ? QString() : tr("The controller's clock could not be read."));
    }
}

// Sends the editors' local date and time if either differs from the baseline, otherwise the loaded
// clock moved on by the whole seconds since. With 1700000000 loaded and 90500 ms elapsed, 90500 /
// 1000 gives 90 and 1700000090 is sent. An unread clock with no edit is reported instead of sent.
void DateTimeHardwarePanel::onSetDateAndTime()
{
    const auto timeService = service<TimeClientService>(data);
    if (!timeService)
        return;
    const QString heading = tr("Failed to set date and time. The following error occurred: <br>");
    // Compares values, not edit marks: changing 10:00:00 to 10:05:00 and back counts as unedited.
    const bool edited = date->date() != loadedDate || time->time() != loadedTime;
    if (!clockRead && !edited) {
        ErrorReport report(data, this, heading);
        report.addError(tr("Date and time not sent: the controller's clock could not be read and was not edited."));
        report.finish();
        return;
    }
    // The edits stand still while the controller's clock runs: unedited, they would set it back
    // by the time the page has been open.
    const qint64 seconds = edited ? QDateTime(date->date(), time->time()).toSecsSinceEpoch()
                                  : loadedSeconds + sinceLoad.elapsed() / 1000;
    // The service and the seconds are captured by value, so the call does not depend on this
    // function's locals or on later edits.
    sendPress(
        data, this, setDateTimeButton, tr("Set Date & Time"),
        [timeService, seconds] { return timeService->setDateAndTime(seconds); },
        [this, heading](const Core::Status& result) {
            ErrorReport report(data, this, heading);
            report.add(QString(), result);
            report.finish();
        },
        roleGate(data, Role::Admin));
}

void DateTimeHardwarePanel::onSelectionChanged()
{
    // The role is asked again at each click rather than taken from the constructor's result.
    deleteButton->setEnabled(userMay(data, Role::Admin) && !servers->selectionModel()->selectedRows(0).isEmpty());
}

void DateTimeHardwarePanel::onUpdateNtpServers()
{
    const auto timeService = service<TimeClientService>(data);
    if (!timeService)
        return;
    // Newer than a load still out, which would show the list from before the change.
    serversNewer = true;
    // The old list stays on view until the reply arrives.
    BackgroundCommands::of(data, this).send(timeService, &readNtpServers, [this](const QList<QString>& names) {
        showNtpServers(names);
    });
}

// Static and given just the service, so it cannot touch the panel's widgets; the refresh and the
// delete command both run it in the background.
QList<QString> DateTimeHardwarePanel::readNtpServers(TimeClientService& timeService)
{
    QList<QString> names;
    if (timeService.getNtpServers(names))
        names.clear();
    return names;
}

// Replaces the whole model, which also drops the selection. QAbstractItemView::setModel() makes a
// new selection model but deletes neither the old one nor the old model, so both are fetched first
// and deleted after the swap. Left alone, they would pile up as children of the view with each
// refresh.
void DateTimeHardwarePanel::showNtpServers(const QList<QString>& names)
{
    QAbstractItemModel* old = servers->model();
    QItemSelectionModel* oldSelection = servers->selectionModel();
    servers->setModel(new QStringListModel(names, servers));
    delete oldSelection;
    delete old;
}

void DateTimeHardwarePanel::onAddNtpServer()
{
    auto* dialog = new NtpAddServerDialog(data, this);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setModal(true);
    // show() returns at once, so the refresh hangs on acceptance; a cancelled dialog leaves the
    // list as it is.
    connect(dialog, &QDialog::accepted, this, &DateTimeHardwarePanel::onUpdateNtpServers);
    dialog->show();
}

void DateTimeHardwarePanel::onDeleteNtpServer()
{
    const auto timeService = service<TimeClientService>(data);
    if (!timeService)
        return;
    // The names are copied out before the command is sent, since the background work must not read
    // the view and the selection may change meanwhile.
    QStringList names;
    for (const QModelIndex& row : servers->selectionModel()->selectedRows(0))
        names << row.data(Qt::DisplayRole).toString();
    struct Deleted
    {
        QList<Core::Status> results;
        QList<QString> servers;
    };
    // The list is read again after the deletes, on the same road, so it shows what the controller
    // now holds.
    sendPress(
        data, this, deleteButton, tr("Delete NTP Server"),
        [timeService, names] {
            Deleted deleted;
            // A failed delete does not stop the rest. There is one result per name in the same
            // order, which lets the report pair them by index.
            for (const QString& name : names)
                deleted.results << timeService->deleteNtpServer(name);
            deleted.servers = readNtpServers(*timeService);
            return deleted;
        },
        [this, names](const Deleted& deleted) {
            // Set along with the list just read, so a load still under way does not put back the
            // servers from before the delete.
            serversNewer = true;
            showNtpServers(deleted.servers);
            ErrorReport report(data, this, tr("Failed to delete NTP server. The following errors occurred: <br>"));
            // For names a and b where the second delete fails, results.at(1) is reported under "b
            // -".
            for (int index = 0; index < names.size() && index < deleted.results.size(); ++index)
                report.add(tr("%1 -").arg(names.at(index)), deleted.results.at(index));
            report.finish();
        },
        roleGate(data, Role::Admin, [this] { return !servers->selectionModel()->selectedRows(0).isEmpty(); }));
}

} // namespace Zelvorin
