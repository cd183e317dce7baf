// Renders the designates page of the Standard view, opened from the Manual row's settings button,
// with a few stored designates and one picked, against the controller double, into a PNG for the
// docs.
#include "services/DesignateClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/panels/AxisModePanel.h"
#include "ui/panels/DesignatesPanel.h"
#include "ui/settings/SettingsDialog.h"
#include "ui/windows/ControlWindow.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using Zelvorin::Norvex::Designate::Designate;

namespace {

const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";
const std::string Designates = "/Zelvorin.Norvex.Designate.GrpcService/";

// Writes the reason to stderr and hands back 1, so main() can end with return fail(...) and pass
// that on as the exit status of the process.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

// A resource that cannot be opened gives an empty string. The run then goes on without a style
// sheet instead of stopping.
QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Puts the same az and el into both hcs and look, so the two agree; serveDesignates() alters the
// result where an item needs another kind of position.
Designate designate(const std::string& guid, const std::string& name, double az, double el)
{
    Designate result;
    result.set_guid(guid);
    result.set_name(name);
    result.mutable_hcs()->set_az(az);
    result.mutable_hcs()->set_el(el);
    result.mutable_look()->set_az(az);
    result.mutable_look()->set_el(el);
    return result;
}

void serveDesignates(ControllerDouble& controller)
{
    Designate tower = designate("t", "Boresight Tower", 212.375, 1.25);
    // The helper has filled hcs, which is dropped here in favour of a gps position. The look
    // angles it set, 212.375 and 1.25, stay.
    tower.clear_hcs();
    tower.mutable_gps()->set_lat(47.3769);
    tower.mutable_gps()->set_lon(8.5417);
    // Built without the helper, because this item has look angles only: neither hcs nor gps is
    // set.
    Designate sun;
    sun.set_guid("sun");
    sun.set_name("Sun");
    sun.mutable_look()->set_az(145.082);
    sun.mutable_look()->set_el(38.5);
    std::vector<std::shared_ptr<const google::protobuf::Message>> items;
    // Five items in all. main() waits for exactly five rows and then picks row 3, so a change to
    // this list has to be carried over to both places.
    for (const Designate& item : {designate("s", "Stow", 0.0, 90.0), designate("p", "Park", 180.0, 5.0), tower,
                                  designate("c", "Calibration Horn", 33.125, 12.75), sun})
        items.push_back(std::make_shared<Designate>(item));
    controller.setStreamItems(Designates + "GetDesignates", items);
}

// Both axes in Manual, standing where they were last sent.
bool pushStatus(ModelBench& bench)
{
    Norvex::Status::Status status;
    // The time also marks this status: the wait at the end knows by it that the client has taken
    // over this message and not an earlier one.
    status.set_time(QDateTime::currentMSecsSinceEpoch());
    status.set_servomode(SM_On);
    const double position[] = {87.5, 22.25};
    for (int axis = 0; axis < 2; ++axis) {
        auto* entry = status.add_axis();
        entry->set_axis(Axis(axis));
        // Command and actual position get the same value, 87.5 for axis 0 and 22.25 for axis 1, so
        // the picture shows no position error.
        entry->set_positioncommand(position[axis]);
        entry->set_positionactual(position[axis]);
        auto* states = entry->mutable_modestate();
        states->set_standby(AOMS_Inactive);
        states->set_manual(AOMS_Active);
        states->set_slave(AOMS_Inactive);
        states->set_search(AOMS_Inactive);
        states->set_track(AOMS_Inactive);
        // Has to name the one mode set to AOMS_Active above, or the status would contradict
        // itself.
        entry->set_modeactive(AOM_Manual);
        entry->set_servookay(true);
    }
    // One status stream is expected to take the message, so the stream must be open before this is
    // called; any other count is a failure.
    if (bench.controller->push(StatusStream, status) != 1)
        return false;
    // Handling the message needs a running event loop, which qWaitFor() provides. It returns as
    // soon as the times match, or false after 10 seconds.
    return QTest::qWaitFor([&] { return bench.data->statusModel.status().time() == status.time(); }, 10000);
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: designates_screenshot OUTPUT-DIRECTORY"));
    // Looked at only after the usage check, so a wrong call gets the usage text even where the
    // isolation failed too.
    if (!isolation.isEmpty())
        return fail(isolation);
    // Made absolute before the bench exists, because the bench works in the controller's
    // directory: a relative argument would otherwise be looked up there and not where the program
    // was called.
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<MotionClientService>();
    bench.addService<DesignateClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    // The controller double has to be running to take the items, and they have to be in place
    // before the login starts the client's reads.
    serveDesignates(*bench.controller);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    // The designates arrive some time after the login. Waiting for all five rows makes sure that
    // row 3 exists when it is picked below.
    if (!QTest::qWaitFor([&] { return bench.data->designateModel.rowCount() == 5; }, 10000))
        return fail(QStringLiteral("the designates did not load"));
    if (!pushStatus(bench))
        return fail(QStringLiteral("the status did not reach the client"));
    app.setStyleSheet(styleSheet());

    ControlWindow window(*bench.data, 0);
    window.resize(1400, 900);
    window.show();
    QTest::qWait(400);
    auto* modes = window.findChild<AxisModePanel*>();
    if (!modes)
        return fail(QStringLiteral("no mode control panel in the standard view"));
    // The settings button of the Manual row.
    modes->findChild<QAbstractButton*>(QStringLiteral("settings0"))->click();
    QTest::qWait(200);
    // findChild() also finds hidden widgets, so finding the panel does not prove that the click
    // opened its page; isVisible() does.
    auto* panel = window.findChild<DesignatesPanel*>();
    if (!panel || !panel->isVisible())
        return fail(QStringLiteral("the designates page did not show"));
    // Rows count from zero, so this is the fourth of the five. It is set on the list's view, as a
    // click would do, and both pictures below show the selection.
    panel->list()->setCurrentIndex(bench.data->designateModel.index(3, 0));
    QTest::qWait(200);
    if (!panel->grab().save(output.filePath(QStringLiteral("designates-panel.png"))))
        return fail(QStringLiteral("could not write designates-panel.png"));
    if (!window.grab().save(output.filePath(QStringLiteral("standard-view-designates.png"))))
        return fail(QStringLiteral("could not write standard-view-designates.png"));

    // The designates settings page, whose columns hold the details whole.
    SettingsDialog settings(*bench.data, 4);
    settings.resize(800, 600);
    settings.show();
    QTest::qWait(500);
    if (!settings.grab().save(output.filePath(QStringLiteral("settings-designates.png"))))
        return fail(QStringLiteral("could not write settings-designates.png"));
    return 0;
}
