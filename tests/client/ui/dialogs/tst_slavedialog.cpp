/*
 * Drives the slave source dialog through its child widgets against a scripted controller, checking
 * both what it displays and what it sends. A test gets a bench from saveBench, opens the dialog on
 * the bench's data, edits fields, clicks the save button, waits for the bench to settle and then
 * reads the recorded calls. The expected source is built by hand as a message and compared with
 * the sent one as text, so a dropped, added or altered field fails. Opening without a source means
 * adding and leads to CreateSource; opening with one means editing and leads to UpdateSource.
 */
#include "ui/dialogs/SlaveDialog.h"

#include "services/SlaveClientService.h"

#include "ClientServiceFixture.h"
#include "ErrorWatch.h"
#include "SaveOutcomes.h"
#include "TestMain.h"
#include "slave.pb.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Slave;

namespace {

// Ends in a slash because the tests append the bare method name, as in SlaveService +
// "UpdateSource", to get the full gRPC path.
const std::string SlaveService = "/Zelvorin.Norvex.Slave.GrpcService/";
const std::string Ethernet = "{57DDF70D-291B-4112-9D52-2CEB1E3C3EF4}";

// Address, mask, port and timeout all differ from what an empty add form shows (port 5005 against
// 1234, timeout 2500 against 1000), so a field the dialog failed to fill in is noticed. The id and
// running flag are set so save() can check that they survive an edit.
Source ethernetSource(const std::string& provider = Ethernet)
{
    Source source;
    source.set_id("s-9");
    source.set_providerid(provider);
    source.set_name("Tracker feed");
    source.set_desc("from the radar");
    source.set_running(true);
    // Asking for the mutable message also selects Ethernet in the source's oneof; providers()
    // undoes this with clear_Sources().
    auto* settings = source.mutable_ethernet();
    settings->set_srcip("10.0.0.7");
    settings->set_srcipmask("255.255.0.0");
    settings->set_dstport(5005);
    settings->set_timeout(2500);
    return source;
}

// The name must match the widget's object name and the type must fit, otherwise findChild gives
// null. The same holds for the two helpers below.
QLineEdit* slaveLine(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QSpinBox* slaveSpin(QDialog& dialog, const char* name)
{
    return dialog.findChild<QSpinBox*>(QString::fromLatin1(name));
}

QPushButton* slaveButton(QDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The four Ethernet fields as shown.
QString shownEthernet(QDialog& dialog)
{
    // Both texts go into a single arg() call, so a percent marker inside the first is not replaced
    // by the second. Empty texts leave their separators behind: two empty lines, port 1 and
    // timeout 0 give "  1 0".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(slaveLine(dialog, "sourceIp")->text(), slaveLine(dialog, "sourceIpMask")->text())
        .arg(slaveSpin(dialog, "destinationPort")->value())
        .arg(slaveSpin(dialog, "timeout")->value());
}

} // namespace

class TestSlaveDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestSlaveDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void form();
    void save_data();
    void save();
    void providers();

private:
    // Empty when the tests may run; otherwise the reason init() gives for skipping.
    QString isolationError;
};

void TestSlaveDialog::init()
{
    // Qt Test calls init() before each test function, and a skip here keeps that function from
    // running.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSlaveDialog::form()
{
    auto bench = saveBench<SlaveClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    SlaveDialog adding(*bench->data);
    QCOMPARE(adding.windowTitle(), QStringLiteral("Add Slave Source"));
    auto* provider = adding.findChild<QComboBox*>(QStringLiteral("provider"));
    QCOMPARE(provider->count(), 1);
    QCOMPARE(provider->itemText(0), QStringLiteral("Standard Ethernet"));
    QCOMPARE(provider->itemData(0).toString(), QString::fromStdString(Ethernet));
    QCOMPARE(shownEthernet(adding), QStringLiteral("192.168.1.1 255.255.255.255 1234 1000"));
    QCOMPARE(slaveSpin(adding, "timeout")->suffix(), QStringLiteral(" ms"));
    QCOMPARE(slaveSpin(adding, "timeout")->singleStep(), 100);
    // A port of 0 cannot be shown: the box raises it to 1, which the last row of providers()
    // relies on.
    QCOMPARE(slaveSpin(adding, "destinationPort")->minimum(), 1);
    QCOMPARE(slaveButton(adding, "saveButton")->text(), QStringLiteral("Save"));
    SlaveDialog editing(*bench->data, ethernetSource());
    QCOMPARE(editing.windowTitle(), QStringLiteral("Edit Slave Source"));
    QCOMPARE(slaveLine(editing, "name")->text(), QStringLiteral("Tracker feed"));
    QCOMPARE(slaveLine(editing, "description")->text(), QStringLiteral("from the radar"));
    QCOMPARE(shownEthernet(editing), QStringLiteral("10.0.0.7 255.255.0.0 5005 2500"));
}

// Qt Test finds this table by its name, save plus _data. Two modes times six outcomes give twelve
// rows; the outcome travels as an int and save() casts it back, so the column type and the QFETCH
// type must stay equal.
void TestSlaveDialog::save_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("outcome");
    for (bool editing : {false, true}) {
        for (SaveOutcome outcome : {SaveOutcome::Success, SaveOutcome::Described, SaveOutcome::BareCode,
                                    SaveOutcome::Denied, SaveOutcome::Unavailable, SaveOutcome::NoService})
            QTest::addRow("%s, %s", editing ? "edit" : "add", saveOutcomeName(outcome)) << editing << int(outcome);
    }
}

// Scripts the answer first, then fills in the form and clicks, checks the request that went out,
// and last checks how the dialog reacted to the answer.
void TestSlaveDialog::save()
{
    QFETCH(bool, editing);
    QFETCH(int, outcome);
    const auto how = SaveOutcome(outcome);
    auto bench = saveBench<SlaveClientService>(how);
    QVERIFY(bench);
    const std::string method = editing ? "UpdateSource" : "CreateSource";
    const QString description = QStringLiteral("port <b>taken</b>");
    // The 13 and the description must be the same ones given to escapedLine below, which builds
    // the expected error from them. The markup in the description shows whether the error text is
    // escaped.
    scriptSave(*bench->controller, SlaveService + method, how, 13, description);
    // Forgets calls made while the bench was set up. It comes before the dialog is built, so the
    // NoService check for zero calls covers opening the dialog as well as saving.
    bench->controller->clearCalls();

    auto dialog = editing ? std::make_unique<SlaveDialog>(*bench->data, ethernetSource())
                          : std::make_unique<SlaveDialog>(*bench->data);
    dialog->show();
    slaveLine(*dialog, "name")->setText(QStringLiteral("Feed <i>2</i>"));
    slaveLine(*dialog, "description")->setText(QStringLiteral("second"));
    slaveSpin(*dialog, "destinationPort")->setValue(6006);
    // The spies and the error watch must exist before the click, since a signal emitted earlier
    // would not be counted.
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ErrorWatch watch;
    slaveButton(*dialog, "saveButton")->click();
    QVERIFY(bench->settle());

    if (how == SaveOutcome::NoService) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
    } else {
        // An edit starts from the opened source, so whatever the form leaves alone must come back
        // unchanged. An add starts empty and needs the form's default address, mask and timeout
        // filled in below.
        Source expected = editing ? ethernetSource() : Source();
        expected.set_providerid(Ethernet);
        expected.set_name("Feed <i>2</i>");
        expected.set_desc("second");
        auto* settings = expected.mutable_ethernet();
        if (!editing) {
            settings->set_srcip("192.168.1.1");
            settings->set_srcipmask("255.255.255.255");
            settings->set_timeout(1000);
        }
        settings->set_dstport(6006);
        const auto calls = bench->controller->calls(SlaveService + method);
        // A failed QCOMPARE returns from the test, so the front() calls after it are not reached
        // with an empty list.
        QCOMPARE(int(calls.size()), 1);
        const auto& request = *calls.front().requests.front();
        const Source& sent = editing ? dynamic_cast<const UpdateSourceRequest&>(request).source()
                                     : dynamic_cast<const CreateSourceRequest&>(request).source();
        // An edited source keeps its id and running flag; a new one goes out without an id.
        QCOMPARE(text(sent), text(expected));
    }

