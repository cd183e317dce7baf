/*
 * Runs GainWidget against a bench with a scripted controller and checks both the buttons and the
 * SetGain calls that arrive there. init() makes a new bench for each test, seeds the gain, logs
 * in, starts the status stream and last clears the call log. Each test lets the widget's loads
 * settle before it acts, so the checked button is known. An accepted click ends as one recorded
 * command; a refused one puts the confirmed mode back and opens an error box.
 */
#include "ui/widgets/GainWidget.h"
#include "ui/widgets/ModalLoop.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/SwitchButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "RecordedCommands.h"
#include "TestMain.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Ends in a slash so that a method name can be appended. On its own it selects the calls of this
// service in recordedCommands().
const std::string TrackService = "/Zelvorin.Norvex.Track.GrpcService/";
const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

// Gives null if no child has that name, and the callers use the result directly, so the object
// names are something the widget has to keep.
SwitchButton* button(GainWidget& widget, const char* name)
{
    return widget.findChild<SwitchButton*>(QString::fromLatin1(name));
}

} // namespace

class TestGainWidget : public QObject
{
    Q_OBJECT

public:
    explicit TestGainWidget(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void loadAndEvents();
    void pick();
    void refusal();
    void refusalWaitsForTheQuestionOpen();

private:
    // Empty when the tests may run; otherwise the reason given for skipping them.
    QString isolationError;
    std::unique_ptr<ModelBench> bench;
};

void TestGainWidget::initTestCase()
{
    // A skip in initTestCase() skips the whole class, so init() does not build a bench either.
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
}

void TestGainWidget::init()
{
    bench = std::make_unique<ModelBench>();
    QVERIFY(bench->addService<StatusClientService>());
    QVERIFY(bench->addService<TrackClientService>());
    QVERIFY(bench->startServing());
    Norvex::Track::SetGainRequest gain;
    gain.set_band(GB_C);
    gain.set_mode(GM_High);
    // The widgets for band C load this mode, so their tests start with hiButton checked and a
    // refused click has to return to GM_High.
    bench->controller->setValues(TrackService + "SetGain", gain);
    QVERIFY(bench->connectAndLogin());
    QVERIFY(bench->startStreams(StatusStream));
    // Drops whatever connecting and starting the stream recorded, so the tests count only their
    // own calls.
    bench->controller->clearCalls();
}

void TestGainWidget::cleanup()
{
    // Qt runs this after each test, when the test's local widgets, which were given *bench->data,
    // are already gone.
    bench.reset();
}

void TestGainWidget::loadAndEvents()
{
    GainWidget c(*bench->data, GB_C);
    GainWidget ls(*bench->data, GB_LS);
    QVERIFY(loadsSettle(c));
    QVERIFY(loadsSettle(ls));
    QCOMPARE(c.findChild<QLabel*>()->text(), QStringLiteral("C Gain"));
    QCOMPARE(ls.findChild<QLabel*>()->text(), QStringLiteral("L/S Gain"));
    QCOMPARE(c.mode(), int(GM_High));
    QVERIFY(button(c, "hiButton")->isChecked());
    c.onGainChanged(GB_LS, GM_Low); // the other band
    QVERIFY(button(c, "hiButton")->isChecked());
    c.onGainChanged(GB_C, GM_Medium);
    QVERIFY(button(c, "mdButton")->isChecked());
    QVERIFY(!button(c, "hiButton")->isChecked());
    // Gives a wrongly sent command time to arrive. A mode announced by the controller must move
    // the buttons without being sent back as a SetGain.
    QTest::qWait(100);
    QCOMPARE(recordedCommands(*bench->controller, TrackService), QStringList());
}

void TestGainWidget::pick()
{
    GainWidget c(*bench->data, GB_C);
    c.show();
    QVERIFY(loadsSettle(c));
    button(c, "hiButton")->click(); // already checked
    button(c, "loButton")->click();
    QVERIFY(bench->controller->waitForRequests(TrackService + "SetGain", 1, ModelBench::Timeout));
    QTest::qWait(100);
    // The list must hold exactly one entry, which also proves that the click on the checked button
    // sent nothing. The entry names no mode, so that is checked on the widget.
    QCOMPARE(recordedCommands(*bench->controller, TrackService), QStringList{QStringLiteral("SetGain band: GB_C")});
    QCOMPARE(c.mode(), int(GM_Low));
}

void TestGainWidget::refusal()
{
    CallScript script;
    script.statusCode = 3;
    // The tags must reach the operator as literal text, which the checks for PlainText and for the
    // unchanged description confirm.
    script.description = "<b>LNA</b> busy";
    bench->controller->script(TrackService + "SetGain", script);
    QWidget window;
    auto* c = new GainWidget(*bench->data, GB_C, &window);
    window.show();
    QVERIFY(loadsSettle(*c));
    button(*c, "mdButton")->click();
    QMessageBox* box = nullptr;
    // The refusal arrives asynchronously, so the search is repeated until it yields a box; the
    // assignment keeps the last result for the checks below.
    QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("gainErrorBox"))));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->text().startsWith(QStringLiteral("Failed to set LNA gain! ")));
    QVERIFY(box->text().contains(QStringLiteral("<b>LNA</b> busy")));
    // The confirmed mode is back on the buttons.
    QVERIFY(button(*c, "hiButton")->isChecked());
    QCOMPARE(c->mode(), int(GM_High));
    box->accept();
    // The closed box has to be deleted, not just hidden, since findChild() would still find a
    // hidden one.
    QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("gainErrorBox")));
}

