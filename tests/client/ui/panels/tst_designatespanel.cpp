/*
 * Exercises the designates panel against a controller double: picking a row copies its direction
 * into the azimuth and elevation boxes, and Go sends one MovePosition for each axis in manual
 * mode. init() serves the same five designates to every test, waits until the model holds them and
 * then clears the recorded calls. Tests feed axis modes and position commands straight into the
 * status model, drive the panel, and compare the box values and the motion commands that reached
 * the controller. The last test also cuts the list stream short to check the notice.
 */
#include "ui/panels/DesignatesPanel.h"
#include "services/DesignateClientService.h"
#include "services/MotionClientService.h"
#include "ui/delegates/DesignateItemDelegate.h"
#include "ui/widgets/ListReadNotice.h"
#include "connection/ControllerWatch.h"

#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScroller>
#include <QSignalSpy>
#include <QTest>

#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Designate::Designate;

namespace {

const std::string DesignateMotion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string DesignateService = "/Zelvorin.Norvex.Designate.GrpcService/";
// Built from DesignateService, which must stay defined above it: objects in one source file are
// initialised in the order they are written.
const std::string DesignateEvents = DesignateService + "GetEvents";
const std::string DesignateList = DesignateService + "GetDesignates";
constexpr double DesignateNaN = std::numeric_limits<double>::quiet_NaN();

// The guid doubles as the name, and hcs and look get the same direction, so a test can't tell from
// the values which of the two was copied.
Designate pointed(const std::string& guid, double az, double el)
{
    Designate result;
    result.set_guid(guid);
    result.set_name(guid);
    result.mutable_hcs()->set_az(az);
    result.mutable_hcs()->set_el(el);
    result.mutable_look()->set_az(az);
    result.mutable_look()->set_el(el);
    return result;
}

// A GPS designate the controller has not given a direction yet.
Designate unplaced(const std::string& guid)
{
    Designate result;
    result.set_guid(guid);
    result.set_name(guid);
    // Only the GPS position is set; look stays absent, which is what rowWithoutLook() depends on.
    result.mutable_gps()->set_lat(47.0);
    result.mutable_gps()->set_lon(8.0);
    return result;
}

// Each designate is copied into a shared message, so the caller's vector may be a temporary, as it
// is in init().
void serveDesignates(ControllerDouble& controller, const std::vector<Designate>& designates)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Designate& item : designates)
        items.push_back(std::make_shared<Designate>(item));
    controller.setStreamItems(DesignateList, items);
}

// What a test says about one axis: its active mode, which decides whether its box is enabled, and
// its position command, which the box takes over when the panel is shown.
struct AxisState
{
    AxisOpMode mode;
    double command;
};

// A status of these axis entries, azimuth first.
Norvex::Status::Status designatesStatus(std::initializer_list<AxisState> axes)
{
    Norvex::Status::Status result;
    int index = 0;
    for (const AxisState& state : axes) {
        auto* entry = result.add_axis();
        // The place in the list is the axis number: the first entry becomes Axis(0), the second
        // Axis(1). A list of one therefore leaves elevation out, and an empty list gives a status
        // with no axis at all.
        entry->set_axis(Axis(index++));
        entry->set_modeactive(state.mode);
        entry->set_positioncommand(state.command);
    }
    return result;
}

// The designates served by every test, in this order.
std::vector<Designate> served()
{
    return {pointed("near", 100.0, 40.0), pointed("far east", 800.0, -45.0), pointed("far west", -1000.0, 300.0),
            unplaced("unplaced"), pointed("not a number", DesignateNaN, DesignateNaN)};
}

// Row numbers in the order of served(), from Near = 0 to NotANumber = 4. Adding or moving a
// designate there means changing this enum with it.
enum Row { Near, FarEast, FarWest, Unplaced, NotANumber };

} // namespace

class TestDesignatesPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestDesignatesPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void closeButton();
    void modes_data();
    void modes();
    void modeSignals();
    void clamping_data();
    void clamping();
    void rowWithoutLook();
    void clickingTheCurrentRowCopiesAgain();
    void oneAxisStatus();
    void showOverwrites();
    void goWithoutMotionService();
    void listCutShortIsSaid();

