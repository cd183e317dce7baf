// Renders the settings dialog at each page built so far, logged in as an operator, against the
// controller double into PNGs for the docs.
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/settings/SettingsDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;
using namespace Zelvorin::Norvex::Motion;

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

// Settings a controller in service would hold.
void preload(MotionClientService& motion, TrackClientService& track)
{
    track.setDynamicBnGain(2.5);
    track.setDynamicBnThreshold(0.5);
    track.setDynamicCurve(-3, 0.25, 7);
    track.setDynamicBnRange(0.5, 20);
    track.setDynamicEstimateSmoothing(12);
    track.setErrorFilterLength(8);
    track.setScmHighPassFilterEnable(true);
    track.setLoopUpdateRate(50);
    for (Axis axis : {Az, El}) {
        const bool el = axis == El;
        motion.setOffset(axis, el ? 0.35 : -1.2);
        motion.setUserPositionLimitsEnable(axis, true);
        motion.setLimit(axis, UserSoftPositionNegative, el ? -5 : -270);
        motion.setLimit(axis, UserSoftPositionPositive, el ? 185 : 270);
        motion.setLimit(axis, SystemMaxVelocity, el ? 10 : 20);
        motion.setLimit(axis, SystemMaxAccel, 10);
        motion.setLimit(axis, SystemMaxDecel, 10);
        motion.setLimit(axis, AxisMaxVelocity, el ? 8 : 15);
        motion.setLimit(axis, AxisMaxAccel, 5);
        motion.setLimit(axis, AxisMaxDecel, 5);
        motion.setLimit(axis, SystemSoftPositionNegative, el ? -10 : -300);
        motion.setLimit(axis, SystemSoftPositionPositive, el ? 190 : 300);
        motion.setSystemPositionLimitsEnable(axis, true);
        motion.setPositionerParams(axis, 50, 2, 30, 5);
        motion.setPositionerPid(axis, 2.5, 0.1, 0.5, 1);
    }
    motion.setStowPosition(10, 95);
    motion.setPositionerCommSettings(QStringLiteral("192.168.10.20"), 10001);
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: settings_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QDir output(QString::fromLocal8Bit(argv[1]));

    ModelBench bench;
    bench.addService<StatusClientService>();
    auto* motion = bench.addService<MotionClientService>();
    auto* track = bench.addService<TrackClientService>();
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    preload(*motion, *track);
    bench.controller->runAntenna(20.0);
    // One read refused, as a controller may: the elevation page shows the field as not read.
    CallScript refused;
    refused.statusCode = 10;
    refused.times = 1;
    bench.controller->script("/Zelvorin.Norvex.Motion.GrpcService/GetOffset", refused);

    app.setStyleSheet(styleSheet());
    SettingsDialog dialog(*bench.data, 6);
    dialog.resize(800, 600);
    dialog.show();
    QTest::qWait(1000);

    const struct
    {
        int index;
        const char* file;
    } pictures[] = {{6, "settings-dialog.png"},       {11, "settings-track.png"},
                    {5, "settings-axis-mission.png"}, {15, "settings-axis-hardware.png"},
                    {17, "settings-stow.png"},        {21, "settings-positioner.png"}};
    for (const auto& picture : pictures) {
        dialog.setCurrentIndex(picture.index);
        QTest::qWait(500);
        const QString path = output.filePath(QString::fromLatin1(picture.file));
        if (!dialog.grab().save(path))
            return fail(QStringLiteral("could not write %1").arg(path));
    }
    bench.controller->stopAntenna();
    return 0;
}
