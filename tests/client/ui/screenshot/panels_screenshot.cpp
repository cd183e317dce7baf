// Renders the mode control panel, the search, slave and camera pages beside it, the Standard view
// on its search page, a refused command's report and two reports landing together, and the Motion
// Test view, against the controller double with a running antenna, into PNGs for the docs.
#include "services/MotionClientService.h"
#include "services/SearchClientService.h"
#include "services/SlaveClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/CameraPanel.h"
#include "ui/views/StandardView.h"
#include "ui/widgets/ConscanWidget.h"
#include "ui/windows/ControlWindow.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "TwoAxisAntenna.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStackedWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
// The service constants end in a slash, and a method name is appended where they are used;
// StatusStream above is a whole method path already.
const std::string Motion = "/Zelvorin.Norvex.Motion.GrpcService/";
const std::string Search = "/Zelvorin.Norvex.Search.GrpcService/";
const std::string Slave = "/Zelvorin.Norvex.Slave.GrpcService/";

// Used as return fail(...) in main(), which makes the 1 the exit status.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Copies the message to the heap and returns it as the base type that the controller double's
// scripts and stream items hold. The original can be a temporary or be changed afterwards without
// touching what is served.
template <class Message>
std::shared_ptr<const google::protobuf::Message> shared(const Message& message)
{
    return std::make_shared<Message>(message);
}

// Elevation gets half of the azimuth radius and velocity: "spiral" with 2.5 and 1.5 has 1.25 and
// 0.75 in elevation. The step counts, 4 and 3, have to be among the allowable ones listed below
// them, which they are.
Norvex::Search::Search pattern(const std::string& uid, const std::string& name, double radius, double velocity)
{
    Norvex::Search::Search search;
    search.set_uid(uid);
    search.set_name(name);
    search.mutable_radius()->set_az(radius);
    search.mutable_radius()->set_el(radius / 2);
    search.mutable_velocity()->set_az(velocity);
    search.mutable_velocity()->set_el(velocity / 2);
    search.mutable_steps()->set_az(4);
    search.mutable_steps()->set_el(3);
    for (const int steps : {2, 4, 6, 8})
        search.mutable_allowablesteps()->add_az(steps);
    for (const int steps : {1, 3, 5})
        search.mutable_allowablesteps()->add_el(steps);
    return search;
}

// Sets up what the search and slave pages will read. It runs before the login, so that no read can
// reach the controller double ahead of its data.
void serveMissions(ControllerDouble& controller)
{
    controller.setStreamItems(Search + "GetAllSearches", {shared(pattern("spiral", "Spiral", 2.5, 1.5)),
                                                          shared(pattern("raster", "Raster", 5, 3))});
    Norvex::Search::SearchReply active;
    // Only the uid is given, and it has to match one of the two patterns above for the page to
    // have an active entry.
    active.mutable_search()->set_uid("raster");
    CallScript search;
    search.reply = shared(active);
    controller.script(Search + "GetActiveSearch", search);

    Norvex::Slave::GetProvidersReply provider;
    provider.mutable_provider()->set_id("eth");
    provider.mutable_provider()->set_name("Ethernet");
    controller.setStreamItems(Slave + "GetProviders", {shared(provider)});
    std::vector<std::shared_ptr<const google::protobuf::Message>> sources;
    for (const char* name : {"Range radar", "GPS relay", "Tracker 2"}) {
        Norvex::Slave::GetSourcesReply reply;
        // The name serves as the id too, which is why the active source below is chosen with "GPS
        // relay". The provider id "eth" ties each source to the one provider served above.
        reply.mutable_source()->set_id(name);
        reply.mutable_source()->set_name(name);
        reply.mutable_source()->set_providerid("eth");
        sources.push_back(shared(reply));
    }
    controller.setStreamItems(Slave + "GetSources", sources);
    Norvex::Slave::GetActiveSourceReply slave;
    slave.mutable_source()->set_id("GPS relay");
    CallScript source;
    source.reply = shared(slave);
    controller.script(Slave + "GetActiveSource", source);
}

