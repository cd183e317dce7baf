/*
 * Drives the track settings page against a scripted controller, checking what it loads, shows,
 * sends and reports. Each test logs a bench in, preloads known values, shows a page and then
 * compares the recorded requests with the ones expected. Those steps must keep that order: the
 * setters need the login, and showing the page is what makes it read. Edits mark a setting, Apply
 * sends the marked settings, and the tests press Apply a second time to prove the marks are gone.
 */
#include "ui/settings/SettingsForm.h"
#include "ui/settings/TrackPanel.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QDoubleSpinBox>
#include <QPointer>
#include <QSpinBox>

#include <cmath>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The track page is the plainest page of the pattern: one form, one setter per setting but two
// that carry several fields.
struct TrackPage
{
    // The panel gets no parent here, so this struct owns it and its destructor has to delete it.
    explicit TrackPage(AppData& data)
        : panel(new TrackPanel(data))
    {
    }
    // The QPointer reads null once the panel has been destroyed elsewhere, and deleting null does
    // nothing. A test may therefore let the panel go first and still delete its TrackPage.
    ~TrackPage() { delete panel.data(); }

    // Looks a child up by object name and type, so a wrong name or a wrong Widget both give null.
    // With the default QWidget, a child widget of any class matches.
    template <class Widget = QWidget>
    Widget* field(const char* name) const
    {
        return panel->findChild<Widget*>(QString::fromLatin1(name));
    }
    QPushButton* apply() const { return field<QPushButton>("applyButton"); }
    // Lists the eleven input widgets in a fixed order. The gate test counts them, and
    // loadOrderAndLayout compares their values by position, so a new field has to be added here
    // and in both expectations. A name that is not found leaves a null entry in the list.
    QList<QWidget*> fields() const
    {
        QList<QWidget*> result;
        for (const char* name : {"dynamicBwGain", "dynamicBwThreshold", "dynamicBwCurveGain", "dynamicBwCurveExpoMix",
                                 "dynamicBwCurveExpoGain", "dynamicBwMin", "dynamicBwMax", "dynamicEstSmoothing",
                                 "matchedFilterLength", "scmHighPassFilter", "loopUpdateRate"})
            result << field(name);
        return result;
    }

    // Guarded because the panel can be destroyed while this struct still exists, as
    // disconnectWhileErrorShows does.
    QPointer<TrackPanel> panel;
};

} // namespace

class TestSettingsForm : public QObject
{
    Q_OBJECT

public:
    // Only stores the message; a constructor cannot skip tests, so initTestCase acts on it.
    explicit TestSettingsForm(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void loadOrderAndLayout();
    void editAndLeaveReloads();
    void apply_data();
    void apply();
    void refusedSetter();
    void reads_data();
    void reads();
    void disconnectWhileErrorShows();

private:
    // Values the controller holds before the page first shows.
    void preload();

    // Empty when the tests may run; otherwise the reason for skipping them.
    QString isolationError;
    // Holds the client data and the scripted controller of the running test. Pages take a
    // reference to its data, so a page must be gone before cleanup resets this.
    std::unique_ptr<ModelBench> bench;
};

// A skip raised in initTestCase makes Qt Test skip the test functions of the whole class, so none
// of them runs without isolation.
void TestSettingsForm::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Qt Test calls this before each test and each data row, so scripts and recorded calls do not
// carry over. Login is left to the tests because gate needs a different user per row.
void TestSettingsForm::init()
{
    bench = settingsBench();
}

void TestSettingsForm::cleanup()
{
    bench.reset();
}

// Needs a bench that is already connected and logged in, since the values go through the client
// service and each setter has to return 0. The numbers differ from field to field, so a value that
// lands in the wrong field shows up in a comparison.
void TestSettingsForm::preload()
{
    const auto track = service<TrackClientService>(*bench->data);
    QCOMPARE(track->setDynamicBnGain(2.5), 0);
    QCOMPARE(track->setDynamicBnThreshold(0.5), 0);
    // The order is gain, expo mix, expo gain. The curve rows of apply_data count on these numbers
    // for the parts the operator leaves alone.
    QCOMPARE(track->setDynamicCurve(-3, 0.25, 7), 0);
    // Minimum first, then maximum, while the recorded request prints bnMax before bnMin.
    QCOMPARE(track->setDynamicBnRange(5, 20), 0);
    QCOMPARE(track->setDynamicEstimateSmoothing(12), 0);
    QCOMPARE(track->setErrorFilterLength(8), 0);
    QCOMPARE(track->setScmHighPassFilterEnable(true), 0);
    QCOMPARE(track->setLoopUpdateRate(50), 0);
    // Forgets the setters above; otherwise they would turn up in the lists of sent requests that
    // the tests compare.
    bench->controller->clearCalls();
}

// Pairs a user with the summary gateOf should give. Operator and the roles above it open the page,
// while an invalid or unknown role is treated like a viewer.
void TestSettingsForm::gate_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("gate");

