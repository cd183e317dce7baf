/*
 * Checks DesignateDialog from both sides: what its widgets show for a given Designate, and what
 * request reaches the controller after Save. Each test builds its own bench with saveBench();
 * those that save clear the recorded calls first, click, and then compare the request with an
 * expected message in text form. A dialog opened without a Designate must save through Create, one
 * opened with a Designate through Update. A failed save has to leave the dialog open with its
 * input and show one error, which an ErrorWatch picks up. Filling in the current position needs a
 * second bench that serves the status stream.
 */
#include "ui/dialogs/DesignateDialog.h"

#include "services/DesignateClientService.h"
#include "services/StatusClientService.h"

#include "ClientServiceFixture.h"
#include "ErrorWatch.h"
#include "SaveOutcomes.h"
#include "TestMain.h"
#include "status.pb.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Designate::Designate;

namespace {

// The method name is appended directly, as in DesignateService + "Create", so the trailing slash
// has to stay.
const std::string DesignateService = "/Zelvorin.Norvex.Designate.GrpcService/";
const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// The tags must reach the request and remain in the line edit as plain characters.
const QString TypedDesignateName = QStringLiteral("Mast <b>2</b>");

// Besides the name and the two angles this sets guid, desc, look and a range. A save that rebuilt
// the message from the typed fields alone would therefore show up as lost data.
Designate storedDesignate()
{
    Designate designate;
    designate.set_guid("d-1");
    designate.set_name("Mast");
    designate.set_desc("north mast");
    designate.mutable_look()->set_az(10);
    designate.mutable_look()->set_el(5);
    designate.mutable_hcs()->set_az(12.5);
    designate.mutable_hcs()->set_el(3.25);
    designate.mutable_hcs()->set_range(1234.5);
    return designate;
}

// The names are the object names of the dialog's boxes. Renaming one there means changing it here
// too, in shownRows() and in the name lists of the tests.
QDoubleSpinBox* designateBox(QDialog& dialog, const char* name)
{
    return dialog.findChild<QDoubleSpinBox*>(QString::fromLatin1(name));
}

QComboBox* typeBox(QDialog& dialog)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("type"));
}

QPushButton* designateButton(QDialog& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The rows the operator sees, by field name.
QStringList shownRows(QDialog& dialog)
{
    QStringList shown;
    for (const char* name : {"azimuth", "elevation", "latitude", "longitude", "altitude", "x", "y", "z"}) {
        // isHidden() is true only for a widget that was hidden itself, so rows can be read from a
        // dialog that was never shown. isVisible() would be false for all of them there.
        const bool field = !designateBox(dialog, name)->isHidden();
        const bool label = !dialog.findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("Label"))->isHidden();
        // The single entry returned here equals none of the expected lists, so the caller's
        // comparison fails and prints the name of the row at fault.
        if (field != label)
            return {QStringLiteral("label and field differ at ") + QString::fromLatin1(name)};
        if (field)
            shown << QString::fromLatin1(name);
    }
    // The button comes last, so expected lists must have it after the field names.
    if (!designateButton(dialog, "useCurrentPosition")->isHidden())
        shown << QStringLiteral("useCurrentPosition");
    return shown;
}

} // namespace

