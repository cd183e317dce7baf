/*
 * Drives the frequency band dialog as an operator would and checks both ends: what the form shows,
 * and which request reaches the scripted controller. A band with an id opens the form for an
 * update, one without for an add. Each test makes its own bench, scripts the answer, opens the
 * dialog, types and presses the action button. Afterwards it looks at the recorded calls, the
 * dialog's signals and the visible warning boxes, which are found across the whole application and
 * therefore closed after each test.
 */
#include "ui/dialogs/FrequencyBandDialog.h"

#include "services/FeedClientService.h"
#include "ui/widgets/PressCommand.h"

#include "ClientServiceFixture.h"
#include "PressGate.h"
#include "SaveOutcomes.h"
#include "StalledPress.h"
#include "TestMain.h"
#include "feed.pb.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Feed;

namespace {

const std::string FeedService = "/Zelvorin.Norvex.Feed.GrpcService/";
// Object names of the seven number boxes. Their order is shared by the typed values, the expected
// values of the form rows and the arrays built from the requests: index i means the same field in
// all of them, so a change here has to be made in each.
const char* const Boxes[] = {"minFrequency",   "maxFrequency",   "beamwidth", "detectorGainAz",
                             "detectorGainEl", "alignmentAngle", "shearAngle"};

// Values an operator typed; the lower frequency above the upper one goes out as typed.
const double Typed[] = {2200.5, 2100.0, 2.5, -3.25, 4.5, 12.75, -1.5};
// Contains markup on purpose: the name has to reach the controller character for character.
const QString TypedBandName = QStringLiteral("S-band <b>upper</b>");

// A band as the controller would hold it, with an id. No two of its numbers are the same, so two
// fields swapped in the form would be noticed.
FrequencyBand storedBand()
{
    FrequencyBand band;
    band.id = QStringLiteral("band-7");
    band.feed = F_Feed2;
    band.channel = 3;
    band.name = QStringLiteral("L-band");
    band.min = 1435.5;
    band.max = 1534.5;
    band.beamwidth = 4.2;
    band.detectorGainAz = 2.25;
    band.detectorGainEl = -1.75;
    band.alignmentAngle = 45.5;
    band.shearAngle = 3.25;
    return band;
}

// Sets only the feed and the channel. The id stays at its default, and the tests expect the dialog
// to offer an add for it.
FrequencyBand newBand()
{
    FrequencyBand band;
    band.feed = F_Feed2;
    band.channel = 3;
    return band;
}

// Gives null when the dialog has no double spin box of that name.
QDoubleSpinBox* bandBox(QDialog& dialog, const char* name)
{
    return dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
}

// Fills the name and all seven boxes, replacing whatever the dialog opened with, so add and update
// send the same values.
void typeBand(QDialog& dialog)
{
    dialog.findChild<QLineEdit*>(QStringLiteral("name"))->setText(TypedBandName);
    for (int i = 0; i < 7; ++i)
        bandBox(dialog, Boxes[i])->setValue(Typed[i]);
}

// Collects the visible message boxes among all top-level windows, whoever opened them. A box left
// over from elsewhere would be counted too, so the counts hold only if each test starts with none.
QList<QMessageBox*> warnings()
{
    QList<QMessageBox*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* message = qobject_cast<QMessageBox*>(widget);
        if (message && message->isVisible())
            found << message;
    }
    return found;
}

void closeWarnings()
{
    // The loop runs over a list of its own, so deleting a box does not disturb it.
    for (QMessageBox* message : warnings())
        delete message;
}

// Presses the button and waits for its answer: a save is busy (disabled) while it is out.
void click(QDialog& dialog, const char* name)
{
    // Guarded, because the button may be gone by the time the answer is in; the wait takes that as
    // an end as well.
    const QPointer<QPushButton> button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    button->click();
    QVERIFY(QTest::qWaitFor([&button] { return !button || button->isEnabled(); }, 30000));
}

} // namespace

