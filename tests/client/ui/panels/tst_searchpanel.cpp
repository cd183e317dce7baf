/*
 * Runs a SearchPanel against a controller double and checks both directions: what the panel shows
 * after a load or an event, and which commands it sends back. init() gives each test a fresh
 * ModelBench, the test builds a panel on its data, and loadOver() serves patterns, logs in and
 * starts the streams. Results are read from the panel's child widgets, found by object name, and
 * from recordedCommands(), which lists the calls as text. Refused calls and the contents of the
 * steps combos are driven by two case tables whose rows reach the tests by index.
 */
#include "ui/panels/SearchPanel.h"
#include "services/SearchClientService.h"
#include "ui/widgets/ErrorDialog.h"

#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>

#include <functional>
#include <limits>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Search::Search;

namespace {

// Ends in a slash because method names are appended to it directly, here and in the scripts below.
const std::string SearchService = "/Zelvorin.Norvex.Search.GrpcService/";
// Built from SearchService, so it must stay below it: constants in one source file are initialised
// from top to bottom.
const std::string SearchEvents = SearchService + "GetEvents";

// Radius and velocity are the same for each pattern (2.5/1.5 and 4/3), and later checks rely on
// that, such as the azimuth radius of 2.5. The counts are doubles so that a case can pass NaN.
Search pattern(const std::string& uid, const std::string& name, std::vector<int> azSteps, std::vector<int> elSteps,
               double azCount, double elCount)
{
    Search search;
    search.set_uid(uid);
    search.set_name(name);
    search.mutable_radius()->set_az(2.5);
    search.mutable_radius()->set_el(1.5);
    search.mutable_velocity()->set_az(4.0);
    search.mutable_velocity()->set_el(3.0);
    search.mutable_steps()->set_az(azCount);
    search.mutable_steps()->set_el(elCount);
    // An empty vector leaves the field empty, which is how the cases without allowable steps are
    // made.
    for (const int value : azSteps)
        search.mutable_allowablesteps()->add_az(value);
    for (const int value : elSteps)
        search.mutable_allowablesteps()->add_el(value);
    return search;
}

// Call it before the streams start, since the load reads these items. Each pattern is copied into
// its own shared message, so the caller may pass temporaries.
void serveSearches(ControllerDouble& controller, const std::vector<Search>& searches)
{
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    for (const Search& search : searches)
        items.push_back(std::make_shared<Search>(search));
    controller.setStreamItems(SearchService + "GetAllSearches", items);
}

// What the error dialog showed, read from its own event loop before it is closed.
struct ErrorSeen
{
    // Stays false when no ErrorDialog came up, so a missing dialog fails the test instead of
    // leaving empty texts to compare.
    bool shown = false;
    // Starts at a value the test does not expect, so it has to come from the dialog itself.
    Qt::WindowModality modality = Qt::NonModal;
    QString title;
    QString message;
    QString errors;
};

// Must be called before the click that raises the dialog, because the dialog's own event loop
// holds up the code after the click. The timer keeps a reference to seen, which therefore has to
// outlive it.
void readErrorDialog(ErrorSeen& seen)
{
    // Has no parent, since it must go on ticking while the dialog is up; it deletes itself after
    // the first modal widget it meets.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before the dialog is touched, so one dialog is read only once.
        poll->stop();
        poll->deleteLater();
        // Another kind of modal widget is closed as well but leaves shown false, so the test fails
        // rather than hangs.
        if (auto* dialog = qobject_cast<ErrorDialog*>(modal)) {
            seen.shown = true;
            seen.modality = dialog->windowModality();
            seen.title = dialog->windowTitle();
            seen.message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
            seen.errors = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
        }
        modal->close();
    });
    poll->start(10);
}

// A refusal of one of Apply's calls and the line the operator reads for it.
struct RefusalCase
{
    const char* tag;
    // Only the method name; the test puts SearchService in front of it.
    const char* method;
    // Set when the controller answers with a refusal code; empty when the call itself fails, and
    // then error holds the gRPC status.
    std::optional<int> code;
    std::string description;
    grpc::Status error;
    // Compared exactly, so HTML in a description must appear escaped: <b> is expected as
    // &lt;b&gt;.
    QString line;
};

