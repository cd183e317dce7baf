// Renders the logged-in control window against the controller double into a PNG, for the docs, and
// beside it controller-not-answering.png: the same window once the controller stops answering its
// keep-alives, and control-window-unread.png: logged in again where the system name and the log
// switch could not be read.
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/LogClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "connection/ControllerWatch.h"
#include "ui/windows/ControlWindow.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

const std::string StatusStream = "/Zelvorin.Norvex.Status.GrpcService/GetStatus";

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

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: controlwindow_screenshot OUTPUT.png"));
    if (!isolation.isEmpty())
        return fail(isolation);

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<LocationClientService>();
    bench.addService<DehydratorClientService>();
    bench.addService<LogClientService>();
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    bench.controller->runAntenna(20.0);

    app.setStyleSheet(styleSheet());
    ControlWindow window(*bench.data, 0);
    window.resize(1280, 800);
    window.show();
    if (!loadsSettle(window))
        return fail(QStringLiteral("the window's reads did not land"));
    QTest::qWait(3000);

    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!window.grab().save(output))
        return fail(QStringLiteral("could not write %1").arg(output));

    // The controller goes silent: it keeps its connection but sends nothing, statuses included.
    bench.controller->setStalled(true);
    const std::shared_ptr<ControllerWatch> watch = bench.data->clientChannel.watch();
    auto* notice = window.findChild<QLabel*>(QStringLiteral("notAnswering"));
    if (!notice || !QTest::qWaitFor([&] { return watch->isNotAnswering() && notice->isVisible(); }, 10000))
        return fail(QStringLiteral("the window did not say that the controller is not answering"));
    QTest::qWait(500);
    const QString silentOutput = QFileInfo(output).dir().filePath(QStringLiteral("controller-not-answering.png"));
    if (!window.grab().save(silentOutput))
        return fail(QStringLiteral("could not write %1").arg(silentOutput));
    bench.controller->setStalled(false);

    // The controller refuses two single-value reads of the login: the fields say they are unread.
    CallScript refusal;
    refusal.error = grpc::Status(grpc::StatusCode::UNAVAILABLE, "busy");
    bench.controller->script("/Zelvorin.Norvex.System.GrpcService/GetSystemName", refusal);
    bench.controller->script("/Zelvorin.Norvex.Log.GrpcService/GetEnable", refusal);
    bench.data->clientChannel.disconnectFromHost();
    if (!bench.connectAndLogin() || !bench.startStreams(StatusStream))
        return fail(QStringLiteral("could not log in to the controller double again"));
    auto* system = window.findChild<QLabel*>(QStringLiteral("system"));
    if (!system || !QTest::qWaitFor([&] { return system->text().contains(QLatin1String("not read")); }, 10000))
        return fail(QStringLiteral("the status bar did not say that the system name is unread"));
    // The refused reads are tried again meanwhile: what settles is drawn.
    (void)loadsSettle(window);
    QTest::qWait(1000);
    const QString unreadOutput = QFileInfo(output).dir().filePath(QStringLiteral("control-window-unread.png"));
    const bool saved = window.grab().save(unreadOutput);
    bench.controller->stopAntenna();
    return saved ? 0 : fail(QStringLiteral("could not write %1").arg(unreadOutput));
}
