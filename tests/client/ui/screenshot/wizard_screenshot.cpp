// Renders the true-north wizard's method page (with the GPS choice a location device offers), its
// landmark page and its GPS page, opened from the control window's "True North" entry against the controller
// double with a running antenna, into PNGs for the docs.
#include "services/DesignateClientService.h"
#include "services/LocationClientService.h"
#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/SystemClientService.h"
#include "ui/windows/ControlWindow.h"
#include "ui/wizard/TrueNorthWizard.h"

#include "LoadChecks.h"
#include "ModelBench.h"
#include "NetworkNamespace.h"

#include "location.pb.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QRadioButton>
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

bool save(QWidget* widget, const QDir& output, const char* file)
{
    // The page's reads land first, then it is drawn.
    return widget && loadsSettle(*widget) && widget->grab().save(output.filePath(QLatin1String(file)));
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: wizard_screenshot OUTPUT-DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QDir output(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());

    ModelBench bench;
    bench.addService<StatusClientService>();
    bench.addService<SystemClientService>();
    bench.addService<MotionClientService>();
    bench.addService<LocationClientService>();
    bench.addService<DesignateClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    auto features = std::make_shared<Norvex::Location::GetDeviceFeaturesReply>();
    features->add_features(Norvex::Location::DF_Location);
    CallScript offer;
    offer.reply = features;
    bench.controller->script("/Zelvorin.Norvex.Location.GrpcService/GetDeviceFeatures", offer);
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    if (!bench.startStreams(StatusStream))
        return fail(QStringLiteral("the status stream did not open"));
    bench.controller->runAntenna(10);
    app.setStyleSheet(styleSheet());

    ControlWindow window(*bench.data, 0);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1400, 900);
    window.show();
    auto* trueNorth = window.findChild<QAction*>(QStringLiteral("trueNorth"));
    if (!trueNorth || !trueNorth->isEnabled())
        return fail(QStringLiteral("no \"True North\" entry for the operator"));
    trueNorth->trigger();
    auto* wizard = window.findChild<TrueNorthWizard*>();
    if (!wizard)
        return fail(QStringLiteral("the wizard did not open"));
    wizard->next();
    QTest::qWait(300);
    if (wizard->currentId() != TrueNorthWizard::Method || !save(wizard, output, "truenorth-method-page.png"))
        return fail(QStringLiteral("could not write truenorth-method-page.png"));

    // The landmark page, reached through the manual page once both axes report manual.
    wizard->currentPage()->findChild<QAbstractButton*>(QStringLiteral("landmark"))->click();
    wizard->next();
    auto* manualPage = wizard->currentPage();
    // clang-format off
    if (!QTest::qWaitFor([&] {
            auto* button = manualPage->findChild<QAbstractButton*>(QStringLiteral("mode2Axis2"));
            if (button && button->isEnabled())
                button->click();
            return wizard->button(QWizard::NextButton)->isEnabled();
        }, 10000))
        return fail(QStringLiteral("the axes did not report manual mode"));
    // clang-format on
    wizard->next();
    auto* landmark = wizard->currentPage()->findChild<QDoubleSpinBox*>(QStringLiteral("landmarkAz"));
    if (wizard->currentId() != TrueNorthWizard::KnownLocation || !landmark)
        return fail(QStringLiteral("the landmark page did not open"));
    landmark->setValue(127.5);
    wizard->currentPage()->findChild<QDoubleSpinBox*>(QStringLiteral("positionAz"))->setValue(131.25);
    wizard->currentPage()->findChild<QDoubleSpinBox*>(QStringLiteral("positionEl"))->setValue(4.5);
    QTest::qWait(300);
    if (!save(wizard, output, "truenorth-landmark-page.png"))
        return fail(QStringLiteral("could not write truenorth-landmark-page.png"));

    // The GPS page with a receiver that has a position but no heading yet: the button is off and
    // the page says why.
    Norvex::Location::Location fix;
    fix.set_deviceconnected(true);
    fix.set_posvalid(true);
    fix.set_headingvalid(false);
    fix.mutable_pos()->set_lat(47.39774187);
    fix.mutable_pos()->set_lon(8.54169732);
    fix.mutable_pos()->set_alt(408.737);
    fix.mutable_posacc()->set_lat(0.02);
    fix.mutable_posacc()->set_lon(0.02);
    fix.mutable_posacc()->set_alt(0.05);
    fix.set_heading(187.4);
    fix.set_headingacc(0.3);
    bench.data->locationModel.onLocation(fix);
    wizard->setStartId(TrueNorthWizard::Gps);
    wizard->restart();
    QTest::qWait(300);
    if (!save(wizard, output, "truenorth-gps-page.png"))
        return fail(QStringLiteral("could not write truenorth-gps-page.png"));

    // With WIZARD_ALL_PAGES set, every other page too, for a look at the layouts.
    if (qEnvironmentVariableIsSet("WIZARD_ALL_PAGES")) {
        for (int id : wizard->pageIds()) {
            wizard->setStartId(id);
            wizard->restart();
            QTest::qWait(200);
            save(wizard, output, qPrintable(QStringLiteral("truenorth-page-%1.png").arg(id)));
        }
    }
    return 0;
}