// A moving antenna searching in azimuth, in Manual on elevation, with every mode available.
bool pushStatus(ModelBench& bench)
{
    TwoAxisAntenna antenna;
    Norvex::Motion::MovePositionRequest move;
    move.set_axis(Az);
    move.set_position(120.0);
    move.set_velocity(4.0);
    antenna.command(move);
    Norvex::Status::Status status;
    // Forty steps of 50 ms move the antenna through two seconds of its own time, so the status
    // shows it under way to 120. Only the status of the last step is kept.
    for (int step = 0; step < 40; ++step)
        status = antenna.step(std::chrono::milliseconds(50));
    // Replaces the antenna's own time with the present one, which the wait at the end uses to
    // recognise this message in the client's model.
    status.set_time(QDateTime::currentMSecsSinceEpoch());
    status.set_servomode(SM_On);
    for (int axis = 0; axis < 2; ++axis) {
        // Changes the entries that the antenna has put in, rather than adding new ones, so the
        // status must already hold both axes.
        auto* entry = status.mutable_axis(axis);
        auto* states = entry->mutable_modestate();
        states->set_standby(AOMS_Inactive);
        states->set_manual(axis == 1 ? AOMS_Active : AOMS_Inactive);
        states->set_slave(AOMS_Inactive);
        states->set_search(axis == 0 ? AOMS_Active : AOMS_Inactive);
        // Axis 0 searches with automatic acquisition on and its track mode in transition, while
        // axis 1 is in Manual. One picture thus shows the active, inactive and transition states.
        states->set_track(axis == 0 ? AOMS_Transition : AOMS_Inactive);
        entry->set_modeactive(axis == 0 ? AOM_Search : AOM_Manual);
        entry->set_autoacquireenabled(axis == 0);
        entry->set_servookay(true);
    }
    // The count has to be 1, one open status stream; without a stream there is nothing to wait
    // for.
    if (bench.controller->push(StatusStream, status) != 1)
        return false;
    return QTest::qWaitFor([&] { return bench.data->statusModel.status().time() == status.time(); }, 10000);
}

