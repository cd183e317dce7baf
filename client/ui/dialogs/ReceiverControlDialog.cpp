/*
 * Shows one channel's receiver settings and writes back those the operator edited. The constructor
 * builds the form and starts a background read, whose result showRead puts into fields not yet
 * marked as edited. The marks map, filled by track and set by onChanged, is what ties reading and
 * writing together: it shields edits from the read and picks what onSave sends. Both commands,
 * Apply and Zero AGC, run in the background behind a wait box, and the dialog is rejected when its
 * receiver or the client channel disconnects.
 */
#include "ui/dialogs/ReceiverControlDialog.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "app/RoleGate.h"
#include "services/ReceiverClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/widgets/FormBuilder.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace Zelvorin {

namespace {

// The session's end dropped the command: its wait message goes, as its answer would take it.
std::function<void()> closeWait(QPointer<QMessageBox> wait)
{
    // The QPointer turns null when the box is deleted, for instance along with its parent dialog,
    // so the function can still be called later.
    return [wait] {
        if (wait) {
            wait->close();
            wait->deleteLater();
        }
    };
}

using Norvex::Receiver::IfFilterMode;
using Norvex::Receiver::Modulation;

// The keys become the combo box's item data, which onSave casts back to Modulation, so they must
// match the enum's numbers. QMap iterates by key, so the list runs from 1 to 14.
const QMap<int, QString>& modulationNames()
{
    // clang-format off
    static const QMap<int, QString> names = {
        {1, QStringLiteral("bpsk")},           {2, QStringLiteral("analog fm")},
        {3, QStringLiteral("pcm/fm single symbol")}, {4, QStringLiteral("pcm/fm trellis")},
        {5, QStringLiteral("soqpsk-tg")},      {6, QStringLiteral("artm cpm")},
        {7, QStringLiteral("ldpc-4096-4/5")},  {8, QStringLiteral("ldpc-4096-2/3")},
        {9, QStringLiteral("ldpc-4096-1/2")},  {10, QStringLiteral("ldpc-1024-4/5")},
        {11, QStringLiteral("ldpc-1024-2/3")}, {12, QStringLiteral("ldpc-1024-1/2")},
        {13, QStringLiteral("ldpc-4096-2/3-stc")}, {14, QStringLiteral("stc")},
    };
    // clang-format on
    return names;
}

// ifFilterAuto compares these keys with IFM_Auto, so they too must follow the enum's numbers.
const QMap<int, QString>& ifFilterModeNames()
{
    static const QMap<int, QString> names = {{1, QStringLiteral("auto")}, {2, QStringLiteral("manual")}};
    return names;
}

// The item whose data is the value, or the first; nothing announced.
void select(QComboBox* combo, const QVariant& value)
{
    // Unblocked, the index change would reach onChanged and mark the field, and Apply would then
    // send back a value that was only read. The blocker also silences onIfFilterModeChanged, so
    // showRead enables the filter list itself.
    const QSignalBlocker blocker(combo);
    const int index = combo->findData(value);
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

} // namespace

// What the dialog reads of the receiver when it opens.
struct ReceiverControlRead
{
    // A flag tells a value that was read from the default beside it: without it, a failed read
    // would put 0 in the field.
    bool frequencyRead = false;
    double frequency = 0.0;
    bool modulationRead = false;
    Norvex::Receiver::Modulation modulation = Norvex::Receiver::M_Unknown;
    bool bitRateRead = false;
    double bitRate = 0.0;
    bool agcScaleRead = false;
    double agcScale = 0.0;
    bool modeRead = false;
    Norvex::Receiver::IfFilterMode mode = Norvex::Receiver::IFM_Unknown;
    // The bandwidths have no flags. An empty list leaves the combo box empty, and a bandwidth that
    // is not in the list selects its first item.
    QList<double> bandwidths;
    double bandwidth = 0.0;
};

// The role is asked once, here, and holds for the dialog's lifetime: setupUi hides and disables by
// it, and the command slots test it again.
ReceiverControlDialog::ReceiverControlDialog(AppData& data, int channel, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , channel(channel)
    , allowed(userMay(data, Role::Operate))
    , loads(new BackgroundLoads(data, this))
{
    setObjectName(QStringLiteral("ReceiverControlDialog"));
    setupUi();
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QWidget::close);
    connect(&data.statusModel, &StatusModel::channelReceiverConnectedChanged, this,
            &ReceiverControlDialog::onReceiverConnectedChanged);
}

// The unit changes at 1000 and 1000000: 999 gives "999 Hz", 1500 gives "1.5 kHz" and 2400000 gives
// "2.4 MHz".
QString ReceiverControlDialog::bandwidthText(double hertz)
{
    if (hertz < 1000)
        return tr("%1 Hz").arg(hertz);
    if (hertz < 1000000)
        return tr("%1 kHz").arg(hertz / 1000);
    return tr("%1 MHz").arg(hertz / 1000000);
}

void ReceiverControlDialog::setupUi()
{
    // Channels count from 0 in the code and from 1 on screen, so channel 0 is titled "Channel 1".
    setWindowTitle(tr("Channel %1 Receiver Control").arg(channel + 1));
    // The channel dialog's gate: below operate the receiver is shown, not changed.
    FormBuilder form(this, allowed ? 0 : 1);
    form.grid()->setHorizontalSpacing(0);
    if (!allowed)
        form.setNotice(permissionNotice(tr("receiver settings")));
    frequency = form.addRow(tr("Frequency:"), doubleBox(0, 6000, 1, tr(" MHz"), 1), "frequency");
    frequency->setValue(1480);
    modulation = form.addRow(tr("Modulation:"), new QComboBox, "modulation");
    for (auto name = modulationNames().begin(); name != modulationNames().end(); ++name)
        modulation->addItem(name.value(), name.key());
    bitRate = form.addRow(tr("Bit Rate:"), doubleBox(0, 500000000, 1, tr(" bps"), 1), "bitRate");
    bitRate->setValue(1000000);
    ifFilterMode = form.addRow(tr("IF Filter Mode:"), new QComboBox, "ifFilterMode");
    for (auto name = ifFilterModeNames().begin(); name != ifFilterModeNames().end(); ++name)
        ifFilterMode->addItem(name.value(), name.key());
    ifFilter = form.addRow(tr("IF Filter:"), new QComboBox, "ifFilter");
    agcScale = form.addRow(tr("AGC Scale:"), doubleBox(-1000, 1000, 1, tr(" dB/V"), 1), "agcScale");
    agcScale->setValue(20);
    // Tracking starts after the lists are filled: the first item added to an empty combo box moves
    // its index from -1 to 0, which would count as an edit.
    for (QObject* editor :
         {static_cast<QObject*>(frequency), static_cast<QObject*>(modulation), static_cast<QObject*>(bitRate),
          static_cast<QObject*>(agcScale), static_cast<QObject*>(ifFilterMode), static_cast<QObject*>(ifFilter)})
        track(editor);
    // Connected only now because the slot uses ifFilter, which did not exist yet while the mode
    // list was being filled.
    connect(ifFilterMode, &QComboBox::currentIndexChanged, this, &ReceiverControlDialog::onIfFilterModeChanged);
    for (QWidget* editor :
         {static_cast<QWidget*>(frequency), static_cast<QWidget*>(modulation), static_cast<QWidget*>(bitRate),
          static_cast<QWidget*>(agcScale), static_cast<QWidget*>(ifFilterMode)})
        editor->setEnabled(allowed);
    // Until the mode is read it shows "auto", which holds the bandwidth.
    ifFilter->setEnabled(allowed && !ifFilterAuto());

    form.addStretch();
    QPushButton* zero = primaryButton(tr("Zero AGC"), "zeroAgcButton");
    // Buttons in a dialog are auto-default unless told otherwise; with this off here and on
    // Cancel, Enter does not trigger them by way of focus.
    zero->setAutoDefault(false);
    connect(zero, &QPushButton::clicked, this, &ReceiverControlDialog::onZeroAgc);
    QPushButton* apply = primaryButton(tr("Apply"), "applyButton");
    apply->setAutoDefault(true);
    apply->setDefault(true);
    connect(apply, &QPushButton::clicked, this, &ReceiverControlDialog::onSave);
    QPushButton* cancel = primaryButton(tr("Cancel"), "cancelButton");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ReceiverControlDialog::onCancel);
    QHBoxLayout* buttons = form.addButtons({apply, cancel});
    buttons->setSpacing(6);
    // Position 0 puts Zero AGC before Apply and Cancel in the row.
    buttons->insertWidget(0, zero);
    zero->setVisible(allowed);
    apply->setVisible(allowed);
    apply->setFocus();
    // The read starts once the fields exist, because showRead writes to them.
    load();
    fitTitle(this);
}