class TestDesignateDialog : public QObject
{
    Q_OBJECT

public:
    explicit TestDesignateDialog(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void init();
    void form();
    void kindsShowTheirRows();
    void save_data();
    void save();
    void kinds();
    void useCurrentPosition();
    void retryAfterRefusalIsAgainACreate();

private:
    QString isolationError;
};

void TestDesignateDialog::init()
{
    // Raised before each test function and data row, so none of them starts a bench without
    // isolation.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestDesignateDialog::form()
{
    // Nothing is saved in this test, so the outcome has no effect; the bench only supplies the
    // data the dialogs are built on.
    auto bench = saveBench<DesignateClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    DesignateDialog adding(*bench->data);
    QCOMPARE(adding.windowTitle(), QStringLiteral("Add Designate"));
    QVERIFY(!adding.isEditing());
    DesignateDialog editing(*bench->data, storedDesignate());
    QCOMPARE(editing.windowTitle(), QStringLiteral("Edit Designate"));
    QCOMPARE(editing.findChild<QLineEdit*>(QStringLiteral("name"))->text(), QStringLiteral("Mast"));
    // The stored name is selected on opening, so that typing replaces it.
    QCOMPARE(editing.findChild<QLineEdit*>(QStringLiteral("name"))->selectedText(), QStringLiteral("Mast"));
    QCOMPARE(designateBox(editing, "azimuth")->value(), 12.5);
    QCOMPARE(designateBox(editing, "elevation")->value(), 3.25);

    QComboBox* type = typeBox(adding);
    QCOMPARE(type->count(), 3);
    const QStringList texts{"Azimuth & Elevation", "GPS", "ECEF (XYZ)"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(type->itemText(i), texts[i]);
        // The item data is the field number in the coords oneof, not the index: 5 for azimuth and
        // elevation, 6 for GPS, 7 for ECEF. kinds() compares the same data with coords_case().
        QCOMPARE(type->itemData(i).toInt(), 5 + i);
    }
    QCOMPARE(type->currentIndex(), 0);
    for (const char* name : {"azimuth", "elevation", "latitude", "longitude", "altitude", "x", "y", "z"})
        QCOMPARE(designateBox(adding, name)->value(), 0.0);
    // Opposite limits are met in useCurrentPosition(), where an azimuth of 725 is cut to 720 and
    // an elevation of -95 to -90.
    QCOMPARE(designateBox(adding, "azimuth")->minimum(), -720.0);
    QCOMPARE(designateBox(adding, "elevation")->maximum(), 270.0);
    QCOMPARE(designateBox(adding, "latitude")->decimals(), 6);
    QCOMPARE(designateBox(adding, "altitude")->suffix(), QStringLiteral(" m"));
    QCOMPARE(designateBox(adding, "azimuth")->suffix(), QStringLiteral(" \u00b0"));
    QCOMPARE(designateButton(adding, "saveButton")->text(), QStringLiteral("Save"));
    QVERIFY(designateButton(adding, "saveButton")->isDefault());
    QCOMPARE(designateButton(adding, "useCurrentPosition")->text(), QStringLiteral("Use Current Position"));
}

void TestDesignateDialog::kindsShowTheirRows()
{
    auto bench = saveBench<DesignateClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    struct Row
    {
        int index;
        QStringList shown;
    };
    // Index 0 comes last although a new dialog starts with it: selecting the index that is already
    // current emits no signal, so the loop has to leave it before it can test the switch to it.
    const Row rows[] = {
        {1, {"latitude", "longitude", "altitude"}},
        {2, {"x", "y", "z"}},
        {0, {"azimuth", "elevation", "useCurrentPosition"}},
    };
    DesignateDialog dialog(*bench->data);
    // rows[2] is the row for index 0, so this covers the state before any choice is made.
    QCOMPARE(shownRows(dialog), rows[2].shown);
    for (const Row& row : rows) {
        typeBox(dialog)->setCurrentIndex(row.index);
        QCOMPARE(shownRows(dialog), row.shown);
    }
}

void TestDesignateDialog::save_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("outcome");
    // Two modes times six outcomes give 12 rows, named like "add, ..." and "edit, ...".
    for (bool edit : {false, true}) {
        for (SaveOutcome outcome : {SaveOutcome::Success, SaveOutcome::Described, SaveOutcome::BareCode,
                                    SaveOutcome::Denied, SaveOutcome::Unavailable, SaveOutcome::NoService})
            QTest::addRow("%s, %s", edit ? "edit" : "add", saveOutcomeName(outcome)) << edit << int(outcome);
    }
}

// Each row types a name and two angles, clicks Save once, and looks first at the request and then
// at the dialog's reaction. The request must be the same whether the controller accepts or refuses
// it; only NoService must send nothing.
void TestDesignateDialog::save()
{
    QFETCH(bool, edit);
    QFETCH(int, outcome);
    const auto how = SaveOutcome(outcome);
    auto bench = saveBench<DesignateClientService>(how);
    QVERIFY(bench);
    const std::string method = edit ? "Update" : "Create";
    const QString description = QStringLiteral("name <i>taken</i>");
    // The same 11 and description go to escapedLine() below, so the expected error is built from
    // what the controller is told to answer.
    scriptSave(*bench->controller, DesignateService + method, how, 11, description);
    // Calls made while the bench was set up have to go, because the NoService case counts the
    // calls of all methods and expects 0.
    bench->controller->clearCalls();

    auto dialog = edit ? std::make_unique<DesignateDialog>(*bench->data, storedDesignate())
                       : std::make_unique<DesignateDialog>(*bench->data);
    dialog->show();
    dialog->findChild<QLineEdit*>(QStringLiteral("name"))->setText(TypedDesignateName);
    // 45.125 and 30.5 have exact binary values, so they can be compared without a tolerance.
    designateBox(*dialog, "azimuth")->setValue(45.125);
    designateBox(*dialog, "elevation")->setValue(30.5);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // In place before the click, so that an error shown during the click is counted too.
    ErrorWatch watch;
    designateButton(*dialog, "saveButton")->click();
    QVERIFY(bench->settle());

    const auto calls = bench->controller->calls(DesignateService + method);
    if (how == SaveOutcome::NoService) {
        QCOMPARE(int(bench->controller->calls().size()), 0);
    } else {
        const auto* sent = onlyRequest<Designate>(calls);
        QVERIFY(sent);
        // Starts from what the dialog was opened with and takes only the typed values. When
        // adding, that is an empty message, which also proves that guid, desc, look and the range
        // stay unset.
        Designate expected = edit ? storedDesignate() : Designate();
        expected.set_name(TypedDesignateName.toStdString());
        expected.mutable_hcs()->set_az(45.125);
        expected.mutable_hcs()->set_el(30.5);
        // guid, desc, look and the range go back as they were.
        QCOMPARE(text(*sent), text(expected));
    }

    if (how == SaveOutcome::Success) {
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(watch.seen.shown, 0);
        return;
    }
    // The error may appear only after settle() has returned, hence the wait. The dialog is checked
    // afterwards, when a wrong close would have shown.
    QTRY_COMPARE(watch.seen.shown, 1);
    QCOMPARE(finished.size(), 0);
    QVERIFY(dialog->isVisible());
    QCOMPARE(watch.seen.title, QStringLiteral("Error Occurred"));
    const QString label = edit ? QStringLiteral("Edit Designate -") : QStringLiteral("Add Designate -");
    // Without a service no answer comes from the controller, so that line is a fixed text with
    // neither code nor description.
    const QString line =
        how == SaveOutcome::NoService
            ? QStringLiteral("%1 Not connected to the controller's service.").arg(label).toHtmlEscaped()
            : escapedLine(how, label, 11, description);
    QCOMPARE(watch.seen.errors, line);
    // The input waits for another try.
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("name"))->text(), TypedDesignateName);
    QCOMPARE(designateBox(*dialog, "azimuth")->value(), 45.125);
}