    const QString closed = QStringLiteral("notice=shown enabled=0/11 apply=hidden");
    const QString open = QStringLiteral("notice=none enabled=11/11 apply=shown");
    QTest::newRow("invalid") << "invalid" << closed;
    QTest::newRow("view") << "viewer" << closed;
    QTest::newRow("operate") << "operator" << open;
    QTest::newRow("admin") << "admin" << open;
    QTest::newRow("factory") << "factory" << open;
    QTest::newRow("role 7") << "odd" << closed;
}

// Below the page's role the notice takes row 0, fields are disabled and Apply is gone; the
// fields are loaded all the same.
void TestSettingsForm::gate()
{
    QFETCH(QString, user);
    QFETCH(QString, gate);

    QVERIFY(bench->connectAndLogin(user));
    // The setters are expected to succeed for the closed roles too, so the rows below test the
    // locking done by the page itself.
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    QCOMPARE(gateOf(page.panel, page.fields(), page.apply()), gate);
    QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), 2.5);
    // The open rows have no notice and skip this block; the gate string has already checked
    // whether one is present.
    if (auto* notice = page.panel->findChild<QLabel*>(QStringLiteral("notice"))) {
        QCOMPARE(notice->text(), QStringLiteral("<b><font color='#FF0000'>You do not have permission to edit or "
                                                "change track settings.</font></b>"));
        auto* grid = qobject_cast<QGridLayout*>(page.panel->layout());
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(grid->indexOf(notice), &row, &column, &rowSpan, &columnSpan);
        // Row 0, column 0, two columns wide.
        QCOMPARE(QList<int>({row, column, columnSpan}), QList<int>({0, 0, 2}));
    }
}

// One getter each in the page's order, and every field in a row of the grid.
void TestSettingsForm::loadOrderAndLayout()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    // Eight getters fill eleven fields: the curve reply serves three, the range reply two and the
    // other six one each.
    QCOMPARE(requests(*bench, "Track", "Get"),
             QStringList({"GetDynamicBwGain", "GetDynamicBwThreshold", "GetDynamicBwCurve", "GetDynamicBwRange",
                          "GetDynamicBwSmoothing", "GetErrorFilterLength", "GetScmHighPassFilterEnable",
                          "GetLoopUpdateRate"}));
    QStringList shown;
    for (QWidget* field : page.fields())
        shown << fieldValue(field).toString();
    // Same order as fields(), so 5 and 20 are the range and -3, 0.25 and 7 the curve.
    QCOMPARE(shown, QStringList({"2.5", "0.5", "-3", "0.25", "7", "5", "20", "12", "8", "true", "50"}));
    for (QWidget* field : page.fields())
        QCOMPARE(field->property("valid").toString(), QStringLiteral("true"));

    auto* grid = qobject_cast<QGridLayout*>(page.panel->layout());
    QCOMPARE(grid->verticalSpacing(), 6);
    QCOMPARE(grid->horizontalSpacing(), 0);
    // Only the row matters below, so one variable takes both spans.
    int row = -1, column = -1, span = 0;
    grid->getItemPosition(grid->indexOf(page.field("dynamicBwGain")), &row, &column, &span, &span);
    // Row 0 stays reserved for the notice even when it is absent, which puts the eleven fields in
    // rows 1 to 11.
    QCOMPARE(row, 1);
    grid->getItemPosition(grid->indexOf(page.field("loopUpdateRate")), &row, &column, &span, &span);
    QCOMPARE(row, 11);
    QVERIFY(page.apply()->isDefault());
    QCOMPARE(page.apply()->property("style").toString(), QStringLiteral("primary"));
}