private:
    void pick(DesignatesPanel& panel, int row);
    // The motion commands the controller recorded, as text. An azimuth move reads "MovePosition
    // position: 100", without an axis, while an elevation move names it: "MovePosition axis: El
    // position: 40".
    QStringList moves() const { return recordedCommands(*bench->controller, DesignateMotion); }

    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestDesignatesPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestDesignatesPanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<DesignateClientService>());
    // The one test that needs the motion service absent is picked by its function name, so
    // renaming it means changing this string too.
    if (QByteArray(QTest::currentTestFunction()) != "goWithoutMotionService")
        QVERIFY(bench->addService<MotionClientService>());
    // Set before login and stream start, so that the first read of the list already finds the
    // designates.
    serveDesignates(*bench->controller, served());
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(DesignateEvents));
    // The rows arrive asynchronously. Tests address them by number right away, so all five must be
    // there before init() returns.
    QTRY_COMPARE(bench->data->designateModel.rowCount(), int(served().size()));
    // Drops what login and the streams recorded, so that call counts and moves() start from zero
    // in each test.
    bench->controller->clearCalls();
}

void TestDesignatesPanel::cleanup()
{
    bench.reset();
}

// Selects a row through the list's current index, without a mouse click, so the panel needn't be
// visible. Picking the row that is already current changes nothing here;
// clickingTheCurrentRowCopiesAgain() covers that case with a real click.
void TestDesignatesPanel::pick(DesignatesPanel& panel, int row)
{
    panel.list()->setCurrentIndex(bench->data->designateModel.index(row, 0));
    QCOMPARE(panel.list()->currentIndex().row(), row);
}

void TestDesignatesPanel::form()
{
    DesignatesPanel panel(*bench->data, false);
    QCOMPARE(panel.findChild<QGroupBox*>()->title(), QStringLiteral("Designates"));
    QStringList labels;
    for (const QLabel* label : panel.findChildren<QLabel*>()) {
        // Shown only while the list could not be read completely.
        if (qobject_cast<const ListReadNotice*>(label)) {
            QVERIFY(label->isHidden());
            continue;
        }
        labels << label->text();
        QCOMPARE(label->property("control").toString(), QStringLiteral("form"));
        QCOMPARE(label->property("align").toString(), QStringLiteral("top"));
    }
    QCOMPARE(labels, QStringList({"El", "Az"}));

    // These limits are also what a picked direction or a position command is clamped to, as
    // clamping() and showOverwrites() check with values outside them.
    const struct
    {
        QDoubleSpinBox* box;
        double minimum;
        double maximum;
    } boxes[] = {{panel.azimuthBox(), -720, 720}, {panel.elevationBox(), -30, 210}};
    for (const auto& row : boxes) {
        QCOMPARE(row.box->decimals(), 3);
        QCOMPARE(row.box->minimum(), row.minimum);
        QCOMPARE(row.box->maximum(), row.maximum);
        QCOMPARE(row.box->property("control").toString(), QStringLiteral("form"));
        QCOMPARE(row.box->property("align").toString(), QStringLiteral("bottom"));
    }
    // Elevation is the left column.
    panel.resize(400, 500);
    // The columns are compared by x position, which the layout settles once the window is shown.
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QVERIFY(panel.elevationBox()->x() < panel.azimuthBox()->x());

    QCOMPARE(panel.goButton()->text(), QStringLiteral("Go"));
    QCOMPARE(panel.goButton()->property("control").toString(), QStringLiteral("primary"));
    // Go is the sole push button because the panel was built with false; closeButton() passes true
    // and gets the second one.
    QCOMPARE(panel.findChildren<QPushButton*>().size(), 1);

    QListView* list = panel.list();
    QCOMPARE(list->model(), &bench->data->designateModel);
    QVERIFY(qobject_cast<DesignateItemDelegate*>(list->itemDelegate()));
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->frameShape(), QFrame::NoFrame);
    QCOMPARE(list->verticalScrollMode(), QAbstractItemView::ScrollPerPixel);
    QCOMPARE(list->property("control").toString(), QStringLiteral("designates"));
    QVERIFY(QScroller::hasScroller(list->viewport()));
    QVERIFY(QScroller::grabbedGesture(list->viewport()) != Qt::GestureType(0));
}

void TestDesignatesPanel::closeButton()
{
    DesignatesPanel panel(*bench->data, true);
    QSignalSpy closing(&panel, &DesignatesPanel::closePanel);
    auto* close = panel.findChild<QPushButton*>(QStringLiteral("close"));
    QVERIFY(close);
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QCOMPARE(close->property("control").toString(), QStringLiteral("primary"));
    close->click();
    QCOMPARE(closing.count(), 1);
    // Closing the panel must not move the antenna.
    QVERIFY(moves().isEmpty());
}