// The table is built once and returned by reference, so an index handed out by refusals_data()
// means the same row in refusals().
const std::vector<RefusalCase>& refusalCases()
{
    // Code 10 with a description shows that description, while code 4 without one falls back to
    // "Unknown Error (4)". The rows with a gRPC status leave the code empty.
    static const std::vector<RefusalCase> cases = {
        {"code and description", "SetSearchRadius", 10, "radius too large", grpc::Status::OK,
         "Az Radius - radius too large"},
        {"rich text from the controller", "SetActiveSearch", 3, "<b>busy</b>", grpc::Status::OK,
         "Active Search - &lt;b&gt;busy&lt;/b&gt;"},
        {"code without description", "SetSearchSteps", 4, "", grpc::Status::OK, "Az Steps - Unknown Error (4)"},
        {"permission denied", "SetSearchVelocity", std::nullopt, "",
         grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "no"), "Az Velocity - Permission Denied!"},
        {"transport failure", "SetSearchVelocity", std::nullopt, "",
         grpc::Status(grpc::StatusCode::UNAVAILABLE, "link down"),
         "Az Velocity - The connection to the controller was lost (link down). Sent, not answered: the controller "
         "may have carried it out."},
    };
    return cases;
}

// The items a steps combo offers for a pattern, which it shows, and whether it can be changed.
struct StepsCase
{
    const char* tag;
    // The allowable steps of the elevation axis only; the test keeps azimuth fixed.
    std::vector<int> allowed;
    double steps;
    QStringList items;
    QString current;
    bool enabled;
};

const std::vector<StepsCase>& stepsCases()
{
    // A count of 5 with 2, 4 and 8 allowed falls back to the first item, "2". With nothing
    // allowed, a count of 6 becomes the single item "6" and the combo is disabled, as there is
    // nothing to choose.
    static const std::vector<StepsCase> cases = {
        {"count among the allowed", {2, 4, 8}, 4, {"2", "4", "8"}, "4", true},
        {"count not among the allowed", {2, 4, 8}, 5, {"2", "4", "8"}, "2", true},
        {"nothing allowed: its own count alone", {}, 6, {"6"}, "6", false},
        {"nothing allowed, NaN count", {}, std::numeric_limits<double>::quiet_NaN(), {"nan"}, "nan", false},
    };
    return cases;
}

} // namespace

// Qt Test runs the private slots in order of declaration, with init() and cleanup() around each
// test and each data row. The slots ending in _data supply the rows for the slot of the same name.
class TestSearchPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestSearchPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void applySendsSevenCallsInOrder();
    void refusals_data();
    void refusals();
    void stepsCombo_data();
    void stepsCombo();
    void stepsOfTheEarlierPatternAreNotSent();
    void followsTheController();
    void builtAfterTheLoadShowsTheActivePattern();
    void nanAndRichTextShownSafely();
    void withoutServiceApplyDoesNothing();

private:
    bool loadOver(const std::vector<Search>& searches);

    // Empty when the tests may run; otherwise the reason for which they are all skipped.
    QString isolationError;
    // Replaced for each test and data row, so scripts and recorded calls do not carry over.
    std::unique_ptr<ModelBench> bench;
};

// A skip in initTestCase() skips the whole class, not just this slot.
void TestSearchPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestSearchPanel::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<SearchClientService>());
}

// Panels are locals of the tests, so they are gone before the data they refer to is destroyed
// here.
void TestSearchPanel::cleanup()
{
    bench.reset();
}

// Serves the patterns first, so that the load finds them. It returns a bool because QVERIFY would
// only leave this helper and let the test carry on; callers wrap it in QVERIFY. It works whether
// the panel is built before or after it.
bool TestSearchPanel::loadOver(const std::vector<Search>& searches)
{
    serveSearches(*bench->controller, searches);
    return bench->connectAndLogin() && bench->startStreams(SearchEvents);
}

void TestSearchPanel::applySendsSevenCallsInOrder()
{
    SearchPanel panel(*bench->data);
    QVERIFY(loadOver({pattern("s1", "Spiral", {2, 4}, {1, 3}, 4, 3), pattern("s2", "Raster", {5}, {7}, 5, 7)}));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("search"));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->currentText(), QStringLiteral("Spiral"));
    // Loading and showing send nothing.
    QVERIFY(recordedCommands(*bench->controller, SearchService).isEmpty());

    // Picking a pattern only shows it; s2 becomes the active one with Apply.
    combo->setCurrentIndex(1);
    // The values sit at the ends of the editors' ranges: 100 and 0.1 for velocity, 89.9 and 0 for
    // radius. A narrower range would clamp them and change the recorded text.
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("azimuthVelocity"))->setValue(100);
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("elevationVelocity"))->setValue(0.1);
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("azimuthRadius"))->setValue(89.9);
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("elevationRadius"))->setValue(0);
    QVERIFY(recordedCommands(*bench->controller, SearchService).isEmpty());

    panel.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    // Fields at their default value are not printed. The azimuth calls therefore show no axis, and
    // the elevation radius of 0 leaves just "axis: El".
    QCOMPARE(recordedCommands(*bench->controller, SearchService),
             QStringList({"SetActiveSearch uid: \"s2\"", "SetSearchVelocity uid: \"s2\" velocity: 100",
                          "SetSearchVelocity uid: \"s2\" axis: El velocity: 0.1",
                          "SetSearchRadius uid: \"s2\" radius: 89.9", "SetSearchRadius uid: \"s2\" axis: El",
                          "SetSearchSteps uid: \"s2\" steps: 5", "SetSearchSteps uid: \"s2\" axis: El steps: 7"}));
    QVERIFY(!panel.findChild<ErrorDialog*>());
}

