/*
 * Drives StandardView against a controller double and reads the result back from its widgets: the
 * grid, the settings and centre stacks, the dials and the buttons. Every test gets a new
 * ModelBench from init and loses it in cleanup, and the view is a local in the test body, so it is
 * destroyed before the bench whose data it was built on. Where a test needs a particular system
 * type, the reply is scripted before login, and the visibility checks wait until the view's loads
 * have settled. The layout and page tests run without any connection.
 */
#include "ui/views/StandardView.h"
#include "ui/panels/AxisModePanel.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/panels/AxisDialPanel.h"
#include "ui/panels/DesignatesPanel.h"
#include "ui/panels/InputModePanel.h"
#include "ui/widgets/Dial.h"
#include "ui/widgets/DialNeedle.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "TestMain.h"

#include <QGroupBox>
#include <QGridLayout>
#include <QStackedWidget>
#include <QAbstractButton>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StandardStatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// The path is the key of the script, so it has to match the gRPC method the client calls.
const std::string GetSystemType = "/Zelvorin.Norvex.System.GrpcService/GetSystemType";

// Both callers run this before connectAndLogin, so the type is already scripted when the client
// first asks for it.
void serveSystemType(ControllerDouble& controller, Norvex::System::SystemType type)
{
    auto reply = std::make_shared<Norvex::System::GetSystemTypeReply>();
    reply->set_type(type);
    CallScript script;
    script.reply = reply;
    controller.script(GetSystemType, script);
}

// The view's own groups, not those of the panels it hosts.
QStringList groupTitles(const QWidget& view)
{
    // The default search is recursive and would also return group boxes nested inside the panels.
    // Titles come back in child order, which the caller sorts away.
    QStringList titles;
    for (const QGroupBox* box : view.findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        titles << box->title();
    return titles;
}

} // namespace

// The private slots are the test functions. QtTest calls initTestCase once at the start, and init
// and cleanup around each of the others.
class TestStandardView : public QObject
{
    Q_OBJECT

public:
    // An empty text lets the tests run; any other text becomes the reason given for skipping them.
    explicit TestStandardView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void pointerSystemHidesTracking();
    void systemTypeEventShowsTrackingAgain();
    void settingsPages();
    void modePanelSwitchesPages();
    void liveDials();
    void iconButtonsSayWhatTheyDo();

private:
    QString isolationError;
    // Replaced for each test; the test bodies dereference it without a check and rely on init
    // having succeeded.
    std::unique_ptr<ModelBench> bench;
};

void TestStandardView::initTestCase()
{
    // A skip here, before the first test, makes QtTest pass over all the test functions, so init
    // never builds a bench.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestStandardView::init()
{
    // The services are added before serving starts. A failed check in init keeps QtTest from
    // running the test body, so no test works on a half-built bench.
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<SystemClientService>());
    QVERIFY(bench->addService<MotionClientService>());
    QVERIFY(bench->startServing());
}

void TestStandardView::cleanup()
{
    bench.reset();
}