// One line of the mode table: the modes reported for the two axes, whether each box is then
// enabled, what the boxes show after a pick, and the commands Go must send.
struct ModeCase
{
    const char* tag;
    AxisOpMode azimuth;
    AxisOpMode elevation;
    bool azimuthEnabled;
    bool elevationEnabled;
    double azimuthShown; // after picking "near" (100, 40) over 1 and 2
    double elevationShown;
    QStringList commands;
};

// Shared by modes_data() and modes(), and built once on first use. Take "azimuth manual": the
// azimuth box is enabled and goes from 1 to 100, the elevation box is disabled and keeps 2, and Go
// sends the azimuth move alone.
const std::vector<ModeCase>& modeCases()
{
    // clang-format off
    static const std::vector<ModeCase> cases = {
        {"both manual", AOM_Manual, AOM_Manual, true, true, 100, 40,
         {"MovePosition position: 100", "MovePosition axis: El position: 40"}},
        {"azimuth manual", AOM_Manual, AOM_Standby, true, false, 100, 2, {"MovePosition position: 100"}},
        {"elevation manual", AOM_Track, AOM_Manual, false, true, 1, 40, {"MovePosition axis: El position: 40"}},
        {"neither", AOM_Slave, AOM_Search, false, false, 1, 2, {}},
        {"invalid modes", AOM_Invalid, AOM_Invalid, false, false, 1, 2, {}},
    };
    // clang-format on
    return cases;
}

void TestDesignatesPanel::modes_data()
{
    QTest::addColumn<int>("index");
    // Only the index travels through the test data, so ModeCase and its enums needn't be
    // registered with Qt's meta types. The tag names the row in the test output.
    for (int i = 0; i < int(modeCases().size()); ++i)
        QTest::addRow("%s", modeCases()[size_t(i)].tag) << i;
}

void TestDesignatesPanel::modes()
{
    QFETCH(int, index);
    const ModeCase& found = modeCases()[size_t(index)];
    DesignatesPanel panel(*bench->data, false);
    // The first status after none sends no mode signal of its own.
    bench->data->statusModel.onStatus(designatesStatus({{found.azimuth, 0}, {found.elevation, 0}}));
    QCOMPARE(panel.azimuthBox()->isEnabled(), found.azimuthEnabled);
    QCOMPARE(panel.elevationBox()->isEnabled(), found.elevationEnabled);

    // 1 and 2 differ from the 100 and 40 of the picked row, so a box that was left alone can be
    // told from one that was filled. A disabled box still accepts a value set from code.
    panel.azimuthBox()->setValue(1);
    panel.elevationBox()->setValue(2);
    pick(panel, Near);
    QCOMPARE(panel.azimuthBox()->value(), found.azimuthShown);
    QCOMPARE(panel.elevationBox()->value(), found.elevationShown);
    // Picking only fills the boxes; nothing moves until Go.
    QVERIFY(moves().isEmpty());

    panel.goButton()->click();
    QVERIFY(bench->settle());
    QCOMPARE(moves(), found.commands);
}

// Once both axes are known, each mode change moves its own spin box only.
void TestDesignatesPanel::modeSignals()
{
    DesignatesPanel panel(*bench->data, false);
    // Without any status no axis counts as manual, so both boxes start disabled.
    QVERIFY(!panel.azimuthBox()->isEnabled());
    QVERIFY(!panel.elevationBox()->isEnabled());
    StatusModel& model = bench->data->statusModel;
    // Makes both axes known. From here on a changed mode is announced by a signal, and the next
    // statuses test that path and not the first-status one.
    model.onStatus(designatesStatus({{AOM_Standby, 0}, {AOM_Standby, 0}}));
    model.onStatus(designatesStatus({{AOM_Manual, 0}, {AOM_Standby, 0}}));
    QVERIFY(panel.azimuthBox()->isEnabled());
    QVERIFY(!panel.elevationBox()->isEnabled());
    // Both axes change in a single status: azimuth leaves manual mode and elevation enters it, and
    // each box must follow its own axis.
    model.onStatus(designatesStatus({{AOM_Track, 0}, {AOM_Manual, 0}}));
    QVERIFY(!panel.azimuthBox()->isEnabled());
    QVERIFY(panel.elevationBox()->isEnabled());

    // AllAxes names no single box, so neither changes. The call for Az below enables its box
    // although the model still holds AOM_Track, which shows that the slot goes by its arguments.
    panel.onActiveModeChanged(AllAxes, AOM_Manual);
    QVERIFY(!panel.azimuthBox()->isEnabled());
    QVERIFY(panel.elevationBox()->isEnabled());
    panel.onActiveModeChanged(Az, AOM_Manual);
    QVERIFY(panel.azimuthBox()->isEnabled());
}

