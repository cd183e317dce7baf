/*
 * Runs the channel settings dialog against a controller double and compares the setter calls it
 * receives with what was edited. The dialog loads its fields, an edit confirmed by the operator
 * marks a field, and Apply sends the marked ones; it closes on success and stays open on a
 * refusal. Loading must settle before a test edits or clears the call record. The dialog deletes
 * itself after closing, so tests that may outlive it hold it in a QPointer. Further tests cover a
 * connected receiver, a lost channel, a slow answer and opening from the panel.
 */
#include "ui/dialogs/ChannelDialog.h"
#include "services/ReceiverClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "services/TrackClientService.h"
#include "ui/dialogs/ReceiverControlDialog.h"
#include "ui/panels/RssiPanel.h"
#include "ui/widgets/SettingsForm.h"
#include "ui/widgets/SwitchButton.h"

#include "ErrorWatch.h"
#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "RssiPanelParts.h"
#include "TestMain.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>

#include <chrono>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Presses the dialog's Apply and waits until its answer landed: the button is busy while the
// setters are out.
void applyChannel(QWidget* dialog)
{
    // The dialog may close and be destroyed while its answer is awaited. The QPointer then turns
    // null, which the wait below takes as an answer too.
    const QPointer<QPushButton> apply = dialog->findChild<QPushButton*>(QStringLiteral("applyButton"));
    QVERIFY(apply);
    apply->click();
    QVERIFY(QTest::qWaitFor([&] { return !apply || apply->isEnabled(); }, 30000));
}

// Put before a method name it gives the full call path, and alone it picks this service's commands
// out of the record.
const std::string ChannelTrack = "/Zelvorin.Norvex.Track.GrpcService/";
// Channels count from 0 here and from 1 in window titles, so this one appears as "Channel 3".
constexpr int EditedChannel = 2;

// What the operator does to a field: a new value, confirmed as the field's marking signal does.
void editChannelField(QWidget* field, const QVariant& value)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field)) {
        box->setValue(value.toDouble());
        // Setting a value from code does not emit editingFinished, so it is emitted by hand;
        // without it the field would not be marked.
        emit box->editingFinished();
    } else if (auto* box = qobject_cast<QSpinBox*>(field)) {
        box->setValue(value.toInt());
        emit box->editingFinished();
    } else if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->setText(value.toString());
        emit line->editingFinished();
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        // The value is a position in the list, not an enum value. Choosing the position already
        // shown would emit no change, so rows need a different one.
        combo->setCurrentIndex(value.toInt());
    } else if (auto* toggle = qobject_cast<QAbstractButton*>(field)) {
        // A click flips the switch whatever the value says, which is why the switch's row can hold
        // an empty one.
        toggle->click();
    }
}

// Builds channels 0 to count - 1 with at most one of them connected. A connected channel of -1
// matches none, so it stands for "no receiver anywhere".
Norvex::Status::Status trackStatus(int count, int connectedChannel)
{
    Norvex::Status::Status status;
    for (int channel = 0; channel < count; ++channel) {
        auto* entry = status.mutable_track()->add_channels();
        entry->set_channel(channel);
        entry->set_receiverconnected(channel == connectedChannel);
    }
    return status;
}

// One field, the edit made to it and the single command the controller must then have recorded,
// written as text.
struct ChannelMarkRow
{
    ChannelDialog::Field field;
    QVariant value;
    QString sent;
};