// An edit the operator left is dropped: the page shows the controller's value again, unmarked.
void TestSettingsForm::editAndLeaveReloads()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    edit(page.field("dynamicBwGain"), 7.0);
    page.panel->hide();
    // Cleared after hiding, so that the getters of the first show are not counted with those of
    // the second.
    bench->controller->clearCalls();
    page.panel->show();
    QCOMPARE(requests(*bench, "Track", "Get").size(), 8);
    QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), 2.5);
    // Seeing 2.5 again does not prove that the mark went with the edit. An Apply that sends
    // nothing does.
    const ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// The touched and values lists run in parallel. An invalid QVariant means the field only gains and
// loses focus, which still marks it, so the unchanged 2.5 is sent.
void TestSettingsForm::apply_data()
{
    QTest::addColumn<QStringList>("touched");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("sent");

    // clang-format off
    QTest::newRow("nothing") << QStringList() << QVariantList() << QStringList();
    QTest::newRow("focus left the gain unchanged") << QStringList{"dynamicBwGain"} << QVariantList{QVariant()}
                                                   << QStringList{"SetDynamicBwGain {gain: 2.5}"};
    QTest::newRow("max alone goes with the old min")
        << QStringList{"dynamicBwMax"} << QVariantList{30.0} << QStringList{"SetDynamicBwRange {bnMax: 30 bnMin: 5}"};
    QTest::newRow("expo mix alone goes with the whole curve")
        << QStringList{"dynamicBwCurveExpoMix"} << QVariantList{0.75}
        << QStringList{"SetDynamicBwCurve {gain: -3 expoMix: 0.75 expoGain: 7}"};
    // The fields are touched in a scrambled order to show that the order sent is the page's own.
    // That order differs from the loading order: range and smoothing go before the curve here.
    // Nine touched fields give eight requests because minimum and maximum share one, and the curve
    // takes 0.25 and 7 from the preload. The filter set to false prints no field.
    QTest::newRow("every setter once, in order")
        << QStringList{"loopUpdateRate", "scmHighPassFilter", "matchedFilterLength", "dynamicBwCurveGain",
                       "dynamicEstSmoothing", "dynamicBwMin", "dynamicBwMax", "dynamicBwThreshold", "dynamicBwGain"}
        << QVariantList{60, false, 9, 4.0, 13, 6.0, 21.0, 0.6, 3.5}
        << QStringList{"SetDynamicBwGain {gain: 3.5}",
                       "SetDynamicBwThreshold {threshold: 0.6}",
                       "SetDynamicBwRange {bnMax: 21 bnMin: 6}",
                       "SetDynamicBwSmoothing {smoothingFactor: 13}",
                       "SetDynamicBwCurve {gain: 4 expoMix: 0.25 expoGain: 7}",
                       "SetErrorFilterLength {length: 9}",
                       "SetScmHighPassFilterEnable",
                       "SetLoopUpdateRate {rate: 60}"};
    // clang-format on
}

// Apply sends one setter per marked setting, in the page's order, and clears the marks.
void TestSettingsForm::apply()
{
    QFETCH(QStringList, touched);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, sent);

    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    for (int i = 0; i < touched.size(); ++i) {
        QWidget* field = page.field(touched[i].toLatin1().constData());
        // Catches a misspelt name in the data table before the null pointer is used.
        QVERIFY2(field, qPrintable(touched[i]));
        if (values[i].isValid())
            edit(field, values[i]);
        else
            touch(field);
    }
    ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), sent);

    // The second Apply must find no marks left, whatever the row touched.
    bench->controller->clearCalls();
    seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// One refused setter of two: one window-modal line, the other still sent; a second Apply sends