void TestStandardView::layout()
{
    StandardView view(*bench->data);
    QCOMPARE(view.objectName(), QStringLiteral("StandardView"));
    QStringList titles = groupTitles(view);
    // Sorting frees the check from the order in which the groups were created; comparing whole
    // lists still catches a missing, extra or doubled title.
    titles.sort();
    QCOMPARE(titles, (QStringList{QStringLiteral("Azimuth"), QStringLiteral("Azimuth Input Control"),
                                  QStringLiteral("Elevation"), QStringLiteral("Elevation Input Control"),
                                  QStringLiteral("Tracking")}));
    // The cast gives null for any other kind of layout, and the check stops the test before the
    // pointer is used.
    auto* grid = qobject_cast<QGridLayout*>(view.layout());
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), view.trackingBox());
    // The same item answering for both cells means that it spans rows 1 and 2 of the middle
    // column.
    QCOMPARE(grid->itemAtPosition(2, 1), grid->itemAtPosition(1, 1));
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 3);
    QCOMPARE(grid->rowStretch(0), 2);
    // With stretch 0 the last row claims no share of spare height, while row 0 does with its
    // factor of 2.
    QCOMPARE(grid->rowStretch(2), 0);

    const auto panels = view.findChildren<AxisDialPanel*>();
    QCOMPARE(panels.size(), 2);
    // Every other issue's panel keeps its place under its class name until it lands.
    for (const char* name : {"TrackErrorPanel", "RssiPanel", "AxisModePanel", "TrackChannelPanel"})
        QVERIFY2(view.findChild<QWidget*>(QLatin1String(name)), name);
    QCOMPARE(view.findChildren<InputModePanel*>().size(), 2);
    // All five places exist from the start, although four of the panels are not built yet, as the
    // next loop shows.
    QCOMPARE(view.settingsStack()->count(), 5);
    // Only the page shown at start is built with the view; each other one on first use, in its place.
    const struct
    {
        StandardView::SettingsPage page;
        const char* panel;
    } pages[] = {{StandardView::SearchPage, "SearchPanel"},
                 {StandardView::DesignatesPage, "DesignatesPanel"},
                 {StandardView::CameraPage, "CameraPanel"},
                 {StandardView::SlavePage, "SlavePanel"},
                 {StandardView::TrackPage, "TrackChannelPanel"}};
    // This loop must stay ahead of the one below, because asking settingsPage for a page builds
    // it. The track page is left out since it is the one already built.
    for (const auto& page : pages) {
        if (page.page != StandardView::TrackPage)
            QVERIFY2(!view.findChild<QWidget*>(QLatin1String(page.panel)), page.panel);
    }
    // Remembered before any other page is built, so that the loop can tell if building one changes
    // the page shown.
    QWidget* const track = view.settingsStack()->currentWidget();
    for (const auto& page : pages) {
        QWidget* panel = view.settingsPage(page.page);
        QVERIFY2(panel, page.panel);
        QCOMPARE(panel->objectName(), QLatin1String(page.panel));
        // The enum value doubles as the index in the stack. A new panel takes over the place held
        // for it, so the count stays at 5 instead of growing to 6.
        QCOMPARE(view.settingsStack()->widget(page.page), panel);
        // A second request must return the same panel, not build another.
        QCOMPARE(view.settingsPage(page.page), panel);
        QCOMPARE(view.settingsStack()->count(), 5);
        // Building a page does not turn to it.
        QCOMPARE(view.settingsStack()->currentWidget(), track);
    }
    QCOMPARE(view.findChildren<QWidget*>(QStringLiteral("SearchPanel")).size(), 1);
    // Values that name no page give null.
    QVERIFY(!view.settingsPage(StandardView::SettingsPages));
    QVERIFY(!view.settingsPage(-1));
    // The designates page is the real panel, without its Close button.
    auto* designates = qobject_cast<DesignatesPanel*>(view.settingsPage(StandardView::DesignatesPage));
    QVERIFY(designates);
    QVERIFY(!designates->findChild<QWidget*>(QStringLiteral("close")));
    QCOMPARE(view.centreStack()->count(), 1);
    // A missing property would convert to 0, so the value 1 also proves that the property is set.
    QCOMPARE(view.centreStack()->widget(0)->property("panel").toInt(), 1);
}

void TestStandardView::pointerSystemHidesTracking()
{
    serveSystemType(*bench->controller, Norvex::System::ST_Pointer);
    StandardView view(*bench->data);
    // isVisible is false for children of a window that was never shown, so every visibility check
    // here depends on this call.
    view.show();
    QVERIFY(view.trackingBox()->isVisible());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StandardStatusStream));
    // The tracking box was visible a moment ago; it may only be judged hidden once the scripted
    // type has been read.
    QVERIFY(loadsSettle(view));
    QVERIFY(!view.trackingBox()->isVisible());
    QVERIFY(!view.rssiStack()->isVisible());
    // The other cells keep their places.
    QVERIFY(view.settingsStack()->isVisible());
    QCOMPARE(view.findChildren<AxisDialPanel*>().size(), 2);
    for (const AxisDialPanel* panel : view.findChildren<AxisDialPanel*>())
        QVERIFY(panel->isVisible());
}

void TestStandardView::systemTypeEventShowsTrackingAgain()
{
    serveSystemType(*bench->controller, Norvex::System::ST_Pointer);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StandardStatusStream));
    // Built while connected, it reads the type at once.
    StandardView view(*bench->data);
    view.show();
    QVERIFY(loadsSettle(view));
    QVERIFY(!view.trackingBox()->isVisible());

    auto system = service<SystemClientService>(*bench->data);
    emit system->systemTypeChanged(Norvex::System::ST_AutoTracking);
    // Polling runs the event loop, so the check holds whether the signal is delivered directly or
    // through a queue.
    QTRY_VERIFY(view.trackingBox()->isVisible());
    QVERIFY(view.rssiStack()->isVisible());
    emit system->systemTypeChanged(Norvex::System::ST_Pointer);
    QTRY_VERIFY(!view.trackingBox()->isVisible());
}

