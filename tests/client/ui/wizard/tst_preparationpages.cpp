/*
 * Checks the texts of the wizard's settings and finish pages and the condition under which the
 * manual page is complete, with each page built alone on the bench's models. Values reach a page
 * in three ways: through its own slots, through data put into the shared models, and through
 * replies scripted at the controller, which are read when the page is shown or entered. The
 * settings page's buttons are also followed into the settings dialog they open. init() serves and
 * logs in for each test, so a page has a connection to read from.
 */
#include "ui/wizard/PreparationPages.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SettingsView.h"
#include "ui/wizard/WizardPages.h"

#include "LoadChecks.h"
#include "TestMain.h"
#include "WizardBench.h"

#include <QApplication>
#include <QLabel>

#include <limits>
#include <time.h>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The page opens the dialog itself, so the test looks for it among the application's top-level
// widgets. The result is null when none is visible; a dialog that is closed but still alive does
// not count.
SettingsDialog* openSettingsDialog()
{
    SettingsDialog* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<SettingsDialog*>(widget); dialog && dialog->isVisible())
            found = dialog;
    return found;
}

CallScript preparationLost()
{
    CallScript script;
    script.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "gone");
    return script;
}

} // namespace

class TestPreparationPages : public QObject
{
    Q_OBJECT

public:
    explicit TestPreparationPages(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void settingsTexts();
    void settingsRefreshOnShow();
    void settingsDialogPages();
    void manualModes();
    void finishTexts();

private:
    QString isolationError;
    std::unique_ptr<WizardBench> bench;
};

void TestPreparationPages::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    // A zone of our own, three hours east of UTC, so the epoch reads the same everywhere.
    qputenv("TZ", "XYZ-3");
    // tzset() makes the C library take up the variable set above, so it must follow it and come
    // before the first date is formatted. POSIX counts zone offsets westward, which is why -3 lies
    // east.
    tzset();
}

void TestPreparationPages::init()
{
    bench = std::make_unique<WizardBench>();
    // A QVERIFY that fails in init() keeps the test function from running, so the tests can rely
    // on the login.
    QVERIFY(bench->bench->startServing());
    QVERIFY(bench->bench->connectAndLogin());
}

void TestPreparationPages::cleanup()
{
    bench.reset();
}

void TestPreparationPages::settingsTexts()
{
    SettingsPage page(bench->data());
    Norvex::Location::Location location;
    // Seven decimals for latitude and longitude, two for altitude: -0.5 is padded to -0.5000000.
    location.mutable_pos()->set_lat(12.3456789);
    location.mutable_pos()->set_lon(-0.5);
    location.mutable_pos()->set_alt(100);
    bench->data().locationModel.onLocation(location);
    QCOMPARE(child<QLabel>(&page, "latitude")->text(), QStringLiteral("12.3456789 \u00B0"));
    QCOMPARE(child<QLabel>(&page, "longitude")->text(), QStringLiteral("-0.5000000 \u00B0"));
    QCOMPARE(child<QLabel>(&page, "altitude")->text(), QStringLiteral("100.00 m"));

    page.onDateTimeChanged(0);
    QCOMPARE(child<QLabel>(&page, "date")->text(), QStringLiteral("Thu Jan 1 1970"));
    QCOMPARE(child<QLabel>(&page, "time")->text(), QStringLiteral("3:00:00 AM [XYZ]"));
    // The slot takes milliseconds since the epoch: 13 hours and 5 seconds is 13:00:05 UTC, and
    // three hours on in the test's zone it is 4:00:05 PM.
    page.onDateTimeChanged(qint64(13) * 3600 * 1000 + 5000);
    QCOMPARE(child<QLabel>(&page, "time")->text(), QStringLiteral("4:00:05 PM [XYZ]"));

    // The status time drives it too.
    Norvex::Status::Status status;
    // 365 days in milliseconds. 1970 had no leap day, so this is the first day of 1971.
    status.set_time(qint64(86400) * 1000 * 365);
    bench->data().statusModel.onStatus(status);
    QCOMPARE(child<QLabel>(&page, "date")->text(), QStringLiteral("Fri Jan 1 1971"));

    page.onSunChanged(123.4567, -0.5);
    QCOMPARE(child<QLabel>(&page, "sunAz")->text(), QStringLiteral("123.457 \u00B0"));
    QCOMPARE(child<QLabel>(&page, "sunEl")->text(), QStringLiteral("-0.500 \u00B0"));
}