// Accepts null, so callers can pass the result of findChild() directly: a widget that was not
// found, reads that do not settle and a file that cannot be written all give false. The order
// matters, as each condition guards the next.
bool save(QWidget* widget, const QDir& output, const char* file)
{
    // The panel's reads land first, then it is drawn.
    return widget && loadsSettle(*widget) && widget->grab().save(output.filePath(QLatin1String(file)));
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: panels_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    // Resolved against the caller's directory here, before the bench starts to work in the
    // controller's.
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<MotionClientService>();
    bench.addService<SearchClientService>();
    bench.addService<SlaveClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    serveMissions(*bench.controller);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    if (!pushStatus(bench))
        return fail(QStringLiteral("the status did not reach the client"));
    app.setStyleSheet(styleSheet());

    {
        // The block ends this window before the later ones are made, so they do not share the
        // screen or the error dialogs below.
        ControlWindow window(*bench.data, 0);
        window.resize(1400, 900);
        window.show();
        QTest::qWait(400);
        auto* modes = window.findChild<AxisModePanel*>();
        if (!modes)
            return fail(QStringLiteral("no mode control panel in the standard view"));
        if (!save(modes, output, "axis-mode-panel.png"))
            return fail(QStringLiteral("could not write axis-mode-panel.png"));

        modes->findChild<QAbstractButton*>(QStringLiteral("settings1"))->click();
        QTest::qWait(200);
        if (!save(window.findChild<QWidget*>(QStringLiteral("SlavePanel")), output, "slave-panel.png"))
            return fail(QStringLiteral("could not write slave-panel.png"));

        modes->findChild<QAbstractButton*>(QStringLiteral("settings2"))->click();
        QTest::qWait(200);
        if (!save(window.findChild<QWidget*>(QStringLiteral("SearchPanel")), output, "search-panel.png"))
            return fail(QStringLiteral("could not write search-panel.png"));
        // Taken while the search page opened by the last click is still showing.
        if (!save(&window, output, "standard-view-search.png"))
            return fail(QStringLiteral("could not write standard-view-search.png"));

        // Standby refused, as for a user who may only watch: the window the operator then reads.
        CallScript denied;
        // The presses further down, for the two reports side by side, set no script of their own
        // and count on this refusal as well.
        denied.error = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "view only");
        bench.controller->script(Motion + "SetOpMode", denied);
        bool refusalSaved = false;
        // A timer looks for the dialog because its moment is not known. It is started before the
        // click, and its ticks run while qWaitFor() below keeps the event loop going.
        auto* poll = new QTimer(&window);
        QObject::connect(poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ErrorDialog*>(top);
                if (!dialog || !dialog->isVisible())
                    continue;
                // Stopped first, because qWait() and save() run the event loop again: a further
                // tick would enter this handler a second time for the same dialog.
                poll->stop();
                QTest::qWait(200);
                // If the file cannot be written this stays false with the timer stopped, so the
                // wait below runs out and main() reports the failure. The dialog is closed either
                // way and cannot turn up in the next picture.
                refusalSaved = save(dialog, output, "command-refused.png");
                dialog->close();
            }
        });
        poll->start(50);
        modes->findChild<QAbstractButton*>(QStringLiteral("mode1Axis0"))->click();
        // The command goes out off the GUI thread; its refusal opens the window when it lands.
        const bool landed = QTest::qWaitFor([&refusalSaved] { return refusalSaved; }, 10000);
        // The handler holds references to locals of this block, while the timer belongs to the
        // window, which outlives them. Deleting it here means no tick can come after they are
        // gone.
        delete poll;
        if (!landed)
            return fail(QStringLiteral("could not write command-refused.png"));

        // Both axes' Standby pressed into a stall and refused together: the two reports side by
        // side, neither over the other, taken from the screen, as each is a window of its own.
        bench.controller->setStalled(true);
        modes->findChild<QAbstractButton*>(QStringLiteral("mode1Axis0"))->click();
        modes->findChild<QAbstractButton*>(QStringLiteral("mode1Axis1"))->click();
        // Gives both commands time to go out while the controller is silent, so their refusals are
        // held back and arrive together once it answers again.
        QTest::qWait(300);
        bool pairSaved = false;
        auto* pairPoll = new QTimer(&window);
        QObject::connect(pairPoll, &QTimer::timeout, [&] {
            QList<ErrorDialog*> shown;
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<ErrorDialog*>(top); dialog && dialog->isVisible())
                    shown << dialog;
            // With one report shown so far the handler just returns and the timer looks again 50
            // ms later.
            if (shown.size() < 2)
                return;
            pairPoll->stop();
            QTest::qWait(300);
            // Starts as a null rectangle, and uniting that with the first frame gives the frame
            // itself. frameGeometry() includes the window's border and title bar, which geometry()
            // would leave out.
            QRect area;
            for (ErrorDialog* dialog : shown)
                area |= dialog->frameGeometry();
            // Adds a margin of 8 pixels. Near the edge of the screen this can reach outside it,
            // for example from 0 to -8 on the left, which is why the copy below is cut to the
            // screen's rectangle.
            area.adjust(-8, -8, 8, 8);
            // Window 0 stands for the whole screen. Grabbing the dialogs one by one would not show
            // how they lie beside each other.
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            pairSaved = screen.copy(area.intersected(screen.rect())).save(output.filePath(QStringLiteral("reports-side-by-side.png")));
            for (ErrorDialog* dialog : shown)
                dialog->close();
        });
        // Polling begins before the controller is released, so the handler is in place when the
        // two reports land.
        pairPoll->start(50);
        bench.controller->setStalled(false);
        const bool pairLanded = QTest::qWaitFor([&pairSaved] { return pairSaved; }, 15000);
        // Done before the result is looked at, so that the early return leaves no timer with
        // references to locals of this block either.
        delete pairPoll;
        if (!pairLanded)
            return fail(QStringLiteral("could not write reports-side-by-side.png"));
    }

    {
        // The camera page has no button in the Standard view; shown here with the two conscan rows
        // the RSSI panel keeps hidden.
        QWidget sheet;
        // The selector names the sheet by its object name, so the white background applies to the
        // sheet only and is not inherited by the panels on it.
        sheet.setStyleSheet(QStringLiteral("QWidget#cameraSheet { background: white; }"));
        sheet.setObjectName(QStringLiteral("cameraSheet"));
        auto* column = new QVBoxLayout(&sheet);
        // Adding a widget to the layout makes the sheet its parent, so the panel and both rows are
        // deleted with the sheet at the end of the block.
        column->addWidget(new CameraPanel(*bench.data));
        column->addWidget(new ConscanWidget(*bench.data, 0));
        column->addWidget(new ConscanWidget(*bench.data, 1));
        sheet.resize(420, 220);
        sheet.show();
        QTest::qWait(200);
        if (!save(&sheet, output, "camera-panel.png"))
            return fail(QStringLiteral("could not write camera-panel.png"));
    }

    {
        // The second argument picks the view: 5 is the Motion Test view here, as 0 was the
        // Standard view above.
        ControlWindow window(*bench.data, 5);
        window.resize(1100, 500);
        window.show();
        QTest::qWait(300);
        if (!save(&window, output, "motion-test-view.png"))
            return fail(QStringLiteral("could not write motion-test-view.png"));
    }
    return 0;
}