const std::vector<ChannelMarkRow>& channelMarkRows()
{
    // Built once and shared, since the data function hands out indexes into this list and the test
    // looks them up again. The Az and El rows use the same setter and differ by the axis in the
    // recorded text, so a mix-up of the two fields shows.
    static const std::vector<ChannelMarkRow> rows = {
        {ChannelDialog::Name, QStringLiteral("East"), R"(SetName channel: 2 name: "East")"},
        {ChannelDialog::Frequency, 2250.5, "SetFrequency channel: 2 frequency: 2250.5"},
        {ChannelDialog::InputType, 2, "SetInputType channel: 2 type: IT_Kelmark"},
        {ChannelDialog::Source, 17, "SetSource channel: 2 source: S_Combiner2"},
        {ChannelDialog::SaturationThreshold, 120.5, "SetSaturationThreshold channel: 2 threshold: 120.5"},
        {ChannelDialog::AcquireThreshold, 60.5, "SetAcquireThreshold channel: 2 threshold: 60.5"},
        {ChannelDialog::AcquireHysteresis, 4.5, "SetAcquireHysteresis channel: 2 hysteresis: 4.5"},
        {ChannelDialog::DynamicBw, QVariant(), "SetDynamicBwEnable channel: 2 enable: true"},
        {ChannelDialog::NoiseBandwidthAz, 4.5, "SetNoiseBandwidth channel: 2 value: 4.5"},
        {ChannelDialog::NoiseBandwidthEl, 5.5, "SetNoiseBandwidth channel: 2 axis: El value: 5.5"},
        {ChannelDialog::DampingFactorAz, 2.5, "SetDampingFactor channel: 2 value: 2.5"},
        {ChannelDialog::DampingFactorEl, 3.5, "SetDampingFactor channel: 2 axis: El value: 3.5"},
        {ChannelDialog::StrobeDelay, 12, "SetStrobeDelay channel: 2 delay: 12"},
        {ChannelDialog::SampleDiscard, 3, "SetSampleDiscard channel: 2 discard: SD_30Percent"},
        {ChannelDialog::AgcScale, 25.5, "SetAgcScale channel: 2 scale: 25.5"},
        {ChannelDialog::AgcZero, -80.5, "SetAgcZero channel: 2 rssi: -80.5"},
        {ChannelDialog::AmSourceImpedance, 75.5, "SetAmSourceImpedance channel: 2 impedance: 75.5"},
        {ChannelDialog::AmOffset, 1.25, "SetAmOffsetVoltage channel: 2 offset: 1.25"},
        {ChannelDialog::AgcSourceImpedance, 600.5, "SetAgcSourceImpedance channel: 2 impedance: 600.5"},
        {ChannelDialog::AgcOffset, -2.25, "SetAgcOffsetVoltage channel: 2 offset: -2.25"},
    };
    return rows;
}

} // namespace

class TestChannelDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestChannelDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void eachMark_data();
    void eachMark();
    void loadMarksNothing();
    void singlePrecisionReadsAndOwnTips();
    void receiverConnected();
    void twoFailuresThenRetry();
    void channelLossUnderTheErrorWindow();
    void waitsForTheAnswer();
    void openedFromTheGear();

private:
    // The event stream is started along with the login because changes on the controller reach an
    // open dialog through it. The streams are not tried if the connection fails.
    bool login() { return bench->connectAndLogin() && bench->startStreams(ChannelTrack + "GetEvents"); }

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestChannelDialog::initTestCase()
{
    // A skip in initTestCase skips the whole class, so init never builds a bench without
    // isolation.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestChannelDialog::init()
{
    // Services have to be registered before serving starts. The login is left to each test,
    // because some store values or script failures on the controller first.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->addService<ReceiverClientService>());
    QVERIFY(bench->startServing());
}

void TestChannelDialog::cleanup()
{
    bench.reset();
}

void TestChannelDialog::eachMark_data()
{
    QTest::addColumn<int>("index");
    // Row tags count from 1 while the column holds the index from 0: tag 4 is index 3, the Source
    // row.
    for (int i = 0; i < int(channelMarkRows().size()); ++i)
        QTest::addRow("%d", i + 1) << i;
}

// Each field, once edited, sends its own setter and nothing else; success closes the dialog.
void TestChannelDialog::eachMark()
{
    QFETCH(int, index);
    const ChannelMarkRow& row = channelMarkRows()[size_t(index)];
    QVERIFY(login());
    QPointer<ChannelDialog> dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    QVERIFY(loadsSettle(*dialog));
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    // Cleared after the load, so that calls made by the login and by reading the fields do not
    // count.
    bench->controller->clearCalls();
    editChannelField(dialog->field(row.field), row.value);
    // Checked before Apply, so that an edit which failed to mark the field is told apart from a
    // command that was not sent.
    QVERIFY(dialog->form()->isMarked(dialog->field(row.field)));
    applyChannel(dialog);
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack), QStringList{row.sent});
    QCOMPARE(accepted.count(), 1);
    // Accepted as the answer landed, it may be gone already.
    if (dialog)
        dialog->close();
    // Deferred deletions wait for an event loop, and none runs between these two lines, so they
    // are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