// Registers a field as unedited and connects the signal that marks it. Spin boxes use
// editingFinished, which comes with Enter or loss of focus but not from setValue, so showRead can
// fill them without marking them. Combo boxes have no such distinction, so code that changes them
// after this must block their signals.
void ReceiverControlDialog::track(QObject* editor)
{
    marks.insert(editor, false);
    if (auto* box = qobject_cast<QDoubleSpinBox*>(editor))
        connect(box, &QAbstractSpinBox::editingFinished, this, &ReceiverControlDialog::onChanged);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        connect(combo, &QComboBox::currentIndexChanged, this, &ReceiverControlDialog::onChanged);
}

// Goes by what the field shows, not by what the receiver last reported.
bool ReceiverControlDialog::ifFilterAuto() const
{
    return ifFilterMode->currentData().toInt() == Norvex::Receiver::IFM_Auto;
}

// The fields show their start values until the reads land. A failed read keeps what the field
// shows, and a field the operator edited meanwhile keeps the operator's value and its mark.
void ReceiverControlDialog::load()
{
    // A copy for the lambda, which runs in the background and so does not reach into the dialog.
    const int read = channel;
    loads->run<ReceiverClientService>(
        [read](ReceiverClientService& receiver) {
            ReceiverControlRead found;
            // The getters return a Status that tests true on error, so its negation says that the
            // value was read.
            found.frequencyRead = !receiver.getFrequency(read, found.frequency);
            found.modulationRead = !receiver.getModulation(read, found.modulation);
            found.bitRateRead = !receiver.getBitRate(read, found.bitRate);
            found.agcScaleRead = !receiver.getAgcScale(read, found.agcScale);
            found.modeRead = !receiver.getIfFilterMode(read, found.mode);
            receiver.getSupportedIfFilterBandwidths(read, found.bandwidths);
            receiver.getIfFilterBandwidth(read, found.bandwidth);
            return found;
        },
        [this](const ReceiverControlRead& found) { showRead(found); });
}