// Unlike a class with a shared bench, each test function makes its own, since the tests need
// different accounts and outcomes.
class TestFrequencyBandDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestFrequencyBandDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void cleanup();
    void formInBothModes();
    void save_data();
    void save();
    void saveAtAStall();
    void secondSaveAfterFailedAddIsAgainAdd();
    void channelLossRejects();
    void warningAnsweredOverModalDialog();
    void saveGatedAtTheAnswer_data();
    void saveGatedAtTheAnswer();

private:
    QString isolationError;
};

void TestFrequencyBandDialog::init()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Runs after failed tests too, so a box that a broken check left open does not spoil the warning
// count of the next one.
void TestFrequencyBandDialog::cleanup()
{
    closeWarnings();
}

void TestFrequencyBandDialog::formInBothModes()
{
    auto bench = saveBench<FeedClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    struct Row
    {
        const char* what;
        FrequencyBand band;
        QString title;
        QString action;
        QString name;
        // The expected numbers, in the order of Boxes.
        double values[7];
    };
    const FrequencyBand stored = storedBand();
    const Row rows[] = {
        {"add", newBand(), "Add Frequency Band", "Add", "", {1480, 1490, 0, 1, 1, 0, 0}},
        {"edit", stored, "Edit Frequency Band", "Update", "L-band", {1435.5, 1534.5, 4.2, 2.25, -1.75, 45.5, 3.25}},
    };
    // The add row shows the form's own start values, such as 1480 to 1490 MHz, though the band
    // passed in sets none of them; the edit row shows the stored band.
    for (const Row& row : rows) {
        FrequencyBandDialog dialog(*bench->data, row.band);
        QCOMPARE(dialog.windowTitle(), row.title);
        auto* action = dialog.findChild<QPushButton*>(QStringLiteral("actionButton"));
        QVERIFY(action);
        QCOMPARE(action->text(), row.action);
        // The default button is the one Enter presses in a dialog.
        QVERIFY(action->isDefault());
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("name"))->text(), row.name);
        // The name an edit starts from opens selected: typing replaces it.
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("name"))->selectedText(), row.name);
        for (int i = 0; i < 7; ++i) {
            // Checked first, so that a missing box fails with its name instead of ending the run
            // on a null pointer.
            QVERIFY2(bandBox(dialog, Boxes[i]), Boxes[i]);
            // The comparison is relative, which leaves no tolerance around 0: the boxes expected
            // to be 0 must hold exactly 0.
            QVERIFY2(qFuzzyCompare(bandBox(dialog, Boxes[i])->value(), row.values[i]), Boxes[i]);
        }
        QCOMPARE(bandBox(dialog, "minFrequency")->suffix(), QStringLiteral(" MHz"));
        QCOMPARE(bandBox(dialog, "detectorGainAz")->suffix(), QStringLiteral(" \u00b0/V"));
        QCOMPARE(bandBox(dialog, "shearAngle")->suffix(), QStringLiteral(" \u00b0"));
        QCOMPARE(bandBox(dialog, "shearAngle")->minimum(), -90.0);
        QCOMPARE(bandBox(dialog, "alignmentAngle")->maximum(), 360.0);
    }
}

// Makes 14 rows, seven outcomes for each of add and edit. The warning column decides which half of
// save() applies: empty text means that the dialog closes, any other text that it stays open with
// that warning.
void TestFrequencyBandDialog::save_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("warning"); // empty: accepted
    const QString overlap = FrequencyBandDialog::overlapText();
    const QString failure = FrequencyBandDialog::failureText();
    for (bool edit : {false, true}) {
        const char* mode = edit ? "edit" : "add";
        // Builds the row name from mode, outcome and extra text. The extra part tells the two
        // Described rows apart, which differ only in their code.
        auto row = [&](SaveOutcome outcome, int code, const QString& warning, const char* extra = "") {
            QTest::addRow("%s, %s%s", mode, saveOutcomeName(outcome), extra) << edit << int(outcome) << code << warning;
        };
        row(SaveOutcome::Success, 0, QString());
        // The overlap text speaks of adding on an update too.
        row(SaveOutcome::Described, 6, overlap, " 6");
        // The same kind of failure as the row before with another code gives the general text: it
        // is code 6 that brings the overlap text. The BareCode row shows that the code is enough
        // without a description.
        row(SaveOutcome::Described, 10, failure, " 10");
        row(SaveOutcome::BareCode, 6, overlap);
        row(SaveOutcome::Denied, 0, failure);
        row(SaveOutcome::Unavailable, 0, failure);
        row(SaveOutcome::NoService, 0, failure);
    }
}