void TestSearchPanel::refusals_data()
{
    // The column holds an index, so the case struct needs no registration as a Qt metatype.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(refusalCases().size()); ++i)
        QTest::addRow("%s", refusalCases()[size_t(i)].tag) << i;
}

// A refused call gives one line; the other calls are still made, and the dialog shows once.
void TestSearchPanel::refusals()
{
    QFETCH(int, index);
    const RefusalCase& found = refusalCases()[size_t(index)];
    SearchPanel panel(*bench->data);
    // The load runs before the script is set, so the refusal is met by Apply alone.
    QVERIFY(loadOver({pattern("s1", "Spiral", {2}, {3}, 2, 3)}));
    CallScript script;
    script.statusCode = found.code;
    script.description = found.description;
    script.error = found.error;
    // Refuses one call only. Velocity, radius and steps are each sent for azimuth first and then
    // elevation, so the azimuth call takes the refusal and the expected lines start with "Az".
    script.times = 1;
    bench->controller->script(SearchService + found.method, script);

    ErrorSeen error;
    readErrorDialog(error);
    panel.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());

    QVERIFY(error.shown);
    QCOMPARE(error.modality, Qt::WindowModal);
    QCOMPARE(error.title, QStringLiteral("Error Occurred"));
    // Only a refusal heads the report as a failure; a setter the link cut may have been stored.
    QCOMPARE(error.message, found.error.error_code() == grpc::StatusCode::UNAVAILABLE
                                ? CallOutcome::notAnsweredHeading()
                                : QStringLiteral("Failed to set search settings. The following errors occurred: <br>"));
    QCOMPARE(error.errors, found.line);
    // Seven is the full set of Apply's calls, so a refusal in the middle did not stop those after
    // it.
    QCOMPARE(recordedCommands(*bench->controller, SearchService).size(), 7);
}

void TestSearchPanel::stepsCombo_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(stepsCases().size()); ++i)
        QTest::addRow("%s", stepsCases()[size_t(i)].tag) << i;
}

void TestSearchPanel::stepsCombo()
{
    QFETCH(int, index);
    const StepsCase& found = stepsCases()[size_t(index)];
    SearchPanel panel(*bench->data);
    // Azimuth gets fixed steps {1, 2}. Its combo must still be enabled at the end, even when
    // elevation has none, which shows that the axes are handled apart.
    QVERIFY(loadOver({pattern("s1", "Spiral", {1, 2}, found.allowed, 2, found.steps)}));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("elevationSteps"));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, found.items);
    QCOMPARE(combo->currentText(), found.current);
    QCOMPARE(combo->isEnabled(), found.enabled);
    QVERIFY(panel.findChild<QComboBox*>(QStringLiteral("azimuthSteps"))->isEnabled());
}

// A pattern without allowable steps sends its own count, not the one the earlier pattern's
// items showed.
void TestSearchPanel::stepsOfTheEarlierPatternAreNotSent()
{
    SearchPanel panel(*bench->data);
    // The first pattern shows 9 on both axes; the second allows nothing and has counts 3 and 0. A
    // leftover 9 in either combo would turn up in the commands.
    QVERIFY(loadOver({pattern("s1", "Spiral", {8, 9}, {8, 9}, 9, 9), pattern("s2", "Box", {}, {}, 3, 0)}));
    panel.findChild<QComboBox*>(QStringLiteral("search"))->setCurrentIndex(1);
    panel.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(bench->settle());
    const QStringList commands = recordedCommands(*bench->controller, SearchService);
    // Skips the active search, two velocity and two radius calls. What is left is the two steps
    // calls; the elevation count of 0 is not printed.
    QCOMPARE(commands.mid(5),
             QStringList({"SetSearchSteps uid: \"s2\" steps: 3", "SetSearchSteps uid: \"s2\" axis: El"}));
}