void ReceiverControlDialog::showRead(const ReceiverControlRead& found)
{
    // An editor missing from the map would count as untouched, since value() then returns false.
    const auto untouched = [this](QObject* editor) { return !marks.value(editor); };
    if (found.frequencyRead && untouched(frequency))
        frequency->setValue(found.frequency);
    if (found.bitRateRead && untouched(bitRate))
        bitRate->setValue(found.bitRate);
    if (found.agcScaleRead && untouched(agcScale))
        agcScale->setValue(found.agcScale);
    if (found.modulationRead && untouched(modulation))
        select(modulation, int(found.modulation));
    if (found.modeRead && untouched(ifFilterMode))
        select(ifFilterMode, int(found.mode));

    // Blocked for the same reason as in select(). Items are appended and the old ones are not
    // cleared, so this must run once per dialog; a second read would list each bandwidth twice. No
    // mark is tested, as the list was empty until now and offered nothing to pick.
    const QSignalBlocker blocker(ifFilter);
    for (double hertz : std::as_const(found.bandwidths))
        ifFilter->addItem(bandwidthText(hertz), hertz);
    // The lookup needs an exactly equal number. On an empty list setCurrentIndex(0) leaves the
    // index at -1, which onSave tests for.
    const int index = ifFilter->findData(found.bandwidth);
    ifFilter->setCurrentIndex(index >= 0 ? index : 0);
    // The mode may have changed above with its signals blocked, so the filter's state is worked
    // out again here.
    ifFilter->setEnabled(allowed && !ifFilterAuto());
}

void ReceiverControlDialog::onChanged()
{
    // sender() is null when the slot is called directly rather than by a signal; nothing is then
    // found and nothing is marked.
    const auto found = marks.find(sender());
    if (found != marks.end())
        *found = true;
}

void ReceiverControlDialog::onIfFilterModeChanged(int)
{
    // Switching to auto disables the filter list but keeps its mark; onSave leaves the bandwidth
    // out while the mode is auto.
    ifFilter->setEnabled(allowed && !ifFilterAuto());
}

void ReceiverControlDialog::onReceiverConnectedChanged(int changed, bool connected)
{
    // The signal reports on all channels, so the others are filtered out.
    if (changed == channel && !connected)
        reject();
}

void ReceiverControlDialog::onCancel()
{
    reject();
}