// Loading, a switch loaded off included, marks nothing: Apply sends nothing and closes.
void TestChannelDialog::loadMarksNothing()
{
    // The double's stored values are given in the form of the setter's own request, and are stored
    // before the login so the dialog's first read finds them.
    Norvex::Track::SetNameRequest name;
    name.set_channel(EditedChannel);
    // Markup in a name must show as plain characters in the line edit.
    name.set_name("<b>East</b>");
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetName", name));
    Norvex::Track::SetDynamicBwEnableRequest dynamic;
    dynamic.set_channel(EditedChannel);
    dynamic.set_enable(false);
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetDynamicBwEnable", dynamic));
    Norvex::Track::SetSourceRequest source;
    source.set_channel(EditedChannel);
    // A number outside the offered sources, cast to the enum to get it into the request.
    source.set_source(Norvex::Track::Source(40));
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetSource", source));
    Norvex::Track::SetInputTypeRequest input;
    input.set_channel(EditedChannel);
    input.set_type(Norvex::Track::IT_AnalogPlusDQM);
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetInputType", input));
    Norvex::Track::SetSampleDiscardRequest discard;
    discard.set_channel(EditedChannel);
    discard.set_discard(Norvex::Track::SD_25Percent);
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetSampleDiscard", discard));
    QVERIFY(login());

    auto* dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);

    QVERIFY(loadsSettle(*dialog));
    QSignalSpy accepted(dialog, &QDialog::accepted);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Channel 3 Settings"));
    QCOMPARE(qobject_cast<QLineEdit*>(dialog->field(ChannelDialog::Name))->text(), QStringLiteral("<b>East</b>"));
    auto* toggle = qobject_cast<SwitchButton*>(dialog->field(ChannelDialog::DynamicBw));
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->text(), QStringLiteral("Disabled"));
    // Values the dialog does not offer show the first item.
    QCOMPARE(qobject_cast<QComboBox*>(dialog->field(ChannelDialog::Source))->currentText(),
             QStringLiteral("Channel 1"));
    QCOMPARE(qobject_cast<QComboBox*>(dialog->field(ChannelDialog::InputType))->currentText(), QStringLiteral("Auto"));
    QCOMPARE(qobject_cast<QComboBox*>(dialog->field(ChannelDialog::SampleDiscard))->currentText(),
             QStringLiteral("25% Discard"));
    QCOMPARE(qobject_cast<QComboBox*>(dialog->field(ChannelDialog::Source))->count(), 24);
    QCOMPARE(qobject_cast<QComboBox*>(dialog->field(ChannelDialog::Source))->itemText(23),
             QStringLiteral("Virtual KM Combiner 15+16"));
    // Walks the field numbers from 0 up to the count, so a field added to the dialog is covered
    // without a change here.
    for (int row = 0; row < ChannelDialog::FieldCount; ++row)
        QVERIFY2(!dialog->form()->isMarked(dialog->field(ChannelDialog::Field(row))), qPrintable(QString::number(row)));
    bench->controller->clearCalls();
    applyChannel(dialog);
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack), QStringList());
    QCOMPARE(accepted.count(), 1);
    // The dialog was not shown in this test, so isVisible would be false for any child.
    // isVisibleTo tells whether the button would appear with its dialog.
    QVERIFY(!dialog->receiverControlButton()->isVisibleTo(dialog));
    dialog->close();
}