// Presses the button once for a given outcome, then checks the request that went out and what the
// dialog did with the answer.
void TestFrequencyBandDialog::save()
{
    QFETCH(bool, edit);
    QFETCH(int, outcome);
    QFETCH(int, code);
    QFETCH(QString, warning);
    // The outcome travels through the table as an int and becomes the enum again here.
    const auto how = SaveOutcome(outcome);
    auto bench = saveBench<FeedClientService>(how);
    QVERIFY(bench);
    const std::string method = edit ? "UpdateFrequencyBand" : "AddFrequencyBand";
    AddFrequencyBandReply added;
    added.set_id("given-id");
    // Only an add is answered with an id; for an update there is no reply message to give.
    scriptSave(*bench->controller, FeedService + method, how, code, QStringLiteral("overlaps <i>S1</i>"),
               edit ? nullptr : shared(added));
    // Forgets the calls made while connecting, so the counts below cover the save alone.
    bench->controller->clearCalls();

    FrequencyBandDialog dialog(*bench->data, edit ? storedBand() : newBand());
    dialog.show();
    typeBand(dialog);
    // Both spies are connected before the press, so a signal sent during the click is not missed.
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QSignalSpy finished(&dialog, &QDialog::finished);
    click(dialog, "actionButton");

    const auto calls = bench->controller->calls(FeedService + method);
    // Without the service the save fails before anything is sent, so no call at all may be
    // recorded, whatever its method.
    if (how == SaveOutcome::NoService) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
    } else {
        QCOMPARE(int(calls.size()), 1);
        if (edit) {
            const auto* request = onlyRequest<UpdateFrequencyBandRequest>(calls);
            QVERIFY(request);
            // The update must name the band it changes; the id comes from the stored band, as the
            // form has no box for it among those typed.
            QCOMPARE(request->id(), std::string("band-7"));
            QCOMPARE(request->feed(), F_Feed2);
            QCOMPARE(request->channel(), 3);
            QCOMPARE(QString::fromStdString(request->name()), TypedBandName);
            // Put in the order of Boxes, so a mismatch is reported with the name of its box.
            const double sent[] = {request->min(),       request->max(),       request->beamwidth(),
                                   request->detgainaz(), request->detgainel(), request->alignmentangle(),
                                   request->shearangle()};
            for (int i = 0; i < 7; ++i)
                QVERIFY2(qFuzzyCompare(sent[i], Typed[i]), Boxes[i]);
        } else {
            const auto* request = onlyRequest<AddFrequencyBandRequest>(calls);
            QVERIFY(request);
            QCOMPARE(request->feed(), F_Feed2);
            QCOMPARE(request->channel(), 3);
            QCOMPARE(QString::fromStdString(request->name()), TypedBandName);
            const double sent[] = {request->min(),       request->max(),       request->beamwidth(),
                                   request->detgainaz(), request->detgainel(), request->alignmentangle(),
                                   request->shearangle()};
            for (int i = 0; i < 7; ++i)
                QVERIFY2(qFuzzyCompare(sent[i], Typed[i]), Boxes[i]);
        }
    }

    const QList<QMessageBox*> shown = warnings();
    if (warning.isEmpty()) {
        QCOMPARE(shown.size(), 0);
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!dialog.isVisible());
        // The rest concerns refused saves only.
        return;
    }
    // finished is sent on accept and on reject, so a count of 0 rules out both.
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog.isVisible());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.front()->text(), warning);
    QCOMPARE(shown.front()->windowTitle(), QStringLiteral("Error"));
    QCOMPARE(shown.front()->icon(), QMessageBox::Warning);
    // As plain text, any markup in the message would be shown as characters and not rendered.
    QCOMPARE(shown.front()->textFormat(), Qt::PlainText);
    // Over the band dialog, which waits behind it.
    QCOMPARE(shown.front()->parentWidget(), &dialog);
    QCOMPARE(shown.front()->windowModality(), Qt::WindowModal);
    // The operator's values wait for another try.
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("name"))->text(), TypedBandName);
    // 2200.5 as typed, not the 1480 or 1435.5 the form opened with.
    QVERIFY(qFuzzyCompare(bandBox(dialog, "minFrequency")->value(), Typed[0]));
    // The box is the operator's to close; it goes once closed.
    QPointer<QMessageBox> guard(shown.front());
    shown.front()->accept();
    // The box may be deleted a little after it is closed, so the check waits for the event loop.
    QTRY_VERIFY(guard.isNull());
}