    if (how == SaveOutcome::Success) {
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(watch.seen.shown, 0);
        return;
    }
    // The error may appear after settle() has returned, hence the retrying compare. Once it is
    // there, the dialog must still be open and hold the typed values, so the user can correct them
    // and save again.
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog->isVisible());
    const QString label = editing ? QStringLiteral("Edit Slave Source -") : QStringLiteral("Add Slave Source -");
    const QString expectedLine =
        how == SaveOutcome::NoService
            ? QStringLiteral("%1 Not connected to the controller's service.").arg(label).toHtmlEscaped()
            : escapedLine(how, label, 13, description);
    QCOMPARE(watch.seen.errors, expectedLine);
    QCOMPARE(slaveLine(*dialog, "name")->text(), QStringLiteral("Feed <i>2</i>"));
    QCOMPARE(slaveSpin(*dialog, "destinationPort")->value(), 6006);
}

// Opens stored sources whose provider or settings are out of the ordinary, changes just the name,
// and checks that saving alters nothing else beyond what the form itself forces.
void TestSlaveDialog::providers()
{
    struct Row
    {
        const char* what;
        Source source;
        QString shown; // the Ethernet fields on opening
        bool ethernetEnabled;
        Source sent; // after the name is changed to "renamed"
    };
    // The same identifier as Ethernet in lower case: it must be recognised, and sent back in the
    // spelling it came with.
    const std::string lower = "{57ddf70d-291b-4112-9d52-2ceb1e3c3ef4}";
    Source lowerSent = ethernetSource(lower);
    lowerSent.set_name("renamed");

    // For a provider the dialog does not know, the Ethernet fields show the add defaults but are
    // disabled, and those defaults must not slip into the request: otherSent has no settings.
    Source other = ethernetSource("{11111111-2222-3333-4444-555555555555}");
    other.clear_Sources();
    Source otherSent = other;
    otherSent.set_name("renamed");

    Source withoutSettings = ethernetSource();
    withoutSettings.clear_Sources();
    Source withoutSettingsSent = withoutSettings;
    withoutSettingsSent.set_name("renamed");
    // Saving creates the missing settings. Their port of 0 was shown as 1, so 1 is sent, while the
    // empty addresses and the timeout of 0 remain as they were.
    withoutSettingsSent.mutable_ethernet()->set_dstport(1);

    const Row rows[] = {
        {"lower-case identifier", ethernetSource(lower), "10.0.0.7 255.255.0.0 5005 2500", true, lowerSent},
        {"another provider", other, "192.168.1.1 255.255.255.255 1234 1000", false, otherSent},
        {"Ethernet without its settings", withoutSettings, "  1 0", true, withoutSettingsSent},
    };
    auto bench = saveBench<SlaveClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    for (const Row& row : rows) {
        // The rows share one bench, so the previous row's request has to go before onlyRequest
        // looks for this one's.
        bench->controller->clearCalls();
        SlaveDialog dialog(*bench->data, row.source);
        QVERIFY2(shownEthernet(dialog) == row.shown, qPrintable(shownEthernet(dialog)));
        QVERIFY2(dialog.findChild<QStackedWidget*>()->isEnabled() == row.ethernetEnabled, row.what);
        slaveLine(dialog, "name")->setText(QStringLiteral("renamed"));
        slaveButton(dialog, "saveButton")->click();
        QVERIFY(bench->settle());
        const auto calls = bench->controller->calls(SlaveService + "UpdateSource");
        const auto* request = onlyRequest<UpdateSourceRequest>(calls);
        QVERIFY2(request, row.what);
        QVERIFY2(text(request->source()) == text(row.sent), qPrintable(text(request->source())));
    }
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
NORVEX_ISOLATED_TEST_MAIN(TestSlaveDialog)
#include "tst_slavedialog.moc"