// Expected values follow from the box limits: "far east" at 800/-45 becomes 720/-30 and "far west"
// at -1000/300 becomes -720/210, so each of the four ends is met once.
void TestDesignatesPanel::clamping_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<QStringList>("commands");
    // clang-format off
    QTest::newRow("past the upper ends") << int(FarEast) << 720.0 << -30.0
                                         << QStringList({"MovePosition position: 720",
                                                         "MovePosition axis: El position: -30"});
    QTest::newRow("past the lower ends") << int(FarWest) << -720.0 << 210.0
                                         << QStringList({"MovePosition position: -720",
                                                         "MovePosition axis: El position: 210"});
    // Not a number from the controller leaves what was there.
    QTest::newRow("not a number") << int(NotANumber) << 5.0 << 6.0
                                  << QStringList({"MovePosition position: 5", "MovePosition axis: El position: 6"});
    // clang-format on
}

void TestDesignatesPanel::clamping()
{
    QFETCH(int, row);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(QStringList, commands);
    DesignatesPanel panel(*bench->data, false);
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, 0}, {AOM_Manual, 0}}));
    // Starting values that no designate uses. The "not a number" row expects exactly these to
    // survive the pick.
    panel.azimuthBox()->setValue(5);
    panel.elevationBox()->setValue(6);
    pick(panel, row);
    QCOMPARE(panel.azimuthBox()->value(), azimuth);
    QCOMPARE(panel.elevationBox()->value(), elevation);
    panel.goButton()->click();
    QVERIFY(bench->settle());
    // Go sends what the boxes show, so the clamped value goes out and not the designate's own
    // direction.
    QCOMPARE(moves(), commands);
}

// A designate without a direction shows 0 in the list; the antenna must not go to 0/0 for it.
void TestDesignatesPanel::rowWithoutLook()
{
    DesignatesPanel panel(*bench->data, false);
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, 0}, {AOM_Manual, 0}}));
    // Fills the boxes with 100/40 first. Were the second pick to copy the missing direction, they
    // would drop to 0/0 and Go would send that.
    pick(panel, Near);
    pick(panel, Unplaced);
    QCOMPARE(panel.azimuthBox()->value(), 100.0);
    QCOMPARE(panel.elevationBox()->value(), 40.0);
    panel.goButton()->click();
    QVERIFY(bench->settle());
    QCOMPARE(moves(), QStringList({"MovePosition position: 100", "MovePosition axis: El position: 40"}));
}

// The operator clicks the row already chosen after typing: its values come back.
void TestDesignatesPanel::clickingTheCurrentRowCopiesAgain()
{
    DesignatesPanel panel(*bench->data, false);
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, 0}, {AOM_Manual, 0}}));
    panel.resize(400, 600);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    pick(panel, Near);
    panel.azimuthBox()->setValue(7);
    panel.elevationBox()->setValue(8);
    // visualRect() answers in viewport coordinates, so the click goes to the viewport as well. The
    // list has to be laid out by then, hence the wait for the window above.
    const QRect rect = panel.list()->visualRect(bench->data->designateModel.index(Near, 0));
    // The current row stays the same, so no change of the current index can bring the values back;
    // the click itself has to.
    QTest::mouseClick(panel.list()->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(panel.azimuthBox()->value(), 100.0);
    QCOMPARE(panel.elevationBox()->value(), 40.0);
}

// The controller may report fewer axes than two: a missing one is not manual and its box is left.
void TestDesignatesPanel::oneAxisStatus()
{
    DesignatesPanel panel(*bench->data, false);
    StatusModel& model = bench->data->statusModel;
    model.onStatus(designatesStatus({{AOM_Manual, 10}, {AOM_Manual, 20}}));
    QVERIFY(panel.elevationBox()->isEnabled());
    // Elevation was manual a moment ago and now has no entry, which must disable its box and not
    // leave the old state standing.
    model.onStatus(designatesStatus({{AOM_Manual, 30}}));
    QVERIFY(panel.azimuthBox()->isEnabled());
    QVERIFY(!panel.elevationBox()->isEnabled());

    panel.elevationBox()->setValue(9);
    // Showing copies the position commands into the boxes: azimuth takes 30, while elevation has
    // no entry and keeps the typed 9.
    panel.show();
    QCOMPARE(panel.azimuthBox()->value(), 30.0);
    QCOMPARE(panel.elevationBox()->value(), 9.0);
    pick(panel, Near);
    QCOMPARE(panel.azimuthBox()->value(), 100.0);
    QCOMPARE(panel.elevationBox()->value(), 9.0);
    panel.goButton()->click();
    QVERIFY(bench->settle());
    QCOMPARE(moves(), QStringList({"MovePosition position: 100"}));

    // No axis at all: nothing is manual, nothing moves.
    bench->controller->clearCalls();
    model.onStatus(designatesStatus({}));
    QVERIFY(!panel.azimuthBox()->isEnabled());
    panel.goButton()->click();
    QVERIFY(moves().isEmpty());
    // The copying happens on being shown, and show() on a visible panel does nothing, so it must
    // be hidden first. With no axis reported, azimuth keeps the 100 from the pick.
    panel.hide();
    panel.show();
    QCOMPARE(panel.azimuthBox()->value(), 100.0);
}