// A refused add must not make the dialog think that the band now exists: the next press has to add
// again, not update.
void TestFrequencyBandDialog::secondSaveAfterFailedAddIsAgainAdd()
{
    auto bench = saveBench<FeedClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    scriptSave(*bench->controller, FeedService + "AddFrequencyBand", SaveOutcome::Described, 6,
               QStringLiteral("overlap"));
    AddFrequencyBandReply added;
    added.set_id("given-id");
    // Scripted second for the same method: the first press gets the refusal, the second this
    // success.
    scriptSave(*bench->controller, FeedService + "AddFrequencyBand", SaveOutcome::Success, 0, {}, shared(added));
    bench->controller->clearCalls();
    FrequencyBandDialog dialog(*bench->data, newBand());
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    click(dialog, "actionButton");
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(warnings().size(), 1);
    // Removes the first warning, so nothing is left over the dialog for the second press.
    closeWarnings();
    click(dialog, "actionButton");
    QCOMPARE(accepted.size(), 1);
    // Two adds and no update, counted over both presses.
    QCOMPARE(int(bench->controller->calls(FeedService + "AddFrequencyBand").size()), 2);
    QCOMPARE(int(bench->controller->calls(FeedService + "UpdateFrequencyBand").size()), 0);
}

// Losing the controller closes the dialog as a cancel would, so the code that opened it does not
// take the band as saved.
void TestFrequencyBandDialog::channelLossRejects()
{
    auto bench = saveBench<FeedClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    FrequencyBandDialog dialog(*bench->data, storedBand());
    dialog.setModal(true);
    dialog.show();
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    QVERIFY(bench->loseController());
    // The loss reaches the dialog through the event loop, hence the wait; the checks after it rely
    // on the dialog having closed.
    QTRY_COMPARE(rejected.size(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(accepted.size(), 0);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// The band dialog opens application-modal, as the feed page opens it: the operator can press OK
// on the warning while the dialog stays open behind it.
void TestFrequencyBandDialog::warningAnsweredOverModalDialog()
{
    auto bench = saveBench<FeedClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    scriptSave(*bench->controller, FeedService + "AddFrequencyBand", SaveOutcome::Described, 6,
               QStringLiteral("overlap"));
    FrequencyBandDialog dialog(*bench->data, newBand());
    dialog.setModal(true);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    click(dialog, "actionButton");
    const QList<QMessageBox*> shown = warnings();
    QCOMPARE(shown.size(), 1);
    QMessageBox* warning = shown.front();
    // The box needs its native window before its window handle can be compared or clicked.
    QVERIFY(QTest::qWaitForWindowExposed(warning));
    // Owned by the band dialog's window, so the window system keeps it above that dialog.
    QCOMPARE(warning->windowHandle()->transientParent(), dialog.windowHandle());
    QPointer<QMessageBox> guard(warning);
    QAbstractButton* ok = warning->button(QMessageBox::Ok);
    QVERIFY(ok);
    // Through the window, as the operator's mouse comes: a window blocked by a modal one drops it.
    QTest::mouseClick(warning->windowHandle(), Qt::LeftButton, Qt::NoModifier, ok->mapTo(warning, ok->rect().center()));
    // The click counts as received only once the box is gone; the band dialog behind it must still
    // be open then.
    QTRY_VERIFY(guard.isNull());
    QVERIFY(dialog.isVisible());
}

// At a controller that stopped answering the save returns at once, the dialog stays with its
// button busy, a second press sends nothing, and the failure keeps the dialog open with its warning.
void TestFrequencyBandDialog::saveAtAStall()
{
    auto bench = saveBench<FeedClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    FrequencyBandDialog dialog(*bench->data, newBand());
    dialog.show();
    typeBand(dialog);
    QSignalSpy finished(&dialog, &QDialog::finished);
    auto* button = dialog.findChild<QPushButton*>(QStringLiteral("actionButton"));
    // The helper gets the button as well as a direct call of onSave, so a repeated save can be
    // tried even while the button is disabled. It returns a description of what went wrong, empty
    // if nothing did.
    const QString fault = Testing::pressAtAStall(
        *bench, button, [&dialog] { dialog.onSave(); }, FeedService + "AddFrequencyBand", 0);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.isVisible());
    // Looked up by object name below the dialog, so only a warning that belongs to this dialog is
    // found.
    auto* warning = dialog.findChild<QMessageBox*>(QStringLiteral("frequencyBandWarning"));
    QVERIFY(warning);
    QCOMPARE(warning->text(), FrequencyBandDialog::failureText());
}

// The last row is the counterpart to the second: the same change of user, but without a gate the
// button comes back enabled.
void TestFrequencyBandDialog::saveGatedAtTheAnswer_data()
{
    QTest::addColumn<bool>("gated");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("enabledAfter");

    QTest::newRow("gated, admin again") << true << "admin" << true;
    QTest::newRow("gated, viewer now") << true << "viewer" << false;
    QTest::newRow("no gate, viewer now") << false << "viewer" << true;
}

// A refused save keeps the dialog; its button comes back as the opener's gate says for the user
// logged in when the answer lands.
void TestFrequencyBandDialog::saveGatedAtTheAnswer()
{
    QFETCH(bool, gated);
    QFETCH(QString, meanwhile);
    QFETCH(bool, enabledAfter);

    auto bench = std::make_unique<ModelBench>();
    // The accounts have to be served before the login below; both are needed, because the user may
    // change while the save is out.
    bench->serveAccounts({{"admin", "secret", 3}, {"viewer", "secret", 1}});
    QVERIFY(bench->addService<FeedClientService>());
    QVERIFY(bench->startServing());
    QVERIFY(bench->connectAndLogin(QStringLiteral("admin")));
    FrequencyBandDialog dialog(*bench->data, newBand());
    // Without this call the dialog has no gate, and its button depends on the save alone.
    if (gated)
        dialog.gateBy(roleGate(*bench->data, Role::Admin));
    dialog.show();
    typeBand(dialog);
    CallScript overlap;
    // A refusal keeps the dialog open, so there is still a button to look at after the answer.
    overlap.statusCode = 6;
    // Presses as admin, logs in as the row's other user while the save is out, then lets the
    // refusal land. The login is handed over as an action, so that the helper can run it between
    // the press and the answer.
    const PressGateSeen seen =
        pressWhileTheGateChanges(*bench, dialog.findChild<QPushButton*>(QStringLiteral("actionButton")),
                                 FeedService + "AddFrequencyBand", loginAs(*bench, meanwhile), overlap);
    QVERIFY2(seen.problem.isEmpty(), qPrintable(seen.problem));
    // With the gate and a viewer logged in the button stays disabled, although it was an admin who
    // pressed it.
    QCOMPARE(seen.enabledAfter, enabledAfter);
    QVERIFY(dialog.isVisible());
    // The change of user does not swallow the answer: the overlap warning appears in all three
    // rows.
    QCOMPARE(warnings().size(), 1);
    QCOMPARE(warnings().front()->text(), FrequencyBandDialog::overlapText());
}

NORVEX_ISOLATED_TEST_MAIN(TestFrequencyBandDialog)
#include "tst_frequencybanddialog.moc"