// A controller that keeps its settings in single precision is read, not painted as a fault; the
// fields' own tool tips (their valid ranges) stay, with the mark's text added where a read failed.
void TestChannelDialog::singlePrecisionReadsAndOwnTips()
{
    Norvex::Track::SetAmOffsetVoltageRequest offset;
    offset.set_channel(EditedChannel);
    // As a double, 0.1f is about 0.10000000149, not 0.1. The dialog must accept such a value as a
    // valid read.
    offset.set_offset(double(0.1f));
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetAmOffsetVoltage", offset));
    Norvex::Track::SetAcquireThresholdRequest threshold;
    threshold.set_channel(EditedChannel);
    threshold.set_threshold(double(50.3f));
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetAcquireThreshold", threshold));
    Norvex::Track::SetAgcSourceImpedanceRequest impedance;
    impedance.set_channel(EditedChannel);
    impedance.set_impedance(double(600.7f));
    QVERIFY(bench->controller->setValues(ChannelTrack + "SetAgcSourceImpedance", impedance));
    CallScript lost;
    lost.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    // A single lost read is enough to mark this one field as failed.
    lost.times = 1;
    bench->controller->script(ChannelTrack + "GetAmSourceImpedance", lost);
    QVERIFY(login());

    QPointer<ChannelDialog> dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);

    QVERIFY(loadsSettle(*dialog));
    const QString ohms = QStringLiteral("Valid range from 0 to 15,000 Ohms.");
    const QString volts = QStringLiteral("Valid range from -5.0 to +5.0 Volts.");
    QWidget* amOffset = dialog->field(ChannelDialog::AmOffset);
    QWidget* acquire = dialog->field(ChannelDialog::AcquireThreshold);
    QWidget* agcImpedance = dialog->field(ChannelDialog::AgcSourceImpedance);
    QWidget* amImpedance = dialog->field(ChannelDialog::AmSourceImpedance);
    for (QWidget* field : {amOffset, acquire, agcImpedance})
        QCOMPARE(field->property("valid").toString(), QStringLiteral("true"));
    // QCOMPARE on doubles allows far less than the error of 0.1f, so this passes only if the box
    // has rounded the value to its decimals.
    QCOMPARE(qobject_cast<QDoubleSpinBox*>(amOffset)->value(), 0.1);
    QCOMPARE(amOffset->toolTip(), volts);
    QCOMPARE(dialog->field(ChannelDialog::AgcOffset)->toolTip(), volts);
    QCOMPARE(agcImpedance->toolTip(), ohms);
    // This field has no tip of its own, and a successful read must not add one.
    QVERIFY(acquire->toolTip().isEmpty());
    QCOMPARE(amImpedance->property("valid").toString(), QStringLiteral("false"));
    // The field's own range comes first and the failure text follows it, so the operator sees
    // both.
    QVERIFY2(amImpedance->toolTip().startsWith(ohms)
                 && amImpedance->toolTip().contains(QStringLiteral("could not be read")),
             qPrintable(amImpedance->toolTip()));

    // Leaving the single-precision field unchanged sends it as shown, with no complaint.
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    ErrorWatch watch;
    bench->controller->clearCalls();
    // Confirming without a change still marks the field. What goes out is the rounded 0.1 from the
    // box, not the longer number that was read.
    emit qobject_cast<QDoubleSpinBox*>(amOffset)->editingFinished();
    applyChannel(dialog);
    QCOMPARE(watch.seen.shown, 0);
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack),
             QStringList{QStringLiteral("SetAmOffsetVoltage channel: 2 offset: 0.1")});
    QCOMPARE(accepted.count(), 1);
    if (dialog)
        dialog->close();
}

