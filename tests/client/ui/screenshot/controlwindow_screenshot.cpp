// Renders the logged-in control window against the controller double into a PNG, for the docs.
#include "services/DehydratorClientService.h"
#include "services/LocationClientService.h"
#include "services/LogClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/windows/ControlWindow.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QFile>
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
    loadsSettle(window);
    QTest::qWait(3000);

    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
    bench.controller->stopAntenna();
    return saved ? 0 : fail(QStringLiteral("could not write %1").arg(QString::fromLocal8Bit(argv[1])));
}