// Each row opens a dialog on a stored designate, checks the type and all eight boxes, makes its
// picks and saves without typing. What goes out is thus the result of opening and switching alone.
void TestDesignateDialog::kinds()
{
    struct Row
    {
        const char* what;
        Designate designate;
        QList<int> picks; // type indexes chosen one after another before Save
        QString shownName;
        QList<double> shown; // az, el, lat, lon, alt, x, y, z on opening
        Designate sent;
    };
    Designate gps;
    gps.set_guid("g-1");
    gps.mutable_gps()->set_lat(12.3456789);
    gps.mutable_gps()->set_lon(-45.0000004);
    gps.mutable_gps()->set_alt(100.12345);
    // The boxes round what they are given, latitude and longitude to 6 decimals and altitude to 3.
    // So 12.3456789 goes out as 12.345679, -45.0000004 as -45.0 and 100.12345 as 100.123, although
    // nobody typed anything.
    Designate gpsSent = gps;
    gpsSent.mutable_gps()->set_lat(12.345679);
    gpsSent.mutable_gps()->set_lon(-45.0);
    gpsSent.mutable_gps()->set_alt(100.123);

    Designate ecef;
    ecef.set_guid("e-1");
    ecef.mutable_ecef()->set_x(1.5);
    ecef.mutable_ecef()->set_y(-2.5);
    ecef.mutable_ecef()->set_z(3.5);

    Designate bare;
    bare.set_guid("b-1");
    bare.set_name("bare");
    Designate bareSent = bare;
    // Calling mutable_hcs() is enough to select hcs in the oneof, with its values left at 0.
    bareSent.mutable_hcs();

    // Members of a oneof replace each other, so selecting gps clears hcs with its angles and
    // range, while guid, name, desc and look remain.
    Designate hcsToGps = storedDesignate();
    hcsToGps.mutable_gps();
    Designate ecefToHcs = ecef;
    ecefToHcs.mutable_hcs();

    // clang-format off
    const Row rows[] = {
        {"azimuth and elevation there and back keeps the range", storedDesignate(), {1, 0}, "Mast",
         {12.5, 3.25, 0, 0, 0, 0, 0, 0}, storedDesignate()},
        {"gps at the boxes' precision", gps, {}, "", {0, 0, 12.345679, -45.0, 100.123, 0, 0, 0}, gpsSent},
        {"ecef", ecef, {}, "", {0, 0, 0, 0, 0, 1.5, -2.5, 3.5}, ecef},
        {"no coordinates go out as azimuth and elevation", bare, {}, "bare", {0, 0, 0, 0, 0, 0, 0, 0}, bareSent},
        {"switching drops the old kind", storedDesignate(), {1}, "Mast", {12.5, 3.25, 0, 0, 0, 0, 0, 0}, hcsToGps},
        {"a new kind starts without a range", ecef, {0}, "", {0, 0, 0, 0, 0, 1.5, -2.5, 3.5}, ecefToHcs},
    };
    // clang-format on
    auto bench = saveBench<DesignateClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    for (const Row& row : rows) {
        bench->controller->clearCalls();
        DesignateDialog dialog(*bench->data, row.designate);
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("name"))->text(), row.shownName);
        // COORDS_NOT_SET is 0, which no entry of the type box carries; such a designate must open
        // as 5, azimuth and elevation.
        const int opened = row.designate.coords_case() == Designate::COORDS_NOT_SET ? 5 : row.designate.coords_case();
        QVERIFY2(typeBox(dialog)->currentData().toInt() == opened, row.what);
        int i = 0;
        // qFuzzyCompare() uses a relative tolerance, which is of no use against 0, so both sides
        // are shifted by 1. The names must keep the order of row.shown, since i steps through it
        // alongside them.
        for (const char* name : {"azimuth", "elevation", "latitude", "longitude", "altitude", "x", "y", "z"})
            QVERIFY2(qFuzzyCompare(1 + designateBox(dialog, name)->value(), 1 + row.shown[i++]), row.what);
        // Picks {1, 0} go to GPS and back, and the range of 1234.5 must still be sent. Pick {1}
        // alone must send an empty gps instead.
        for (int pick : row.picks)
            typeBox(dialog)->setCurrentIndex(pick);
        designateButton(dialog, "saveButton")->click();
        QVERIFY(bench->settle());
        const auto calls = bench->controller->calls(DesignateService + "Update");
        const auto* sent = onlyRequest<Designate>(calls);
        QVERIFY2(sent, row.what);
        QVERIFY2(text(*sent) == text(row.sent), qPrintable(text(*sent)));
    }
}