// A connected receiver owns frequency, AGC scale and AGC zero: read-only, following the
// controller, never sent, and "Open Rx Control" opens its dialog.
void TestChannelDialog::receiverConnected()
{
    QVERIFY(login());
    // Fed straight into the status model, so the dialog starts with no receiver connected and its
    // fields editable.
    bench->data->statusModel.onStatus(trackStatus(4, -1));
    auto* dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    QVERIFY(loadsSettle(*dialog));
    QSignalSpy accepted(dialog, &QDialog::accepted);
    QWidget* frequency = dialog->field(ChannelDialog::Frequency);
    QVERIFY(frequency->isEnabled());
    // Frequency and AGC zero are edited and marked before the receiver connects. The Apply further
    // down must send neither of them.
    editChannelField(frequency, 2300.5);
    editChannelField(dialog->field(ChannelDialog::AgcZero), -70.5);

    bench->data->statusModel.onStatus(trackStatus(4, EditedChannel));
    // Connecting starts another read of the receiver's fields, so the checks have to wait for it
    // as they did after opening.
    QVERIFY(loadsSettle(*dialog));
    QVERIFY(!frequency->isEnabled());
    QVERIFY(!dialog->field(ChannelDialog::AgcScale)->isEnabled());
    QVERIFY(!dialog->field(ChannelDialog::AgcZero)->isEnabled());
    QVERIFY(dialog->field(ChannelDialog::Name)->isEnabled());
    QVERIFY(dialog->receiverControlButton()->isVisibleTo(dialog));
    // The connection step read the controller's value over the operator's.
    QCOMPARE(qobject_cast<QDoubleSpinBox*>(frequency)->value(), 0.0);

    Norvex::Track::SetFrequencyRequest other;
    other.set_channel(EditedChannel + 1);
    other.set_frequency(2211.5);
    Norvex::Track::SetFrequencyRequest ours;
    ours.set_channel(EditedChannel);
    ours.set_frequency(2222.5);
    // The double announces each stored frequency; only this channel's reaches the field.
    auto track = service<TrackClientService>(*bench->data);
    // The call gives a value that tests false on success, hence the negation.
    QVERIFY(!track->setFrequency(EditedChannel + 1, 2211.5));
    QVERIFY(!track->setFrequency(EditedChannel, 2222.5));
    // The new value comes back through the event stream, so it is waited for and not read at once.
    QTRY_COMPARE(qobject_cast<QDoubleSpinBox*>(frequency)->value(), 2222.5);

    dialog->receiverControlButton()->click();
    auto* control = dialog->findChild<ReceiverControlDialog*>();
    QVERIFY(control);
    QVERIFY(control->isModal());
    QCOMPARE(control->windowTitle(), QStringLiteral("Channel 3 Receiver Control"));
    // Closed before Apply, so the modal child is out of the way when the channel dialog is
    // accepted.
    control->reject();

    bench->controller->clearCalls();
    applyChannel(dialog);
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack), QStringList());
    QCOMPARE(accepted.count(), 1);

    // The accepted dialog goes; a new one while the receiver is disconnected again is editable,
    // without the button, and keeps what the operator typed.
    dialog->close();
    bench->data->statusModel.onStatus(trackStatus(4, -1));
    dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    QVERIFY(loadsSettle(*dialog));
    frequency = dialog->field(ChannelDialog::Frequency);
    QVERIFY(frequency->isEnabled());
    QVERIFY(!dialog->receiverControlButton()->isVisibleTo(dialog));
    Norvex::Track::Event event;
    event.set_type(Norvex::Track::Event::FrequencyChanged);
    event.mutable_frequency()->set_channel(EditedChannel);
    event.mutable_frequency()->set_frequency(2399.5);
    // Typed before the event is pushed: the operator's 2250.5 has to survive the controller's
    // 2399.5 for the same channel.
    editChannelField(frequency, 2250.5);
    QCOMPARE(bench->controller->push(ChannelTrack + "GetEvents", event), 1);
    // A value that must not change cannot be polled for, so the test gives the event a fixed time
    // to arrive.
    QTest::qWait(100);
    QCOMPARE(qobject_cast<QDoubleSpinBox*>(frequency)->value(), 2250.5);
    dialog->close();
}

// Two refusals: two lines in table order, the dialog stays, and Apply again sends both again.
void TestChannelDialog::twoFailuresThenRetry()
{
    QVERIFY(login());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "<i>busy</i>";
    // Refused once, so that the second Apply goes through. The same holds for the strobe delay
    // below.
    refusal.times = 1;
    bench->controller->script(ChannelTrack + "SetName", refusal);
    CallScript denied;
    // This refusal has no description, so the dialog must find its own words for the code,
    // "Permission Denied!".
    denied.statusCode = 9;
    denied.times = 1;
    bench->controller->script(ChannelTrack + "SetStrobeDelay", denied);
    QPointer<ChannelDialog> dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    QVERIFY(loadsSettle(*dialog));
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    // Edited bottom up, so the expected order of the commands and error lines cannot come from the
    // order of editing.
    editChannelField(dialog->field(ChannelDialog::StrobeDelay), 7);
    editChannelField(dialog->field(ChannelDialog::AcquireThreshold), 40.5);
    editChannelField(dialog->field(ChannelDialog::Name), QStringLiteral("West"));
    bench->controller->clearCalls();
    {
        // The watch lives for the first Apply alone and must exist before the click, as the error
        // window opens during it.
        ErrorWatch errors;
        applyChannel(dialog);
        QCOMPARE(errors.seen.shown, 1);
        QCOMPARE(errors.seen.message,
                 QStringLiteral("Failed to set channel settings. The following errors occurred: <br>"));
        // The controller's text is escaped and the dialog's own line break is not, so
        // "<i>busy</i>" is shown literally on the first of two lines.
        QCOMPARE(errors.seen.errors,
                 QStringLiteral("Channel Name - &lt;i&gt;busy&lt;/i&gt;<br/>Strobe Delay - Permission Denied!"));
    }
    QCOMPARE(accepted.count(), 0);
    QVERIFY(dialog);
    // All three setters went out: a refusal does not stop the others.
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack).size(), 3);

    bench->controller->clearCalls();
    applyChannel(dialog);
    // The acquire threshold was accepted the first time and is no longer marked, so just the two
    // refused fields go out again.
    QCOMPARE(recordedCommands(*bench->controller, ChannelTrack),
             QStringList({R"(SetName channel: 2 name: "West")", "SetStrobeDelay channel: 2 delay: 7"}));
    QCOMPARE(accepted.count(), 1);
    if (dialog)
        dialog->close();
}