void TestStandardView::settingsPages()
{
    StandardView view(*bench->data);
    // The page the axis mode panel's checked settings button names.
    QCOMPARE(view.settingsStack()->currentIndex(), int(StandardView::TrackPage));
    view.onUpdateRightPanel(StandardView::SearchPage);
    QCOMPARE(view.settingsStack()->currentWidget()->objectName(), QStringLiteral("SearchPanel"));
    // The five pages have indexes 0 to 4, so 7 and -1 name none and the search page chosen before
    // must stay.
    view.onUpdateRightPanel(7);
    view.onUpdateRightPanel(-1);
    QCOMPARE(view.settingsStack()->currentIndex(), int(StandardView::SearchPage));
    view.onUpdateCenterPanel();
    QCOMPARE(view.centreStack()->currentIndex(), 0);
}

// The axis mode panel's settings buttons choose the page beside it; its designate and camera
// features are hidden here.
void TestStandardView::modePanelSwitchesPages()
{
    StandardView view(*bench->data);
    auto* modes = view.centreStack()->widget(0);
    QCOMPARE(modes->objectName(), QStringLiteral("AxisModePanel"));
    const struct
    {
        const char* button;
        const char* page;
    } steps[] = {{"settings2", "SearchPanel"},
                 {"settings1", "SlavePanel"},
                 {"settings0", "DesignatesPanel"},
                 {"settings3", "TrackChannelPanel"}};
    for (const auto& step : steps) {
        modes->findChild<QAbstractButton*>(QLatin1String(step.button))->click();
        QCOMPARE(view.settingsStack()->currentWidget()->objectName(), QLatin1String(step.page));
    }
    // The view is never shown in this test, so isVisible would be false for every button;
    // isVisibleTo asks whether the button would show if the panel did.
    QVERIFY(!modes->findChild<QAbstractButton*>(QStringLiteral("settings4"))->isVisibleTo(modes));
    QVERIFY(!modes->findChild<QAbstractButton*>(QStringLiteral("designate"))->isVisibleTo(modes));

    // A pointer system takes the Track button away; the page follows the choice that remains.
    view.findChild<AxisModePanel*>()->onSystemTypeChanged(Norvex::System::ST_Pointer);
    // The loop ended on the track page, so this change comes from the system type alone.
    QCOMPARE(view.settingsStack()->currentWidget()->objectName(), QStringLiteral("DesignatesPanel"));
}

void TestStandardView::liveDials()
{
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StandardStatusStream));
    StandardView view(*bench->data);
    view.resize(1200, 900);
    view.show();
    auto motion = service<MotionClientService>(*bench->data);
    motion->movePositionAbsolute(El, 30.0, 100.0, 0.0, 0.0);
    bench->controller->runAntenna(50);
    // Both axes use the same panel class, so the right one is picked by the label on its dial.
    AxisDialPanel* elevation = nullptr;
    for (AxisDialPanel* panel : view.findChildren<AxisDialPanel*>()) {
        if (panel->dial()->label() == QLatin1String("Elevation"))
            elevation = panel;
    }
    QVERIFY(elevation);
    // The needle gets its angle from the running antenna by way of the status stream, so the check
    // polls until it reaches the ordered 30 degrees or the bench's timeout passes.
    QTRY_COMPARE_WITH_TIMEOUT(elevation->actualNeedle()->angle(), 30.0, int(ModelBench::Timeout.count()));
    bench->controller->stopAntenna();
}

// A button that shows only an icon (or a painted bar) says in its tool tip what it does.
void TestStandardView::iconButtonsSayWhatTheyDo()
{
    StandardView view(*bench->data);
    view.resize(1280, 760);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Counted so that the test cannot pass merely because the loop found no such button.
    int iconOnly = 0;
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        // Buttons on stack pages that are not showing are passed over, and a text of blanks alone
        // counts as no text.
        if (!button->isVisibleTo(&view) || !button->text().trimmed().isEmpty())
            continue;
        ++iconOnly;
        QVERIFY2(!button->toolTip().trimmed().isEmpty(), qPrintable(button->objectName()));
    }
    // The links, the settings gears, the auto Rx switches and the bars at least.
    QVERIFY(iconOnly >= 10);
}

NORVEX_ISOLATED_TEST_MAIN(TestStandardView)
#include "tst_standardview.moc"