// nothing and shows nothing.
void TestSettingsForm::refusedSetter()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    TrackPage page(*bench->data);
    page.panel->show();
    CallScript refuse;
    refuse.statusCode = 10;
    refuse.description = "<b>out of range</b>";
    // The script names a single method, so the gain setter is still accepted.
    bench->controller->script("/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate", refuse);
    // Edited before the gain, yet expected after it in the requests, because Apply follows the
    // page's order.
    edit(page.field("loopUpdateRate"), 99);
    edit(page.field("dynamicBwGain"), 1.5);

    ErrorSeen seen = applyAndRead(page.apply());
    QVERIFY(seen.shown);
    QVERIFY(seen.windowModal);
    QCOMPARE(seen.message, QStringLiteral("Failed to set track settings. The following errors occurred: <br>"));
    // Exactly one line for the refused setter, so it is neither lost nor reported twice.
    QCOMPARE(seen.errors.count(QStringLiteral("Loop Update Rate -")), 1);
    QVERIFY(!seen.errors.contains(QStringLiteral("Dynamic Bw Gain")));
    // Controller text is escaped, never markup.
    QVERIFY(seen.errors.contains(QStringLiteral("&lt;b&gt;out of range")));
    QCOMPARE(requests(*bench, "Track", "Set"),
             QStringList({"SetDynamicBwGain {gain: 1.5}", "SetLoopUpdateRate {rate: 99}"}));
    // The refused value stays in its field.
    QCOMPARE(page.field<QSpinBox>("loopUpdateRate")->value(), 99);

    bench->controller->clearCalls();
    // A refusal clears the mark as well: 99 is still in the field but is not sent again until the
    // operator touches it.
    seen = applyAndRead(page.apply());
    QVERIFY(!seen.shown);
    QCOMPARE(requests(*bench, "Track", "Set"), QStringList());
}

// Each row scripts one getter's answer, then names the field to touch, the edit if there is one,
// the value shown after loading, the requests expected and the error line expected. An empty line
// means no error dialog.
void TestSettingsForm::reads_data()
{
    QTest::addColumn<QString>("getter");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("error");
    QTest::addColumn<double>("replied");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("edited");
    QTest::addColumn<double>("shown");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("line");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QString gainLine = QStringLiteral("Dynamic Bw Gain not sent: the value could not be read.");
    struct Outcome
    {
        const char* name;
        int code;
        grpc::StatusCode error;
        double replied;
        double shown;
    };
    // The shown column is what the gain field holds after such a read. A reply of 12 appears as 10
    // and 2.345 as 2.35, so sending the field back on a mere focus change would overwrite the
    // controller's value with a different one.
    const Outcome outcomes[] = {
        {"code 10", 10, grpc::StatusCode::OK, 2.5, 2.5},
        {"unavailable", 0, grpc::StatusCode::UNAVAILABLE, 2.5, 0},
        {"permission denied", 0, grpc::StatusCode::PERMISSION_DENIED, 2.5, 0},
        {"NaN", 0, grpc::StatusCode::OK, nan, 10},
        {"out of range", 0, grpc::StatusCode::OK, 12, 10},
        {"rounded", 0, grpc::StatusCode::OK, 2.345, 2.35},
    };
    // Each outcome gives two rows: leaving the field untouched must report the gain as not sent,
    // while changing it to 4 must send 4 without an error.
    for (const Outcome& outcome : outcomes) {
        QTest::addRow("%s, focus out only", outcome.name)
            << "GetDynamicBwGain" << outcome.code << int(outcome.error) << outcome.replied << "dynamicBwGain"
            << QVariant() << outcome.shown << QStringList() << gainLine;
        QTest::addRow("%s, changed", outcome.name)
            << "GetDynamicBwGain" << outcome.code << int(outcome.error) << outcome.replied << "dynamicBwGain"
            << QVariant(4.0) << outcome.shown << QStringList{"SetDynamicBwGain {gain: 4}"} << QString();
    }
    // A setter of several values goes only when each was read or changed.
    QTest::newRow("range unread, max changed alone")
        << "GetDynamicBwRange" << 0 << int(grpc::StatusCode::UNAVAILABLE) << 0.0 << "dynamicBwMax" << QVariant(30.0)
        << 30.0 << QStringList() << QStringLiteral("Dynamic Bw Range not sent: the value could not be read.");
    // The counterpart to the rows above: after a good read, focus alone is enough to send the
    // value.
    QTest::newRow("a read that worked, focus out only")
        << "GetDynamicBwGain" << 0 << 0 << 2.5 << "dynamicBwGain" << QVariant() << 2.5
        << QStringList{"SetDynamicBwGain {gain: 2.5}"} << QString();
}