// Marks stay after a Save: a failed one sends every edited field again, then applySettings. The
// calls go out off the GUI thread under a window-modal wait box, so the dialog cannot be used
// again while they run; it closes or reports when they all answered.
void ReceiverControlDialog::onSave()
{
    const auto receiver = service<ReceiverClientService>(data);
    BackgroundCommands& road = BackgroundCommands::of(data, this);
    // busy() turns away a second command of this dialog while one is still out; onZeroAgc makes
    // the same test, so the two cannot overlap.
    if (!receiver || !allowed || road.busy(this))
        return;
    // A copy of what to send, taken on the GUI thread so that the background call touches no
    // widget. An empty optional means the field was not edited and is not sent.
    struct Writes
    {
        int channel;
        std::optional<double> frequency;
        std::optional<Modulation> modulation;
        std::optional<double> bitRate;
        std::optional<double> agcScale;
        std::optional<IfFilterMode> ifFilterMode;
        std::optional<double> ifFilter;
        bool apply;
        QStringList labels;
    };
    // The values follow the order of the members above. The labels are picked by index below, 0
    // for frequency up to 5 for the IF filter, so their order must not change alone.
    Writes writes{channel,
                  {},
                  {},
                  {},
                  {},
                  {},
                  {},
                  false,
                  {tr("Frequency -"), tr("Modulation -"), tr("Bit Rate -"), tr("AGC Scale -"), tr("IF Filter Mode -"),
                   tr("IF Filter -")}};
    // If only the frequency was edited, to 1500, writes holds 1500 and apply is true: the receiver
    // gets setFrequency and then applySettings, and nothing else.
    if (marks.value(frequency))
        writes.frequency = frequency->value();
    if (marks.value(modulation))
        writes.modulation = Modulation(modulation->currentData().toInt());
    if (marks.value(bitRate))
        writes.bitRate = bitRate->value();
    if (marks.value(agcScale))
        writes.agcScale = agcScale->value();
    if (marks.value(ifFilterMode))
        writes.ifFilterMode = IfFilterMode(ifFilterMode->currentData().toInt());
    // An empty list leaves nothing to pick, so nothing is sent.
    if (!ifFilterAuto() && marks.value(ifFilter) && ifFilter->currentIndex() >= 0)
        writes.ifFilter = ifFilter->currentData().toDouble();
    // One mark is enough, even that of a filter left out because the mode is auto. With no marks,
    // no call is made to the receiver.
    writes.apply = std::any_of(marks.cbegin(), marks.cend(), [](bool marked) { return marked; });

    QPointer<QMessageBox> wait = new QMessageBox(this);
    wait->setObjectName(QStringLiteral("applyWaitBox"));
    wait->setWindowTitle(tr("Apply Settings"));
    wait->setText(tr("Applying settings to receiver. Please Wait."));
    // Said explicitly, because a message box that was given no buttons adds an OK of its own.
    wait->setStandardButtons(QMessageBox::NoButton);
    // open() returns at once, where exec() would hold back the send below until the box was
    // closed.
    wait->open();

    road.send(
        receiver,
        [writes](ReceiverClientService& found) {
            // The setters run one after another and applySettings comes last, to act on what they
            // set. An error does not stop the sequence: each result gets its line, so the report
            // can name several failures together.
            const int channel = writes.channel;
            CommandLines lines;
            if (writes.frequency)
                lines.append({writes.labels[0], found.setFrequency(channel, *writes.frequency)});
            if (writes.modulation)
                lines.append({writes.labels[1], found.setModulation(channel, *writes.modulation)});
            if (writes.bitRate)
                lines.append({writes.labels[2], found.setBitRate(channel, *writes.bitRate)});
            if (writes.agcScale)
                lines.append({writes.labels[3], found.setAgcScale(channel, *writes.agcScale)});
            if (writes.ifFilterMode)
                lines.append({writes.labels[4], found.setIfFilterMode(channel, *writes.ifFilterMode)});
            if (writes.ifFilter)
                lines.append({writes.labels[5], found.setIfFilterBandwidth(channel, *writes.ifFilter)});
            if (writes.apply)
                lines.append({QString(), found.applySettings(channel)});
            return lines;
        },
        [this, wait](const CommandLines& lines) {
            // The box may already be gone when the answer comes.
            if (wait) {
                wait->close();
                wait->deleteLater();
            }
            ErrorReport report(data, this, tr("Failed to set receiver settings. The following errors occurred: <br>"));
            for (const auto& [label, status] : lines)
                report.add(label, status);
            // Only a true finish() closes the dialog. Otherwise the fields and their marks stay,
            // ready for another Apply.
            if (report.finish())
                accept();
        },
        {tr("Receiver Settings"), this, closeWait(wait)});
}

// Sends a single command and leaves the fields and marks alone, so edits not yet applied survive
// it.
void ReceiverControlDialog::onZeroAgc()
{
    const auto receiver = service<ReceiverClientService>(data);
    BackgroundCommands& road = BackgroundCommands::of(data, this);
    if (!receiver || !allowed || road.busy(this))
        return;
    QPointer<QMessageBox> wait = new QMessageBox(this);
    wait->setObjectName(QStringLiteral("zeroWaitBox"));
    wait->setWindowTitle(tr("Zero AGC"));
    wait->setText(tr("Zeroing receiver AGC. Please Wait."));
    wait->setStandardButtons(QMessageBox::NoButton);
    wait->open();
    // The channel is copied into the lambda, which would otherwise have to capture the dialog and
    // read it from the background.
    road.send(
        receiver, [channel = channel](ReceiverClientService& found) { return found.zeroAgc(channel); },
        [this, wait](const Core::Status& result) {
            if (wait) {
                wait->close();
                wait->deleteLater();
            }
            // The dialog stays open whatever the result, unlike after a successful Apply.
            ErrorReport report(data, this, tr("Failed to zero AGC. The following errors occurred: <br>"));
            report.add(QString(), result);
            report.finish();
        },
        {tr("Zero AGC"), this, closeWait(wait)});
}

} // namespace Zelvorin