// The combo follows the active pattern the controller announces; an update of the shown
// pattern replaces the edits. None of it is sent back.
void TestSearchPanel::followsTheController()
{
    SearchPanel panel(*bench->data);
    QVERIFY(loadOver({pattern("s1", "Spiral", {2}, {3}, 2, 3), pattern("s2", "Raster", {5}, {7}, 5, 7)}));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("search"));
    auto* radius = panel.findChild<QDoubleSpinBox*>(QStringLiteral("azimuthRadius"));

    Norvex::Search::Event event;
    event.set_type(Norvex::Search::Event::ActiveSearchChanged);
    // Only the uid is sent, so the steps checked below must come from the pattern loaded earlier.
    event.mutable_search()->set_uid("s2");
    QCOMPARE(bench->controller->push(SearchEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(combo->currentIndex(), 1, int(ModelBench::Timeout.count()));
    QCOMPARE(panel.findChild<QComboBox*>(QStringLiteral("azimuthSteps"))->currentText(), QStringLiteral("5"));

    // An edit that was not applied; the update pushed next has to replace this 10 with 12.25.
    radius->setValue(10);
    Search changed = pattern("s2", "Raster", {5}, {7}, 5, 7);
    changed.mutable_radius()->set_az(12.25);
    event.set_type(Norvex::Search::Event::SearchRadiusChanged);
    *event.mutable_search() = changed;
    QCOMPARE(bench->controller->push(SearchEvents, event), 1);
    QTRY_COMPARE_WITH_TIMEOUT(radius->value(), 12.25, int(ModelBench::Timeout.count()));
    QVERIFY(recordedCommands(*bench->controller, SearchService).isEmpty());
}

// As on each return to the Standard view: the active pattern, not the first, and nothing sent.
void TestSearchPanel::builtAfterTheLoadShowsTheActivePattern()
{
    Norvex::Search::SearchReply active;
    active.mutable_search()->set_uid("s2");
    CallScript script;
    script.reply = std::make_shared<Norvex::Search::SearchReply>(active);
    // Scripted before the load, which asks for the active pattern.
    bench->controller->script(SearchService + "GetActiveSearch", script);
    QVERIFY(loadOver({pattern("s1", "Spiral", {2}, {3}, 2, 3), pattern("s2", "Raster", {5, 6}, {7}, 6, 7)}));
    SearchPanel panel(*bench->data);
    QCOMPARE(panel.findChild<QComboBox*>(QStringLiteral("search"))->currentText(), QStringLiteral("Raster"));
    // The count 6 is the second allowed item, so showing merely the first one would give "5" and
    // fail.
    QCOMPARE(panel.findChild<QComboBox*>(QStringLiteral("azimuthSteps"))->currentText(), QStringLiteral("6"));
    QCOMPARE(panel.findChild<QDoubleSpinBox*>(QStringLiteral("azimuthRadius"))->value(), 2.5);
    QVERIFY(recordedCommands(*bench->controller, SearchService).isEmpty());
}

void TestSearchPanel::nanAndRichTextShownSafely()
{
    SearchPanel panel(*bench->data);
    Search odd = pattern("s1", "<img src=x>Spiral", {2}, {3}, 2, 3);
    // One value that is not a number and one that is infinite, on different axes and different
    // editors.
    odd.mutable_radius()->set_az(std::numeric_limits<double>::quiet_NaN());
    odd.mutable_velocity()->set_el(std::numeric_limits<double>::infinity());
    QVERIFY(loadOver({odd}));
    auto* combo = panel.findChild<QComboBox*>(QStringLiteral("search"));
    // The combo must show the name with its tags as plain characters.
    QCOMPARE(combo->currentText(), QStringLiteral("<img src=x>Spiral"));
    auto* radius = panel.findChild<QDoubleSpinBox*>(QStringLiteral("azimuthRadius"));
    auto* velocity = panel.findChild<QDoubleSpinBox*>(QStringLiteral("elevationVelocity"));
    // Shown within the editors' ranges, so Apply never sends a NaN back.
    QVERIFY(radius->value() >= 0.0 && radius->value() <= 89.9);
    QVERIFY(velocity->value() >= 0.1 && velocity->value() <= 100.0);
    panel.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    for (const QString& line : recordedCommands(*bench->controller, SearchService))
        QVERIFY2(!line.contains(QLatin1String("nan")) && !line.contains(QLatin1String("inf")), qPrintable(line));
}

void TestSearchPanel::withoutServiceApplyDoesNothing()
{
    // Drops the bench with the service before the bare one is built. cleanup() runs again after
    // the test, where resetting an empty pointer does nothing.
    cleanup();
    // No service is added here, yet the panel must still build and its button must do nothing,
    // without an error dialog.
    ModelBench bare;
    SearchPanel panel(*bare.data);
    QVERIFY(bare.connectAndLogin());
    panel.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    QVERIFY(recordedCommands(*bare.controller, SearchService).isEmpty());
    QVERIFY(!panel.findChild<ErrorDialog*>());
}

NORVEX_ISOLATED_TEST_MAIN(TestSearchPanel)

#include "tst_searchpanel.moc"
