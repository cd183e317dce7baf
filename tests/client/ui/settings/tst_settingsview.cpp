/*
 * Checks how the settings view maps an index to a page, header and selection, and how the dialog
 * around it keeps its size. Every test starts with a logged-in bench, builds a view or dialog on
 * its data and moves about with setCurrentIndex. Pages are created when needed, kept and loaded
 * again on return, so the tests compare panel pointers and count getter requests. Loads must
 * settle before requests are cleared or counted, or late ones would blur the result.
 */
#include "ui/settings/SettingsDialog.h"
#include "ui/settings/SettingsView.h"
#include "ui/widgets/CollapsibleBoxTreeWidget.h"

#include "SettingsBench.h"
#include "TestMain.h"

#include <QSettings>
#include <QStackedWidget>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

QString viewHeaderOf(const SettingsView& view)
{
    return view.findChild<QLabel*>(QStringLiteral("header"))->text();
}

// Gives null when the stack has no page, which pageClassOf can take.
QWidget* shownPage(const SettingsView& view)
{
    return view.findChild<QStackedWidget*>(QStringLiteral("stack"))->currentWidget();
}

// The class name includes its namespace, so the expected names in pages_data must too. A null page
// becomes "none", which makes a failed comparison readable.
QString pageClassOf(const QWidget* page)
{
    return page ? QString::fromLatin1(page->metaObject()->className()) : QStringLiteral("none");
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

public:
    explicit TestSettingsView(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pages_data();
    void pages();
    void openedAtAPageMadeTheFirst();
    void twoAzimuthPages();
    void revisitReusesAndReloads();
    void sameOrUnknownIndexChangesNothing();
    void geometryRoundTrip();
    void groupsCollapse();

private:
    // Non-empty when the tests must not run; initTestCase then skips them all.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestSettingsView::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

// Every test here needs a login, so it is done once in this place. If it fails, Qt Test does not
// run the test function that follows.
void TestSettingsView::init()
{
    bench = settingsBench();
    QVERIFY(bench->connectAndLogin());
}

void TestSettingsView::cleanup()
{
    bench.reset();
}

// Indexes run straight through the groups: 0 to 3 client preferences, 4 to 11 mission, 12 to 21
// hardware. An index is not a place in the list, as the rows for 4 and 14 point out. The axis
// panels each serve two indexes, so only the header tells azimuth from elevation there.
void TestSettingsView::pages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("panel");

    // clang-format off
    QTest::newRow("0") << 0 << "Client Preferences - Error Meter" << "Zelvorin::ErrorMeterSettingsPanel";
    QTest::newRow("1") << 1 << "Client Preferences - Arrow Keys" << "Zelvorin::ArrowKeyPanel";
    QTest::newRow("2") << 2 << "Client Preferences - Hand Wheels" << "Zelvorin::HandwheelsPanel";
    QTest::newRow("3") << 3 << "Client Preferences - Joystick" << "Zelvorin::JoystickPanel";
    QTest::newRow("4, third under Mission") << 4 << "Mission - Designates" << "Zelvorin::DesignatesSettingsPanel";
    QTest::newRow("5") << 5 << "Mission - Azimuth" << "Zelvorin::AxisMissionPanel";
    QTest::newRow("6") << 6 << "Mission - Elevation" << "Zelvorin::AxisMissionPanel";
    QTest::newRow("7") << 7 << "Mission - Location" << "Zelvorin::LocationPanel";
    QTest::newRow("8") << 8 << "Mission - Receivers" << "Zelvorin::ReceiverMissionPanel";
    QTest::newRow("9") << 9 << "Mission - Slaving" << "Zelvorin::SlaveMissionPanel";
    QTest::newRow("10") << 10 << "Mission - Status" << "Zelvorin::StatusMissionPanel";
    QTest::newRow("11") << 11 << "Mission - Track" << "Zelvorin::TrackPanel";
    QTest::newRow("12") << 12 << "Hardware - General" << "Zelvorin::GeneralHardwarePanel";
    QTest::newRow("13") << 13 << "Hardware - Date & Time" << "Zelvorin::DateTimeHardwarePanel";
    QTest::newRow("14, seventh under Hardware") << 14 << "Hardware - Location Hardware"
                                                << "Zelvorin::LocationHardwarePanel";
    QTest::newRow("15") << 15 << "Hardware - Azimuth" << "Zelvorin::AxisHardwarePanel";
    QTest::newRow("16") << 16 << "Hardware - Elevation" << "Zelvorin::AxisHardwarePanel";
    QTest::newRow("17") << 17 << "Hardware - Stow" << "Zelvorin::StowHardwarePanel";
    QTest::newRow("18") << 18 << "Hardware - Dehydrator" << "Zelvorin::DehydratorHardwarePanel";
    QTest::newRow("19") << 19 << "Hardware - Feed" << "Zelvorin::FeedHardwarePanel";
    QTest::newRow("20") << 20 << "Hardware - Network" << "Zelvorin::NetworkPanel";
    QTest::newRow("21") << 21 << "Hardware - Positioner" << "Zelvorin::PositionerPanel";
    // clang-format on
}

// A page is found by its index, shown under "group - item", and made once.
void TestSettingsView::pages()
{
    QFETCH(int, index);
    QFETCH(QString, header);
    QFETCH(QString, panel);

    SettingsView view(*bench->data, 0);
    view.show();
    view.setCurrentIndex(index);
    QCOMPARE(viewHeaderOf(view), header);
    // The class shows that the right kind of page was made, and the next check that it is the one
    // on display.
    QCOMPARE(pageClassOf(view.panel(index)), panel);
    QCOMPARE(shownPage(view), view.panel(index));
}

void TestSettingsView::openedAtAPageMadeTheFirst()
{
    // Opening at 13 makes that page and also page 0; page 11 stands for those not made until they
    // are visited.
    SettingsDialog dialog(*bench->data, 13);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(viewHeaderOf(*dialog.settingsView()), QStringLiteral("Hardware - Date & Time"));
    QVERIFY(dialog.settingsView()->panel(13));
    QVERIFY(dialog.settingsView()->panel(0));
    QVERIFY(!dialog.settingsView()->panel(11));
}

// Selecting in one list clears the others: one page is selected at a time.
void TestSettingsView::twoAzimuthPages()
{
    SettingsView view(*bench->data, 0);
    view.show();
    view.setCurrentIndex(5);
    QCOMPARE(viewHeaderOf(view), QStringLiteral("Mission - Azimuth"));
    view.setCurrentIndex(15);
    QCOMPARE(viewHeaderOf(view), QStringLiteral("Hardware - Azimuth"));
    QVERIFY(view.panel(5) != view.panel(15));
    // Each group has its own list with its own selection, so the sum over all lists shows whether
    // the Mission list let go of its item when the Hardware one was selected.
    int selected = 0;
    for (auto* list : view.findChildren<CollapsibleListWidget*>())
        selected += int(list->selectedItems().size());
    QCOMPARE(selected, 1);
}

void TestSettingsView::revisitReusesAndReloads()
{
    SettingsView view(*bench->data, 11);
    view.show();
    QWidget* track = view.panel(11);
    QVERIFY(track);
    view.setCurrentIndex(5);
    // Waits for the first loads to end, so that none of their getters is recorded after the clear.
    QVERIFY(loadsSettled(&view));
    bench->controller->clearCalls();
    view.setCurrentIndex(11);
    QCOMPARE(view.panel(11), track);
    QCOMPARE(shownPage(view), track);
    QVERIFY(loadsSettled(&view));
    // Eight getters are one full load of the track page, so the return reloads it exactly once.
    QCOMPARE(requests(*bench, "Track", "Get").size(), 8);
}

void TestSettingsView::sameOrUnknownIndexChangesNothing()
{
    SettingsView view(*bench->data, 11);
    view.show();
    QWidget* track = view.panel(11);
    QVERIFY(loadsSettled(&view));
    bench->controller->clearCalls();
    // Three cases that must do nothing: the page already shown, one past the last index of 21, and
    // a negative index.
    view.setCurrentIndex(11);
    view.setCurrentIndex(22);
    view.setCurrentIndex(-1);
    QCOMPARE(viewHeaderOf(view), QStringLiteral("Mission - Track"));
    QCOMPARE(shownPage(view), track);
    QVERIFY(!view.panel(22));
    // Gives a reload started by mistake the time to be recorded before the list is expected to be
    // empty.
    QVERIFY(loadsSettled(&view));
    QCOMPARE(requests(*bench, "Track", "Get"), QStringList());
}

void TestSettingsView::geometryRoundTrip()
{
    {
        // The inner scope destroys the dialog, so its geometry has to be stored by the time the
        // settings are read below.
        SettingsDialog dialog(*bench->data, 0);
        QCOMPARE(dialog.size(), QSize(800, 600));
        dialog.setGeometry(40, 50, 700, 500);
    }
    QSettings settings;
    QVERIFY(settings.contains(QStringLiteral("Client/dialog/settings/geometry")));
    SettingsDialog again(*bench->data, 0);
    // Only the size is compared, not the position.
    QCOMPARE(again.geometry().size(), QSize(700, 500));
}

// A left press on a group's header closes it and a second opens it; a right press does nothing.
void TestSettingsView::groupsCollapse()
{
    SettingsView view(*bench->data, 0);
    view.show();
    auto* tree = view.findChild<CollapsibleBoxTreeWidget*>();
    QTreeWidgetItem* mission = tree->topLevelItem(1);
    QCOMPARE(mission->text(0), QStringLiteral("Mission"));
    QVERIFY(mission->isExpanded());
    // Worked out once and used for all three presses. It stays valid because closing Mission moves
    // only what lies below its header.
    const QPoint header = tree->visualItemRect(mission).center();
    // Sent to the viewport, since that is the widget of an item view that receives mouse events
    // and whose coordinates visualItemRect uses.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, header);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, header);
    QVERIFY(mission->isExpanded());
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, header);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, header);
    QVERIFY(!mission->isExpanded());
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, header);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, header);
    QVERIFY(mission->isExpanded());
}

NORVEX_ISOLATED_TEST_MAIN(TestSettingsView)
#include "tst_settingsview.moc"
