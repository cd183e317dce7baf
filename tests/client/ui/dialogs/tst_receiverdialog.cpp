/*
 * Drives the receiver add and edit dialog against a scripted controller, checking both the request
 * it sends and what it shows afterwards. Each test builds its own bench, constructs the dialog on
 * the bench's data, finds widgets by object name and clicks or types as an operator would. Passing
 * a stored reply to the constructor selects editing; leaving it out selects adding. The save test
 * is table driven: its data function supplies mode, outcome and texts, and the test scripts the
 * controller before the click and waits for the bench to settle before reading the recorded calls.
 */
#include "ui/dialogs/ReceiverDialog.h"

#include "services/ReceiverClientService.h"

#include "ClientServiceFixture.h"
#include "ErrorWatch.h"
#include "SaveOutcomes.h"
#include "TestMain.h"
#include "receiver.pb.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Receiver;

namespace {

const std::string ReceiverService = "/Zelvorin.Norvex.Receiver.GrpcService/";

// One stored receiver for edit mode. The form must show its name and address, and an update must
// send its id back.
GetReceiversReply storedReceivers()
{
    GetReceiversReply receiver;
    receiver.set_id("rx-4");
    receiver.set_name("Downlink A");
    receiver.set_ip("10.1.2.3");
    return receiver;
}

// The lookup goes by object name, so the names used in the tests must match those set in the
// dialog; findChild gives null when none does.
QLineEdit* receiverLine(QDialog& dialog, const char* name)
{
    return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
}

QPushButton* receiverButton(QDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

} // namespace

class TestReceiverDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestReceiverDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void form();
    void save_data();
    void save();
    void returnKeySaves();

private:
    QString isolationError;
};

// Qt runs this before each test and each data row, so a skip here keeps the body from touching
// anything when isolation failed.
void TestReceiverDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestReceiverDialog::form()
{
    auto bench = saveBench<ReceiverClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    ReceiverDialog adding(*bench->data);
    QCOMPARE(adding.windowTitle(), QStringLiteral("Add Receiver"));
    QCOMPARE(receiverLine(adding, "name")->text(), QString());
    QCOMPARE(receiverLine(adding, "address")->text(), QString());
    ReceiverDialog editing(*bench->data, storedReceivers());
    QCOMPARE(editing.windowTitle(), QStringLiteral("Edit Receiver"));
    QCOMPARE(receiverLine(editing, "name")->text(), QStringLiteral("Downlink A"));
    QCOMPARE(receiverLine(editing, "address")->text(), QStringLiteral("10.1.2.3"));
    for (ReceiverDialog* dialog : {&adding, &editing}) {
        // The save button reads Add in both modes, so the window title is what names the mode.
        QCOMPARE(receiverButton(*dialog, "saveButton")->text(), QStringLiteral("Add"));
        QVERIFY(receiverButton(*dialog, "saveButton")->isDefault());
        QCOMPARE(receiverButton(*dialog, "cancelButton")->text(), QStringLiteral("Cancel"));
        QCOMPARE(receiverLine(*dialog, "name")->property("align").toString(), QStringLiteral("right"));
    }
}

// Builds 14 rows: for adding and for editing, six outcomes with the same texts plus one success
// row with empty texts.
void TestReceiverDialog::save_data()
{
    QTest::addColumn<bool>("editing");
    // The outcome travels as an int and is cast back to SaveOutcome in save().
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("address");
    for (bool editing : {false, true}) {
        for (SaveOutcome outcome : {SaveOutcome::Success, SaveOutcome::Described, SaveOutcome::BareCode,
                                    SaveOutcome::Denied, SaveOutcome::Unavailable, SaveOutcome::NoService})
            QTest::addRow("%s, %s", editing ? "edit" : "add", saveOutcomeName(outcome))
                << editing << int(outcome) << QStringLiteral("Rx <b>B</b>") << QStringLiteral("10.9.8.7");
        // Texts go out as typed, empty ones too.
        QTest::addRow("%s, empty texts", editing ? "edit" : "add")
            << editing << int(SaveOutcome::Success) << QString() << QString();
    }
}