// Showing the panel again replaces what the operator typed by the position commands, enabled
// or not.
void TestDesignatesPanel::showOverwrites()
{
    DesignatesPanel panel(*bench->data, false);
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, 12.5}, {AOM_Standby, 33.25}}));
    panel.show();
    QCOMPARE(panel.azimuthBox()->value(), 12.5);
    // Elevation is in standby and its box disabled, yet it shows the command: unlike a pick,
    // showing the panel doesn't ask for manual mode.
    QCOMPARE(panel.elevationBox()->value(), 33.25);
    panel.hide();
    panel.azimuthBox()->setValue(300);
    panel.elevationBox()->setValue(100);
    panel.show();
    QCOMPARE(panel.azimuthBox()->value(), 12.5);
    QCOMPARE(panel.elevationBox()->value(), 33.25);

    // A command that is not a number leaves the box.
    panel.hide();
    // Azimuth tests a value that can't be shown and keeps 12.5; elevation tests one beyond its
    // range, where 1000 is cut to the upper limit of 210.
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, DesignateNaN}, {AOM_Standby, 1000}}));
    panel.show();
    QCOMPARE(panel.azimuthBox()->value(), 12.5);
    QCOMPARE(panel.elevationBox()->value(), 210.0);
    QVERIFY(moves().isEmpty());
}

// init() left the motion service out for this test. The modes come from the status model and the
// rows from the designate service, so picking still works, and Go has to do nothing without
// crashing.
void TestDesignatesPanel::goWithoutMotionService()
{
    DesignatesPanel panel(*bench->data, false);
    bench->data->statusModel.onStatus(designatesStatus({{AOM_Manual, 0}, {AOM_Manual, 0}}));
    pick(panel, Near);
    QCOMPARE(panel.azimuthBox()->value(), 100.0);
    panel.goButton()->click();
    QVERIFY(moves().isEmpty());
}

// The controller stops the list after one designate: the panel keeps its rows and says the list
// could not be read completely, until a read comes to its end.
void TestDesignatesPanel::listCutShortIsSaid()
{
    // Short idle and retry times let all tries run out well within the 15 second waits below. The
    // remaining limits, listTries among them, keep their defaults.
    CallLimits limits;
    limits.streamIdle = std::chrono::milliseconds(800);
    limits.streamRetryFirst = std::chrono::milliseconds(200);
    bench->data->clientChannel.watch()->setLimits(limits);
    DesignatesPanel panel(*bench->data, false);
    panel.show();
    const auto* notice = panel.findChild<ListReadNotice*>();
    QVERIFY(notice);
    QVERIFY(!notice->isVisible());
    const int rows = bench->data->designateModel.rowCount();
    // The short answer is set for as many reads as the client makes tries, so every try of this
    // start is cut off. The next start then gets the full list from init() again.
    bench->controller->setStreamItemsFor(limits.listTries, DesignateList,
                                         {std::make_shared<Designate>(pointed("only", 1, 2))}, std::nullopt);
    bench->data->clientChannel.restartAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), 15000);
    QCOMPARE(notice->text(), QStringLiteral("The list of designates could not be read completely."));
    // The single designate "only" did arrive, but a partial read must not replace the rows the
    // operator already has.
    QCOMPARE(bench->data->designateModel.rowCount(), rows);
    // After its tries the list waits for the next start, which reads it whole.
    QTRY_COMPARE_WITH_TIMEOUT(int(bench->controller->calls(DesignateList).size()), limits.listTries, 15000);
    bench->data->clientChannel.restartAsyncStreams();
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 15000);
    // The complete read brings the same five designates, so the row count is unchanged and only
    // the notice goes.
    QCOMPARE(bench->data->designateModel.rowCount(), rows);
}

NORVEX_ISOLATED_TEST_MAIN(TestDesignatesPanel)

#include "tst_designatespanel.moc"