void TestDesignateDialog::useCurrentPosition()
{
    struct Row
    {
        const char* what;
        QList<double> actual; // one entry per axis
        double az;
        double el;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only a status with exactly two axes is used, and each value is judged by itself: {nan, 60}
    // leaves azimuth at the typed 11 but sets elevation to 60. With one, three or no axes both
    // boxes keep 11 and 22.
    const Row rows[] = {
        {"two axes", {123.456, 45.5}, 123.456, 45.5},
        {"clamped to the boxes", {725, -95}, 720, -90},
        {"one axis", {200}, 11, 22},
        {"three axes", {200, 30, 5}, 11, 22},
        {"no axis", {}, 11, 22},
        {"a value that is not a number", {nan, 60}, 11, 60},
    };
    auto bench = saveBench<DesignateClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    {
        // Before any status has arrived the button changes nothing.
        DesignateDialog dialog(*bench->data);
        designateBox(dialog, "azimuth")->setValue(11);
        designateButton(dialog, "useCurrentPosition")->click();
        QCOMPARE(designateBox(dialog, "azimuth")->value(), 11.0);
        QCOMPARE(designateBox(dialog, "elevation")->value(), 0.0);
    }
    // The status comes from a bench of its own, with the status service.
    auto statusBench = std::make_unique<ModelBench>();
    QVERIFY(statusBench->addService<StatusClientService>());
    QVERIFY(statusBench->startServing());
    QVERIFY(statusBench->connectAndLogin());
    // The stream has to be open before the first push, which expects to reach exactly one.
    QVERIFY(statusBench->startStreams(StatusStream));
    QSignalSpy received(&statusBench->data->statusModel, &StatusModel::statusReceived);
    for (const Row& row : rows) {
        Norvex::Status::Status status;
        for (double actual : row.actual)
            status.add_axis()->set_positionactual(actual);
        // The spy counts across all rows, so each row waits for one more than it had before its
        // push. Otherwise the dialog could still read the status of the row before.
        const int before = received.size();
        QCOMPARE(statusBench->controller->push(StatusStream, status), 1);
        QTRY_VERIFY2(received.size() > before, row.what);
        QCOMPARE(statusBench->data->statusModel.status().axis_size(), int(row.actual.size()));
        DesignateDialog dialog(*statusBench->data);
        // 11 and 22 occur in none of the pushed statuses, so a box that kept its value can be told
        // from one that was filled.
        designateBox(dialog, "azimuth")->setValue(11);
        designateBox(dialog, "elevation")->setValue(22);
        designateButton(dialog, "useCurrentPosition")->click();
        QVERIFY2(designateBox(dialog, "azimuth")->value() == row.az, row.what);
        QVERIFY2(designateBox(dialog, "elevation")->value() == row.el, row.what);
    }
}

// A refused Create must leave the dialog adding: the second click has to send another Create, not
// an Update of something the controller never stored.
void TestDesignateDialog::retryAfterRefusalIsAgainACreate()
{
    auto bench = saveBench<DesignateClientService>(SaveOutcome::Success);
    QVERIFY(bench);
    // The refusal applies to the first call only; the second gets the success the bench was built
    // with.
    scriptSave(*bench->controller, DesignateService + "Create", SaveOutcome::Described, 6, QStringLiteral("exists"));
    bench->controller->clearCalls();
    DesignateDialog dialog(*bench->data);
    dialog.show();
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    {
        // The scope ends the watch before the second click, so it covers the refusal alone.
        // Waiting for the error also makes sure that the first save is over before the next
        // begins.
        ErrorWatch watch;
        designateButton(dialog, "saveButton")->click();
        QTRY_COMPARE(watch.seen.shown, 1);
    }
    QCOMPARE(accepted.size(), 0);
    designateButton(dialog, "saveButton")->click();
    QVERIFY(bench->settle());
    QCOMPARE(accepted.size(), 1);
    const auto calls = bench->controller->calls(DesignateService + "Create");
    QCOMPARE(int(calls.size()), 2);
    QCOMPARE(int(bench->controller->calls(DesignateService + "Update").size()), 0);
    // Both requests are checked, since a guid kept from the first try would appear only in the
    // second.
    for (const auto& call : calls)
        QVERIFY(dynamic_cast<const Designate&>(*call.requests.front()).guid().empty());
}

NORVEX_ISOLATED_TEST_MAIN(TestDesignateDialog)
#include "tst_designatedialog.moc"