void TestReceiverDialog::save()
{
    QFETCH(bool, editing);
    QFETCH(int, outcome);
    QFETCH(QString, name);
    QFETCH(QString, address);
    const auto how = SaveOutcome(outcome);
    auto bench = saveBench<ReceiverClientService>(how);
    QVERIFY(bench);
    const std::string method = editing ? "UpdateReceiver" : "AddReceiver";
    const QString description = QStringLiteral("address <u>in use</u>");
    // The script has to be in place before the click. Code 12 and the description come back in the
    // expected error line, and the tags in the description show whether that line is escaped.
    scriptSave(*bench->controller, ReceiverService + method, how, 12, description);
    // Drops calls recorded while the bench came up, so the case without a service can expect a
    // total of zero.
    bench->controller->clearCalls();

    auto dialog = editing ? std::make_unique<ReceiverDialog>(*bench->data, storedReceivers())
                          : std::make_unique<ReceiverDialog>(*bench->data);
    dialog->show();
    receiverLine(*dialog, "name")->setText(name);
    receiverLine(*dialog, "address")->setText(address);
    // The spies must exist before the click, or a signal emitted during it would be missed.
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    ErrorWatch watch;
    receiverButton(*dialog, "saveButton")->click();
    QVERIFY(bench->settle());

    const auto calls = bench->controller->calls(ReceiverService + method);
    // Without the service nothing may reach the controller, so calls of every method are counted
    // here, not just the save.
    if (how == SaveOutcome::NoService) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
    } else if (editing) {
        const auto* request = onlyRequest<UpdateReceiverRequest>(calls);
        QVERIFY(request);
        // The id still has to be the stored one, since both the name and the address were replaced
        // in the form.
        QCOMPARE(request->id(), std::string("rx-4"));
        QCOMPARE(QString::fromStdString(request->name()), name);
        QCOMPARE(QString::fromStdString(request->ip()), address);
    } else {
        const auto* request = onlyRequest<AddReceiverRequest>(calls);
        QVERIFY(request);
        QCOMPARE(QString::fromStdString(request->name()), name);
        QCOMPARE(QString::fromStdString(request->ip()), address);
    }

    // A success closes the dialog without a message. What follows holds for failures alone, hence
    // the return.
    if (how == SaveOutcome::Success) {
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(watch.seen.shown, 0);
        return;
    }
    // A failure shows one message and leaves the dialog open with the typed texts, so the operator
    // can correct them and save again.
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog->isVisible());
    const QString label = editing ? QStringLiteral("Edit Receiver -") : QStringLiteral("Add Receiver -");
    // The missing service has no status from the controller to format, so its line is built here
    // and escaped like the others.
    const QString line =
        how == SaveOutcome::NoService
            ? QStringLiteral("%1 Not connected to the controller's service.").arg(label).toHtmlEscaped()
            : escapedLine(how, label, 12, description);
    QCOMPARE(watch.seen.errors, line);
    QCOMPARE(receiverLine(*dialog, "name")->text(), name);
    QCOMPARE(receiverLine(*dialog, "address")->text(), address);
}

void TestReceiverDialog::returnKeySaves()
{
    auto bench = saveBench<ReceiverClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    bench->controller->clearCalls();
    ReceiverDialog dialog(*bench->data, storedReceivers());
    dialog.show();
    // The window has to be exposed before focus and key events can be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    receiverLine(dialog, "address")->setFocus();
    QTest::keyClick(receiverLine(dialog, "address"), Qt::Key_Return);
    QVERIFY(bench->settle());
    // Exactly one accept and one update also rules out a key press handled twice, by the field and
    // again by the default button.
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(int(bench->controller->calls(ReceiverService + "UpdateReceiver").size()), 1);
}

NORVEX_ISOLATED_TEST_MAIN(TestReceiverDialog)
#include "tst_receiverdialog.moc"