// Showing the page reads the controller's clock and sun; a failed read leaves what was shown.
void TestPreparationPages::settingsRefreshOnShow()
{
    struct ShowCase
    {
        const char* tag;
        bool lost;
        QString date;
        QString sunAz;
    };
    const std::vector<ShowCase> cases = {
        {"read", false, "Fri Jan 1 1971", "200.000 \u00B0"},
        {"lost", true, "", ""},
    };
    for (const ShowCase& show : cases) {
        bench->controller().clearScripts();
        if (show.lost) {
            bench->controller().script("/Zelvorin.Norvex.Time.GrpcService/GetDateAndTime", preparationLost());
            bench->controller().script(DesignateService + "GetSunPosition", preparationLost());
        } else {
            bench->setSun(200.0, 30.0);
            auto reply = std::make_shared<Norvex::Time::GetDateAndTimeReply>();
            // This reply counts in seconds, unlike the status time in milliseconds, so the same
            // day needs no factor of 1000.
            reply->set_timestamp(86400 * 365);
            CallScript script;
            script.reply = reply;
            bench->controller().script("/Zelvorin.Norvex.Time.GrpcService/GetDateAndTime", script);
        }
        // A new page in each row starts with empty labels, so the empty texts of the "lost" row
        // show that the failed reads wrote nothing.
        SettingsPage page(bench->data());
        page.show();
        QVERIFY2(loadsSettle(page), show.tag);
        QVERIFY2(child<QLabel>(&page, "date")->text() == show.date, show.tag);
        QVERIFY2(child<QLabel>(&page, "sunAz")->text() == show.sunAz, show.tag);
    }
}

// One application-modal settings dialog, turned to the page each button names.
void TestPreparationPages::settingsDialogPages()
{
    // Held by pointer, so that the test can destroy the page early and see the dialog go with it.
    auto page = std::make_unique<SettingsPage>(bench->data());
    QVERIFY(!openSettingsDialog());
    // The button carries the number of the settings panel it opens; the same 13 is looked up in
    // the dialog below.
    QCOMPARE(child<QPushButton>(page.get(), "openDateTime")->property("index").toInt(), 13);
    QVERIFY(press(page.get(), "openDateTime"));
    // QPointer turns null when the dialog is deleted, which lets the last lines tell closed from
    // destroyed.
    QPointer<SettingsDialog> dialog = openSettingsDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(dialog->settingsView()->panel(13));
    QVERIFY(dialog->settingsView()->panel(13)->isVisible());
    QVERIFY(press(page.get(), "openLocation"));
    QCOMPARE(openSettingsDialog(), dialog.data());
    QVERIFY(dialog->settingsView()->panel(7)->isVisible());
    QVERIFY(!dialog->settingsView()->panel(13)->isVisible());
    dialog->close();
    QVERIFY(dialog);
    page.reset();
    QVERIFY(dialog.isNull());
}

// Both flags come from every status; a missing entry is not manual.
void TestPreparationPages::manualModes()
{
    struct ModeCase
    {
        const char* tag;
        // Entries count by their position, azimuth first; the loop below leaves the axis field of
        // each entry unset.
        QList<AxisOpMode> modes;
        bool complete;
    };
    const std::vector<ModeCase> cases = {
        {"both manual", {AOM_Manual, AOM_Manual}, true},
        {"elevation standby", {AOM_Manual, AOM_Standby}, false},
        {"azimuth track", {AOM_Track, AOM_Manual}, false},
        {"azimuth only", {AOM_Manual}, false},
        {"no axes", {}, false},
        {"manual again", {AOM_Manual, AOM_Manual}, true},
    };
    // One page takes all rows, so a stale flag would show: "azimuth track" has elevation in
    // manual, and "azimuth only" would then pass as complete if a missing entry kept the old
    // value.
    ManualPage page(bench->data());
    QVERIFY(!page.isComplete());
    for (const ModeCase& row : cases) {
        Norvex::Status::Status status;
        for (AxisOpMode mode : row.modes)
            status.add_axis()->set_modeactive(mode);
        bench->data().statusModel.onStatus(status);
        QVERIFY2(page.isComplete() == row.complete, row.tag);
    }
}

// The offset read when the page is entered; an unread offset is not shown as a number.
void TestPreparationPages::finishTexts()
{
    struct FinishCase
    {
        const char* tag;
        // In the "lost" row the controller holds 5 but the read fails, so 5 must not appear in the
        // text.
        double offset;
        bool lost;
        QString text;
    };
    const std::vector<FinishCase> cases = {
        {"negative", -2.5, false, "True North Offset is <b>-2.500 \u00B0</b>."},
        {"zero", 0.0, false, "True North Offset is <b>0.000 \u00B0</b>."},
        {"lost", 5.0, true, "True North Offset could not be read."},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, "True North Offset could not be read."},
    };
    FinishPage page(bench->data());
    for (const FinishCase& row : cases) {
        // Removes the failure scripted by the "lost" row; otherwise the last row would pass
        // because of that and not because of its NaN.
        bench->controller().clearScripts();
        bench->setOffset(row.offset);
        if (row.lost)
            bench->controller().script(MotionService + "GetOffset", preparationLost());
        // Called by hand here, as QWizard does when a page is entered. It starts the read, and the
        // label is final only after the load has settled.
        page.initializePage();
        QVERIFY2(loadsSettle(page), row.tag);
        QVERIFY2(child<QLabel>(&page, "offset")->text() == row.text, row.tag);
    }
}

NORVEX_ISOLATED_TEST_MAIN(TestPreparationPages)
#include "tst_preparationpages.moc"