// A refusal that lands while a question waits for the operator (Confirm Exit) neither blocks it
// nor shows over it: the box opens once the question is answered.
void TestGainWidget::refusalWaitsForTheQuestionOpen()
{
    CallScript script;
    script.statusCode = 3;
    script.description = "LNA busy";
    // Holds the refusal back so that the question is open by the time it lands.
    script.delay = std::chrono::milliseconds(300);
    script.times = 1;
    bench->controller->script(TrackService + "SetGain", script);
    QWidget window;
    auto* c = new GainWidget(*bench->data, GB_C, &window);
    window.show();
    QVERIFY(loadsSettle(*c));
    bool landedWhileAsking = false;
    bool shownWhileAsking = false;
    // Queued before askQuestion(), which does not return until it has an answer. The timer
    // therefore fires in the event loop that runs while the question is open.
    QTimer::singleShot(0, &window, [&] {
        QMessageBox* question = nullptr;
        // Other boxes may be children of the window as well; the property picks out the one that
        // waits for an answer.
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->property(ModalLoop::Waiting).toBool())
                question = box;
        QVERIFY(question);
        // The refusal lands while the question is open: the confirmed mode is back.
        landedWhileAsking = QTest::qWaitFor([c] { return button(*c, "hiButton")->isChecked(); }, 20000);
        // Only a visible error box counts against the test; one that exists but is still hidden is
        // fine.
        for (QMessageBox* box : window.findChildren<QMessageBox*>(QStringLiteral("gainErrorBox")))
            shownWhileAsking = shownWhileAsking || box->isVisible();
        // Answering lets askQuestion() return, so both flags must be set before this click.
        question->button(QMessageBox::Yes)->click();
    });
    button(*c, "mdButton")->click();
    const auto answer = askQuestion(&window, QStringLiteral("Confirm Exit"), QStringLiteral("Exit Norvex Client?"));
    QCOMPARE(answer, std::optional<QMessageBox::StandardButton>(QMessageBox::Yes));
    QVERIFY(landedWhileAsking);
    QVERIFY(!shownWhileAsking);
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("gainErrorBox"))) && box->isVisible());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    QVERIFY(box->text().endsWith(QStringLiteral("LNA busy")));
    box->accept();
    QTRY_VERIFY(!window.findChild<QMessageBox*>(QStringLiteral("gainErrorBox")));
}

NORVEX_ISOLATED_TEST_MAIN(TestGainWidget)
#include "tst_gainwidget.moc"
