/*
 * Shows and changes the settings of one track channel. A single table of rows drives the work: it
 * says which editor to make, where to place it, and which service calls read and write it. The
 * constructor builds the form, applies the receiver's current connection state, then starts one
 * read per row; Apply sends values through the same table. While a receiver is connected,
 * frequency, AGC scale and AGC zero belong to it: they are locked, left out of Apply and refreshed
 * from service signals. The receiver code uses the editors and the load runner, so both must exist
 * before it is first called.
 */
#include "ui/dialogs/ChannelDialog.h"

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ReceiverControlDialog.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/widgets/SwitchButton.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace Zelvorin {

namespace {

using Norvex::Track::InputType;
using Norvex::Track::SampleDiscard;
using TrackSource = Norvex::Track::Source;
using Getter = Core::Status (*)(TrackClientService&, int, QVariant&);
using Setter = Core::Status (*)(TrackClientService&, int, const QVariant&);

// The values index the titles and grids in setupUi(), so the order here and there must agree.
enum Group {
    General,
    Thresholds,
    Tracking,
    Receiver,
};

// Selects the editor that makeEditor() creates, and with it which of the row's numbers are used.
enum Kind {
    Line,
    Double,
    Integer,
    Switch,
    Choice,
};

// Names the list that fillChoices() puts into a combo box.
enum Choices {
    NoChoices,
    InputTypes,
    Sources,
    Discards,
};

// One row of the dialog: where it sits, its editor, how it is read and written.
struct Row
{
    // Texts in the table are only marked for translation; they are translated when the widgets are
    // made.
    const char* label;
    // Becomes the editor's object name.
    const char* name;
    Group group;
    int place; // row within its group
    Kind kind;
    // The limits, step and decimals matter to number boxes; the integer kind casts its limits and
    // step to int and ignores the decimals.
    double minimum;
    double maximum;
    // Shown until the controller's value lands. For a switch, a nonzero start means on.
    double start;
    double step;
    int decimals;
    const char* suffix;
    const char* toolTip;
    Choices choices;
    // Both calls return a status that tests true on failure.
    Getter get;
    Setter set;
    const char* errorLabel;
};

// The service method is a template argument, so each use yields a plain function that fits the
// table's Getter pointer. The value is filled even on failure, so callers must look at the status
// first.
template <class Value, Core::Status (TrackClientService::*read)(int, Value&)>
Core::Status getValue(TrackClientService& track, int channel, QVariant& value)
{
    Value read_{};
    const Core::Status status = (track.*read)(channel, read_);
    value = QVariant::fromValue(read_);
    return status;
}

// Carries the enum as a plain number, which load() matches against the combo box data.
template <class Enum, Core::Status (TrackClientService::*read)(int, Enum&)>
Core::Status getEnum(TrackClientService& track, int channel, QVariant& value)
{
    Enum read_{};
    const Core::Status status = (track.*read)(channel, read_);
    value = int(read_);
    return status;
}

// Fixes the axis at compile time, so the Az and El rows share one service method and still have
// the same signature as the other rows.
template <Axis axis, Core::Status (TrackClientService::*read)(int, Axis, double&)>
Core::Status getAxis(TrackClientService& track, int channel, QVariant& value)
{
    double read_ = 0.0;
    const Core::Status status = (track.*read)(channel, axis, read_);
    value = read_;
    return status;
}

// Converts to the type the service method takes, such as QString for the name or bool for the
// switch.
template <class Value, Core::Status (TrackClientService::*write)(int, Value)>
Core::Status setValue(TrackClientService& track, int channel, const QVariant& value)
{
    return (track.*write)(channel, value.value<Value>());
}

// Expects the enum's number, not a position in the combo box.
template <class Enum, Core::Status (TrackClientService::*write)(int, Enum)>
Core::Status setEnum(TrackClientService& track, int channel, const QVariant& value)
{
    return (track.*write)(channel, Enum(value.toUInt()));
}

template <Axis axis, Core::Status (TrackClientService::*write)(int, Axis, double)>
Core::Status setAxis(TrackClientService& track, int channel, const QVariant& value)
{
    return (track.*write)(channel, axis, value.toDouble());
}

using T = TrackClientService;
// Kept outside the table because two rows use each text.
const char* const Impedance = QT_TRANSLATE_NOOP("Zelvorin::ChannelDialog", "Valid range from 0 to 15,000 Ohms.");
const char* const Offset = QT_TRANSLATE_NOOP("Zelvorin::ChannelDialog", "Valid range from -5.0 to +5.0 Volts.");

// Marks a text under the dialog's translation context, the one that tr() and translated() search
// at run time.
#define TR(text) QT_TRANSLATE_NOOP("Zelvorin::ChannelDialog", text)
// In the order of ChannelDialog::Field, which is the order Apply sends them.
// clang-format off
const Row rows[ChannelDialog::FieldCount] = {
    {TR("Name:"), "name", General, 0, Line, 0, 0, 0, 0, 0, "", nullptr, NoChoices,
     getValue<QString, &T::getName>, setValue<QString, &T::setName>, TR("Channel Name -")},
    {TR("Frequency:"), "frequency", General, 1, Double, 0, 6000, 1480, 1, 1, TR(" MHz"), nullptr, NoChoices,
     getValue<double, &T::getFrequency>, setValue<double, &T::setFrequency>, TR("Frequency -")},
    {TR("Input Type:"), "inputType", Receiver, 0, Choice, 0, 0, 0, 0, 0, "", nullptr, InputTypes,
     getEnum<InputType, &T::getInputType>, setEnum<InputType, &T::setInputType>, TR("Input Type -")},
    {TR("Input Source:"), "source", Receiver, 1, Choice, 0, 0, 0, 0, 0, "", nullptr, Sources,
     getEnum<TrackSource, &T::getSource>, setEnum<TrackSource, &T::setSource>, TR("Source -")},
    {TR("Saturation Threshold"), "saturationThreshold", Thresholds, 0, Double, 0, 200, 100, 1, 1, TR(" dB"), nullptr,
     NoChoices, getValue<double, &T::getSaturationThreshold>, setValue<double, &T::setSaturationThreshold>,
     TR("Saturation Threshold -")},
    {TR("Acquire Threshold:"), "acquireThreshold", Thresholds, 1, Double, 0, 200, 50, 0.1, 1, TR(" dB"), nullptr,
     NoChoices, getValue<double, &T::getAcquireThreshold>, setValue<double, &T::setAcquireThreshold>,
     TR("Acquire Threshold -")},
    {TR("Acquire Hysteresis:"), "acquireHysteresis", Thresholds, 2, Double, 0.1, 50, 3, 0.1, 1, TR(" dB"), nullptr,
     NoChoices, getValue<double, &T::getAcquireHysteresis>, setValue<double, &T::setAcquireHysteresis>,
     TR("Acquire Hysteresis -")},
    {TR("Dynamic BW Enable:"), "dynamicBw", Tracking, 0, Switch, 0, 0, 1, 0, 0, "", nullptr, NoChoices,
     getValue<bool, &T::getDynamicBwEnable>, setValue<bool, &T::setDynamicBnEnable>,
     TR("Dynamic Bandwidth Enable -")},
    {TR("Noise Bandwidth Az:"), "noiseBandwidthAz", Tracking, 1, Double, 0.1, 50, 3, 0.1, 1, TR(" Hz"), nullptr,
     NoChoices, getAxis<Az, &T::getNoiseBandwidth>, setAxis<Az, &T::setNoiseBandwidth>, TR("Az Noise Bandwidth -")},
    {TR("Noise Bandwidth El:"), "noiseBandwidthEl", Tracking, 2, Double, 0.1, 50, 3, 0.1, 1, TR(" Hz"), nullptr,
     NoChoices, getAxis<El, &T::getNoiseBandwidth>, setAxis<El, &T::setNoiseBandwidth>, TR("El Noise Bandwidth -")},
    {TR("Damping Factor Az.:"), "dampingFactorAz", Tracking, 3, Double, 0.1, 100, 1, 0.1, 1, "", nullptr, NoChoices,
     getAxis<Az, &T::getDampingFactor>, setAxis<Az, &T::setDampingFactor>, TR("Az Damping Factor -")},
    {TR("Damping Factor El.:"), "dampingFactorEl", Tracking, 4, Double, 0.1, 100, 1, 0.1, 1, "", nullptr, NoChoices,
     getAxis<El, &T::getDampingFactor>, setAxis<El, &T::setDampingFactor>, TR("El Damping Factor -")},
    {TR("Strobe Delay:"), "strobeDelay", Receiver, 2, Integer, 0, 255, 0, 1, 0, TR(" usec"), nullptr, NoChoices,
     getValue<int, &T::getStrobeDelay>, setValue<int, &T::setStrobeDelay>, TR("Strobe Delay -")},
    {TR("Sample Discard:"), "sampleDiscard", Receiver, 3, Choice, 0, 0, 0, 0, 0, "", nullptr, Discards,
     getEnum<SampleDiscard, &T::getSampleDiscard>, setEnum<SampleDiscard, &T::setSampleDiscard>,
     TR("Sample Discard -")},
    {TR("AGC Scale:"), "agcScale", Receiver, 6, Double, -1000, 1000, 20, 1, 1, TR(" dB/V"), nullptr, NoChoices,
     getValue<double, &T::getAgcScale>, setValue<double, &T::setAgcScale>, TR("AGC Scale -")},
    {TR("AGC Zero"), "agcZero", Receiver, 7, Double, -200, 100, -100, 1, 1, TR(" dBm"), nullptr, NoChoices,
     getValue<double, &T::getAgcZero>, setValue<double, &T::setAgcZero>, TR("AGC Zero -")},
    {TR("AM Source Impedance"), "amSourceImpedance", Receiver, 4, Double, 0, 15000, 50, 1, 1, TR(" Ohms"), Impedance,
     NoChoices, getValue<double, &T::getAmSourceImpedance>, setValue<double, &T::setAmSourceImpedance>,
     TR("AM Source Impedance -")},
    {TR("AM Offset"), "amOffset", Receiver, 5, Double, -5, 5, 0, 0.1, 2, TR(" V"), Offset, NoChoices,
     getValue<double, &T::getAmOffsetVoltage>, setValue<double, &T::setAmOffsetVoltage>, TR("AM Offset -")},
    {TR("AGC Source Impedance"), "agcSourceImpedance", Receiver, 8, Double, 0, 15000, 50, 1, 1, TR(" Ohms"),
     Impedance, NoChoices, getValue<double, &T::getAgcSourceImpedance>,
     setValue<double, &T::setAgcSourceImpedance>, TR("AGC Source Impedance -")},
    {TR("AGC Offset"), "agcOffset", Receiver, 9, Double, -5, 5, 0, 0.1, 2, TR(" V"), Offset, NoChoices,
     getValue<double, &T::getAgcOffsetVoltage>, setValue<double, &T::setAgcOffsetVoltage>, TR("AGC Offset -")},
};
// clang-format on
#undef TR

// What a load found for one row.
struct RowRead
{
    // When this tests true the read failed, and the value is only the type's default.
    Core::Status status;
    QVariant value;
};

// The dialog's loads: the receiver's rows when it connects or goes, and each row when it opens,
// side by side, so a far controller fills the rows in a round trip or two.
enum ChannelLoad { ChannelReceiverLoad, ChannelRowLoad };

// Each value has its own flag, so one failed read does not hold back the other two.
struct ReceiverRead
{
    bool frequencyRead = false;
    double frequency = 0.0;
    bool scaleRead = false;
    double scale = 0.0;
    bool zeroRead = false;
    double zero = 0.0;
};

// The three fields that belong to a connected receiver.
bool receiverField(int row)
{
    return row == ChannelDialog::Frequency || row == ChannelDialog::AgcScale || row == ChannelDialog::AgcZero;
}

// Gives the free functions here the same translation context as the dialog's own tr().
QString translated(const char* text)
{
    return QCoreApplication::translate("Zelvorin::ChannelDialog", text);
}

// Item data is stored as uint because load() searches with toUInt(); the entry's number, not its
// text, is what gets sent.
void fillChoices(QComboBox* combo, Choices choices)
{
    switch (choices) {
    case InputTypes:
        combo->addItem(translated("Auto"), uint(Norvex::Track::IT_Auto));
        combo->addItem(translated("Analog"), uint(Norvex::Track::IT_Analog));
        combo->addItem(translated("Kelmark"), uint(Norvex::Track::IT_Kelmark));
        break;
    case Sources:
        // Labels count from 1 and values from 0, so "Channel 1" is sent as 0 and "Channel 16" as
        // 15.
        for (uint input = 0; input < 16; ++input)
            combo->addItem(translated("Channel %1").arg(input + 1), input);
        // Pairs continue after the sixteen single channels: pair 0 reads "1+2" and is sent as 16,
        // pair 7 reads "15+16" and is sent as 23.
        for (uint pair = 0; pair < 8; ++pair)
            combo->addItem(translated("Virtual KM Combiner %1+%2").arg(2 * pair + 1).arg(2 * pair + 2), 16 + pair);
        break;
    case Discards:
        // Steps of 5 from 15: value 0 reads 15%, and value 3 reads 30%.
        for (uint discard = 0; discard < 4; ++discard)
            combo->addItem(translated("%1% Discard").arg(15 + 5 * discard), discard);
        break;
    case NoChoices:
        break;
    }
}

// The editor has no parent yet; adding it to a group's grid gives it one. The start value is set
// here, before setupUi() begins tracking edits.
QWidget* makeEditor(const Row& row)
{
    switch (row.kind) {
    case Line:
        return new QLineEdit;
    case Double: {
        QDoubleSpinBox* box = doubleBox(row.minimum, row.maximum, row.step, translated(row.suffix), row.decimals);
        // Set after the range, since a spin box clamps its value: frequency opens at 1480 within 0
        // to 6000.
        box->setValue(row.start);
        return box;
    }
    case Integer: {
        QSpinBox* box = integerBox(int(row.minimum), int(row.maximum), int(row.step), translated(row.suffix));
        box->setValue(int(row.start));
        return box;
    }
    case Switch: {
        auto* toggle = new SwitchButton;
        toggle->setChecked(row.start != 0);
        return toggle;
    }
    case Choice: {
        // Opens on its first entry, since the table's start value is not used for choices.
        auto* combo = new QComboBox;
        fillChoices(combo, row.choices);
        return combo;
    }
    }
    return nullptr;
}

} // namespace

ChannelDialog::ChannelDialog(AppData& data, int channel, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , channel(channel)
{
    setObjectName(QStringLiteral("ChannelDialog"));
    // The dialog deletes itself once closed, so it must be created on the heap and a caller must
    // not use a plain pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    loads = new BackgroundLoads(data, this);
    setupUi();
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
    connect(&data.clientChannel, &ClientChannel::channelDisconnected, this, &QWidget::close);
    connect(&data.statusModel, &StatusModel::channelReceiverConnectedChanged, this,
            &ChannelDialog::onReceiverConnectedChanged);
    // The signal reports later changes only, so the present state is applied by hand. A channel
    // that the status does not list is skipped, which leaves the receiver fields as setupUi() made
    // them.
    const Norvex::Status::TrackStatus& track = data.statusModel.status().track();
    if (channel >= 0 && channel < track.channels_size())
        onReceiverConnectedChanged(channel, track.channels(channel).receiverconnected());
    // Runs last, when every editor exists to receive its value.
    load();
}

// Builds the groups first and then walks the table once, giving each row its label, its editor and
// the write that Apply will run for it.
void ChannelDialog::setupUi()
{
    setWindowTitle(tr("Channel %1 Settings").arg(channel + 1));
    settings = new SettingsForm(data, this, Role::Operate, permissionNotice(tr("the channel settings")),
                                tr("Failed to set channel settings. The following errors occurred: <br>"));
    // Asks for the service at each check instead of remembering it, as it may come or go while the
    // dialog is open.
    settings->setServiceCheck([this] { return !service<TrackClientService>(data).isNull(); });

    // In the order of Group. The untranslated title, in lower case, also names the box, so object
    // names do not vary with the language.
    const char* const titles[] = {QT_TR_NOOP("General"), QT_TR_NOOP("Thresholds"), QT_TR_NOOP("Tracking"),
                                  QT_TR_NOOP("Receiver")};
    QGridLayout* groupGrids[4] = {};
    for (int group = 0; group < 4; ++group) {
        auto* box = new QGroupBox(tr(titles[group]));
        box->setObjectName(QString::fromLatin1(titles[group]).toLower());
        groupGrids[group] = new QGridLayout(box);
        groupGrids[group]->setHorizontalSpacing(0);
        // Column 1 holds the editors, which take the spare width.
        groupGrids[group]->setColumnStretch(1, 1);
        settings->builder().addWide(box);
    }
    for (int row = 0; row < FieldCount; ++row) {
        const Row& entry = rows[row];
        QWidget* editor = makeEditor(entry);
        editor->setObjectName(QString::fromLatin1(entry.name));
        setFormProperties(editor, "right");
        // Set after the shared properties, so this is the value that stands for a switch.
        if (entry.kind == Switch)
            editor->setProperty("control", QStringLiteral("switchbutton"));
        if (entry.toolTip)
            editor->setToolTip(tr(entry.toolTip));
        auto* label = new QLabel(tr(entry.label));
        setFormProperties(label, "left");
        groupGrids[entry.group]->addWidget(label, entry.place, 0);
        groupGrids[entry.group]->addWidget(editor, entry.place, 1);
        // Tracked after its start value is set, so the start marks nothing.
        fields[row] = settings->track(editor);
        // The value is taken at the press; the call goes out with it.
        settings->write(tr(entry.errorLabel), {editor}, [this, row, editor]() -> SettingsForm::Job {
            // Looked up when Apply is pressed, not when the form is built, so a service that has
            // gone since then yields no job.
            const auto track = service<TrackClientService>(data);
            // The receiver's own fields are not ours to send while it is connected.
            if (!track || (receiverField(row) && receiverConnected))
                return {};
            // For a combo box the value sent must be the entry's data, the number that setEnum()
            // casts back.
            QVariant value = fieldValue(editor);
            if (auto* combo = qobject_cast<QComboBox*>(editor))
                value = combo->currentData();
            // Captures copies of the channel and the value, so later edits do not alter a job on
            // its way. The table is static, so the row number is enough to find the call.
            return [track, sent = channel, row, value] { return rows[row].set(*track, sent, value); };
        });
    }

    settings->builder().addStretch();
    receiverControl = primaryButton(tr("Open Rx Control"), "receiverControlButton");
    // Stays hidden until onReceiverConnectedChanged() reports a connected receiver.
    receiverControl->hide();
    connect(receiverControl, &QPushButton::clicked, this, &ChannelDialog::onReceiverControlClicked);
    QPushButton* apply = primaryButton(tr("Apply"), "applyButton");
    apply->setAutoDefault(true);
    apply->setDefault(true);
    settings->useApply(apply);
    connect(settings, &SettingsForm::busyChanged, this, [this](bool out) {
        if (out)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
    // A failed write leaves the dialog open; only a fully stored set accepts it, which also
    // deletes it.
    connect(settings, &SettingsForm::applied, this, [this](bool stored) {
        if (stored)
            accept();
    });
    QPushButton* cancel = primaryButton(tr("Cancel"), "cancelButton");
    connect(cancel, &QPushButton::clicked, this, &ChannelDialog::onCancel);
    QHBoxLayout* buttons = settings->builder().addButtons({apply, cancel});
    buttons->setSpacing(6);
    // Index 0 puts it ahead of whatever else the row holds.
    buttons->insertWidget(0, receiverControl);
    // Without the operate permission the settings can be viewed but not applied.
    apply->setVisible(settings->allowed());
}

// Gives null for a number outside the table.
QWidget* ChannelDialog::field(Field row) const
{
    return row >= 0 && row < FieldCount ? fields[row] : nullptr;
}

// The fields show their start values until the rows land. A field the operator edited meanwhile
// keeps the operator's value and stays marked, so Apply sends it.
void ChannelDialog::load()
{
    // A copy, so the reading function needs no access to the dialog.
    const int read = channel;
    for (int row = 0; row < FieldCount; ++row) {
        // The first function only talks to the service; the second one touches the widgets. Each
        // row has its own load number, row 3 for example 1 + 3 = 4, distinct from the receiver's
        // load at 0.
        loads->run<TrackClientService>(
            [read, row](TrackClientService& track) {
                RowRead found;
                found.status = rows[row].get(track, read, found.value);
                return found;
            },
            [this, row](const RowRead& found) {
                QWidget* editor = fields[row];
                if (settings->isMarked(editor))
                    return;
                if (found.status) {
                    // What the field shows stays; it is drawn as not read and sent only once edited.
                    settings->show(editor, found.status, fieldValue(editor));
                    return;
                }
                QVariant value = found.value;
                // A combo box is shown by position, so the number read is turned into an index.
                // Source 17 finds "Virtual KM Combiner 3+4" at index 17; a number with no entry
                // gives index 0.
                if (auto* combo = qobject_cast<QComboBox*>(editor)) {
                    const int index = combo->findData(value.toUInt());
                    value = index >= 0 ? index : 0;
                }
                settings->show(editor, found.status, value);
            },
            ChannelRowLoad + row);
    }
}

// The dialog stays, its Apply busy, until the answers land: closed when every setting was
// stored, else open with the failures shown.
void ChannelDialog::onSave()
{
    settings->apply();
}

void ChannelDialog::onCancel()
{
    reject();
}

// Called for the state at opening and for each later change. It locks or frees the three fields,
// rereads them, renews the live links and shows or hides the receiver button.
void ChannelDialog::onReceiverConnectedChanged(int changed, bool connected)
{
    if (changed != channel)
        return;
    // Set first, because the pending writes, the landing read and the live updates all consult it.
    receiverConnected = connected;
    // A receiver that leaves frees the fields only for an operator who may change them.
    for (Field row : {Frequency, AgcScale, AgcZero})
        fields[row]->setEnabled(!connected && settings->allowed());
    const auto track = service<TrackClientService>(data);
    if (!track)
        return;
    // The receiver's values as the controller now has them, once they land: over the operator's
    // while the receiver owns them, else only where the operator edited nothing meanwhile.
    const int read = channel;
    loads->run<TrackClientService>(
        track,
        [read](TrackClientService& service) {
            ReceiverRead found;
            // A status that tests false means success, hence the negation.
            found.frequencyRead = !service.getFrequency(read, found.frequency);
            found.scaleRead = !service.getAgcScale(read, found.scale);
            found.zeroRead = !service.getAgcZero(read, found.zero);
            return found;
        },
        [this](const ReceiverRead& found) {
            const struct
            {
                Field row;
                bool read;
                double value;
            } shown[] = {{Frequency, found.frequencyRead, found.frequency},
                         {AgcScale, found.scaleRead, found.scale},
                         {AgcZero, found.zeroRead, found.zero}};
            // The flag is tested when the answer lands, not when it was asked for. If the receiver
            // went away in between, an edited field keeps the operator's entry.
            for (const auto& entry : shown)
                if (entry.read && (receiverConnected || !settings->isMarked(fields[entry.row])))
                    settings->showLive(fields[entry.row], entry.value);
        },
        ChannelReceiverLoad);
    // Old links go before new ones are made, so a repeated "connected" report does not deliver
    // each change twice.
    for (const QMetaObject::Connection& link : std::as_const(receiverLinks))
        disconnect(link);
    receiverLinks.clear();
    if (connected) {
        // Queued, so the slot runs from the dialog's own event loop whichever thread emits the
        // signal.
        receiverLinks << connect(track.data(), &TrackClientService::onFrequencyChanged, this,
                                 &ChannelDialog::onChannelFrequencyChanged, Qt::QueuedConnection);
        receiverLinks << connect(track.data(), &TrackClientService::onAgcScaleChanged, this,
                                 &ChannelDialog::onChannelAgcScaleChanged, Qt::QueuedConnection);
        receiverLinks << connect(track.data(), &TrackClientService::onAgcZeroChanged, this,
                                 &ChannelDialog::onChannelAgcZeroChanged, Qt::QueuedConnection);
    }
    receiverControl->setVisible(connected);
}

// An operator's unsent entry in an editable field is never overwritten.
void ChannelDialog::showReceiverValue(int changed, Field row, double value)
{
    // Calls queued before the links were cut can still arrive afterwards, so the connection is
    // checked again here, along with the channel number.
    if (changed == channel && receiverConnected)
        settings->showLive(fields[row], value);
}

// This slot and the two after it only name their field; showReceiverValue() drops changes meant
// for another channel.
void ChannelDialog::onChannelFrequencyChanged(int changed, double frequency)
{
    showReceiverValue(changed, Frequency, frequency);
}

void ChannelDialog::onChannelAgcScaleChanged(int changed, double scale)
{
    showReceiverValue(changed, AgcScale, scale);
}

void ChannelDialog::onChannelAgcZeroChanged(int changed, double value)
{
    showReceiverValue(changed, AgcZero, value);
}

// Opens a modal child without waiting for it: show() returns at once, so cleanup hangs on the
// child's signals.
void ChannelDialog::onReceiverControlClicked()
{
    auto* dialog = new ReceiverControlDialog(data, channel, this);
    dialog->setModal(true);
    // One close can emit more than one of these signals; repeated deleteLater() calls still delete
    // the object once.
    connect(dialog, &QDialog::accepted, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::rejected, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->show();
}

} // namespace Zelvorin
