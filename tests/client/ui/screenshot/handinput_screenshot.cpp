// Renders the hand-input panel, test dialogs and preference pages against the controller double
// and SDL virtual devices into PNGs, for the docs.
#include "services/MotionClientService.h"
#include "ui/dialogs/HandwheelTestDialog.h"
#include "ui/dialogs/JoystickTestDialog.h"
#include "ui/panels/InputModePanel.h"
#include "ui/settings/ArrowKeyPanel.h"
#include "ui/settings/ErrorMeterSettingsPanel.h"
#include "ui/settings/HandwheelsPanel.h"
#include "ui/settings/JoystickPanel.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Gives 1 back so that main() can report a reason and set the exit status in one return statement.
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

// Sizes the widget before showing it, runs the event loop for 300 ms so that layout and painting
// are done, then grabs it. The widget is hidden again whether or not the file could be written, so
// it does not stand beside the next one; the result tells the caller about the file.
bool shoot(QWidget& widget, const QSize& size, const QString& path)
{
    widget.resize(size);
    widget.show();
    QTest::qWait(300);
    const bool saved = widget.grab().save(path);
    widget.hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // The application data listens for beacons: keep to a network namespace of our own.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: handinput_screenshot OUTPUT_DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // Declared ahead of the virtual devices and the bench, and therefore destroyed after them:
    // locals go in reverse order, so SDL's joystick side outlives everything here that uses it.
    SdlJoysticks sdl;
    // The name has to equal the one given to setJoystickName() below, which is how the settings
    // refer to this device.
    VirtualJoystick stick("Operator Stick", 3);
    VirtualJoystick azimuthWheel("Azimuth Hand Wheel");
    VirtualJoystick elevationWheel("Elevation Hand Wheel");

    ModelBench bench;
    bench.addService<MotionClientService>();
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    AppSettings& prefs = bench.data->settings;
    prefs.setJoystickEnabled(true);
    prefs.setJoystickName(QStringLiteral("Operator Stick"));
    prefs.setHandwheelEnabled(true);
    InputManager& input = bench.data->inputManager;
    // The settings above are written first and the input manager is told afterwards; told earlier,
    // it would be working from the old settings.
    input.joystickChanged();
    input.handWheelsChanged();
    // The two axes get different kinds of input, so the two boxes of the first picture differ.
    input.setInput(Az, AIM_JoystickVel);
    input.setInput(El, AIM_HandwheelVel);
    app.setStyleSheet(styleSheet());

    QWidget strip;
    auto* row = new QHBoxLayout(&strip);
    const std::pair<const char*, Axis> boxes[] = {{"Elevation Input Control", El}, {"Azimuth Input Control", Az}};
    for (const auto& [title, axis] : boxes) {
        auto* box = new QGroupBox(QCoreApplication::translate("StandardView", title), &strip);
        auto* inside = new QHBoxLayout(box);
        // The box is the parent and owns the panel, and the strip owns the boxes, so nothing here
        // needs deleting.
        inside->addWidget(new InputModePanel(*bench.data, axis, box));
        row->addWidget(box);
    }
    bool ok = shoot(strip, {720, 110}, out.filePath(QStringLiteral("input-mode-panel.png")));

    // An SDL axis runs from -32768 to 32767, so 20000 is about 61 % of full travel and -9000 about
    // 27 % the other way.
    stick.setAxis(0, 20000);
    stick.setAxis(1, -9000);
    prefs.setJoystickDeadzone(15.0);
    {
        JoystickTestDialog dialog(*bench.data, nullptr);
        dialog.show();
        // Polled by hand with the dialog already open, so that the axis values set above are read
        // before the picture and not whenever the next regular poll comes.
        input.poll();
        // shoot() stands to the left of &&, so it runs even when ok is already false: one file
        // that cannot be written does not keep the others from being drawn.
        ok = shoot(dialog, {300, 320}, out.filePath(QStringLiteral("joystick-test.png"))) && ok;
    }

    {
        HandwheelTestDialog dialog(*bench.data, nullptr);
        dialog.show();
        // One wheel is turned each way, about 37 % and 61 % of full travel, so the two readings
        // cannot be mistaken for each other.
        azimuthWheel.setAxis(0, 12000);
        elevationWheel.setAxis(0, -20000);
        input.poll();
        ok = shoot(dialog, {640, 480}, out.filePath(QStringLiteral("handwheel-test.png"))) && ok;
    }

    JoystickPanel joystickPage(*bench.data);
    ok = shoot(joystickPage, {560, 520}, out.filePath(QStringLiteral("joystick-preferences.png"))) && ok;
    HandwheelsPanel wheelPage(*bench.data);
    ok = shoot(wheelPage, {560, 560}, out.filePath(QStringLiteral("handwheel-preferences.png"))) && ok;
    ArrowKeyPanel arrowPage(*bench.data);
    ok = shoot(arrowPage, {560, 220}, out.filePath(QStringLiteral("arrow-key-preferences.png"))) && ok;
    ErrorMeterSettingsPanel meterPage(*bench.data);
    ok = shoot(meterPage, {560, 160}, out.filePath(QStringLiteral("error-meter-preferences.png"))) && ok;

    // The two tests with every device unplugged.
    stick.unplug();
    azimuthWheel.unplug();
    elevationWheel.unplug();
    // Unplugging alone is not relied on: the manager is notified for both kinds of device, as it
    // was after the setup, before the dialogs below are built.
    input.joystickChanged();
    input.handWheelsChanged();
    {
        JoystickTestDialog dialog(*bench.data, nullptr);
        dialog.show();
        ok = shoot(dialog, {300, 320}, out.filePath(QStringLiteral("joystick-test-no-device.png"))) && ok;
    }
    {
        HandwheelTestDialog dialog(*bench.data, nullptr);
        dialog.show();
        ok = shoot(dialog, {640, 480}, out.filePath(QStringLiteral("handwheel-test-no-device.png"))) && ok;
    }
    // All results were gathered in ok, so the message can name only the directory and not the
    // picture that failed.
    return ok ? 0 : fail(QStringLiteral("could not write the pictures into %1").arg(out.path()));
}