// The controller goes while the operator reads the failures: the dialog closes, nothing breaks.
void TestChannelDialog::channelLossUnderTheErrorWindow()
{
    QVERIFY(login());
    CallScript refusal;
    refusal.statusCode = 10;
    refusal.description = "no";
    bench->controller->script(ChannelTrack + "SetName", refusal);
    QPointer<ChannelDialog> dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    QVERIFY(loadsSettle(*dialog));
    dialog->show();
    editChannelField(dialog->field(ChannelDialog::Name), QStringLiteral("West"));
    int seen = 0;
    QTimer poll;
    // While the error window is open the test is still inside the Apply helper, so the loss has to
    // be triggered from a timer that fires in the running event loop.
    connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<ErrorDialog*>(widget) && widget->isVisible()) {
                // First the channel goes; should the window outlive that, the operator closes it.
                if (seen++ == 0)
                    bench->data->clientChannel.disconnectFromHost();
                else
                    widget->close();
            }
    });
    // Started before Apply, since nothing after that line runs until the helper returns.
    poll.start(5);
    applyChannel(dialog);
    // Proves that the error window did appear; otherwise the channel would not have been cut and
    // the test would show nothing.
    QVERIFY(seen > 0);
    QTRY_VERIFY(!dialog);
}

// Apply at a controller that answers late: the dialog stays, its Apply busy and the window
// running, and closes once the answer lands.
void TestChannelDialog::waitsForTheAnswer()
{
    QVERIFY(login());
    QPointer<ChannelDialog> dialog = new ChannelDialog(*bench->data, EditedChannel, nullptr);
    // Shown for real, because the visibility checks below would fail on a dialog that was only
    // created.
    dialog->show();
    QVERIFY(loadsSettle(*dialog));
    CallScript late;
    late.delay = std::chrono::milliseconds(500);
    late.times = 1;
    // Scripted after the load has settled, so the delay falls on the Apply.
    bench->controller->script(ChannelTrack + "SetStrobeDelay", late);
    QSignalSpy accepted(dialog.data(), &QDialog::accepted);
    editChannelField(dialog->field(ChannelDialog::StrobeDelay), 7);
    QPointer<QPushButton> apply = dialog->findChild<QPushButton*>(QStringLiteral("applyButton"));
    // Clicked directly, since the helper would wait for the answer and miss the time in between.
    // The button must be disabled by the time the click returns.
    apply->click();
    QVERIFY(!apply->isEnabled());
    QVERIFY(dialog->isVisible());
    QCOMPARE(accepted.count(), 0);
    // The setter has reached the controller but its answer is held for half a second, so the
    // dialog must still be there.
    QVERIFY(bench->controller->waitForCalls(ChannelTrack + "SetStrobeDelay", 1, ModelBench::Timeout));
    QVERIFY(dialog && dialog->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(accepted.count(), 1, 30000);
    // Deletion follows acceptance through the event loop, so it is polled for.
    QTRY_VERIFY(!dialog);
}

// A bar's gear opens the dialog of its channel, modal, over the panel's window.
void TestChannelDialog::openedFromTheGear()
{
    QVERIFY(login());
    // The window is on the stack and owns the panel through the parent link, so both go at the end
    // of the test.
    QWidget window;
    auto* panel = new RssiPanel(*bench->data, &window);
    // The gear checked here is number 5, counted from 0, and its bank is brought up first. Number
    // 5 belongs to the channel titled "Channel 6".
    Testing::RssiParts::showBank(*panel, 1);
    auto* gear = panel->findChild<QPushButton*>(QStringLiteral("settings5"));
    QVERIFY(gear);
    gear->click();
    QPointer<ChannelDialog> dialog = Testing::RssiParts::channelDialog(*panel);
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Channel 6 Settings"));
    // The parent is the top window and not the panel, so the dialog is modal over the window as a
    // whole.
    QCOMPARE(dialog->parentWidget(), &window);
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->isVisible());
    // Cancel must get rid of the dialog as well, not just hide it, which the flush of deferred
    // deletions then confirms.
    dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!dialog);
}

NORVEX_ISOLATED_TEST_MAIN(TestChannelDialog)
#include "tst_channeldialog.moc"