// A value the page could not read (refused, lost, NaN, out of range or rounded) is marked not
// valid and goes out only when the operator changed it; otherwise Apply says it was not sent.
void TestSettingsForm::reads()
{
    QFETCH(QString, getter);
    QFETCH(int, code);
    QFETCH(int, error);
    QFETCH(double, replied);
    QFETCH(QString, field);
    QFETCH(QVariant, edited);
    QFETCH(double, shown);
    QFETCH(QStringList, sent);
    QFETCH(QString, line);

    QVERIFY(bench->connectAndLogin());
    preload();
    // This reply type fits the gain getter only, so the range row passes null instead.
    auto reply = std::make_shared<Norvex::Track::GetDynamicBwGainReply>();
    reply->set_gain(replied);
    // Has to be scripted before the page shows, since showing it triggers the reads.
    scriptRead(*bench, "Track", getter, code, grpc::StatusCode(error),
               getter == QLatin1String("GetDynamicBwGain") ? reply : nullptr);
    TrackPage page(*bench->data);
    page.panel->show();
    QWidget* target = page.field(field.toLatin1().constData());
    // True only for the row whose read worked: the other rows expect an error line or carry an
    // edit.
    const bool read = line.isEmpty() && !edited.isValid();
    QCOMPARE(target->property("valid").toString(), read ? QStringLiteral("true") : QStringLiteral("false"));
    QCOMPARE(target->toolTip().isEmpty(), read);
    // Compared before the edit, so a row that changes the gain to 4 still checks the loaded value
    // here. The range row has another field and skips this.
    if (field == QLatin1String("dynamicBwGain"))
        QCOMPARE(page.field<QDoubleSpinBox>("dynamicBwGain")->value(), shown);

    if (edited.isValid())
        edit(target, edited);
    else
        touch(target);
    const ErrorSeen seen = applyAndRead(page.apply());
    QCOMPARE(requests(*bench, "Track", "Set"), sent);
    QCOMPARE(seen.shown, !line.isEmpty());
    if (!line.isEmpty())
        QVERIFY2(seen.errors.contains(line), qPrintable(seen.errors));
    // What went out is what the controller holds now.
    if (!sent.isEmpty())
        QCOMPARE(target->property("valid").toString(), QStringLiteral("true"));
}

// The main window drops the settings when the channel goes, also while an Apply's error dialog
// is open over the page.
void TestSettingsForm::disconnectWhileErrorShows()
{
    QVERIFY(bench->connectAndLogin());
    preload();
    // On the heap so that the test decides when the wrapper goes, which must be after the panel
    // has been destroyed.
    auto* page = new TrackPage(*bench->data);
    page->panel->show();
    CallScript refuse;
    refuse.statusCode = 10;
    bench->controller->script("/Zelvorin.Norvex.Track.GrpcService/SetLoopUpdateRate", refuse);
    edit(page->field("loopUpdateRate"), 99);
    ErrorSeen seen;
    QPointer<TrackPanel> panel = page->panel;
    // Set up before the click, because the dialog appears during it. The callback disconnects and
    // schedules the panel's deletion while the dialog is open; deleteLater leaves the destruction
    // to the event loop, so the panel is not destroyed inside the callback.
    readNextErrorDialog(seen, [this, panel] {
        bench->data->clientChannel.disconnectFromHost();
        panel->deleteLater();
    });
    page->apply()->click();
    QVERIFY(seen.shown);
    // Runs the event loop until the deferred deletion has happened or the wait times out.
    QTRY_VERIFY(panel.isNull());
    // The panel is already gone, so this frees only the wrapper.
    delete page;
}

NORVEX_ISOLATED_TEST_MAIN(TestSettingsForm)
#include "tst_settingsform.moc"
