/*
 * Checks the joystick settings page against virtual SDL devices: what the device list offers, how
 * it follows plugging, which controls the switches open, and that Apply saves the choice and opens
 * the device. SDL and the bench are set up once and shared, so the saved name and switches survive
 * from test to test; the tests write the ones they need before building a panel. Devices are
 * plugged in and out by building and destroying objects.
 */
#include "ui/settings/JoystickPanel.h"

#include "ui/widgets/SwitchButton.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"
#include "VirtualJoystick.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// Writes an entry as "text=data", which checks the caption and the stored name together. "Old
// Stick [NOT FOUND]=Old Stick" carries a name that Apply can save, while "No Joysticks Found="
// carries none.
QStringList comboTexts(QComboBox* combo)
{
    QStringList list;
    for (int index = 0; index < combo->count(); ++index)
        list << combo->itemText(index) + '=' + combo->itemData(index).toString();
    return list;
}

} // namespace

class TestJoystickPanel : public QObject
{
    Q_OBJECT

public:
    explicit TestJoystickPanel(QString isolationError)
        : isolationError(std::move(isolationError))
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deviceLists();
    void listFollowsPlugging();
    void controlsFollowTheSwitches();
    void applyReopensTheJoystick();

private:
    QString isolationError;
    std::unique_ptr<SdlJoysticks> sdl;
    std::unique_ptr<ModelBench> bench;
};

void TestJoystickPanel::initTestCase()
{
    if (!isolationError.isEmpty())
        QSKIP(qPrintable(isolationError));
    sdl = std::make_unique<SdlJoysticks>();
    QVERIFY2(sdl->ready, SDL_GetError());
    bench = std::make_unique<ModelBench>();
}

void TestJoystickPanel::cleanupTestCase()
{
    // Reverse of the order of creation, so SDL outlives the input manager inside the bench.
    bench.reset();
    sdl.reset();
}

void TestJoystickPanel::deviceLists()
{
    struct Row
    {
        const char* name;
        QList<QByteArray> devices; // attached, in order; "!" in front: a device with one axis
        // Put in the settings before the panel opens, and expected there again after Apply.
        QString saved;
        QStringList entries;
        int current;
    };
    // With a saved device that is missing, its entry stands first and is selected, ahead of those
    // attached. A prompt without a name appears when nothing is saved.
    const Row rows[] = {
        {"nothing attached, nothing saved", {}, QString(), {"No Joysticks Found="}, 0},
        {"nothing attached, a saved name kept", {}, "Old Stick", {"Old Stick [NOT FOUND]=Old Stick"}, 0},
        {"saved device attached", {"Stick A", "Stick B"}, "Stick B", {"Stick A=Stick A", "Stick B=Stick B"}, 1},
        {"saved device missing", {"Stick A"}, "Stick C", {"Stick C [NOT FOUND]=Stick C", "Stick A=Stick A"}, 0},
        {"nothing saved", {"Stick A"}, QString(), {"Select a Joystick=", "Stick A=Stick A"}, 0},
        {"one-axis devices are not offered", {"!Knob", "Stick A"}, "Stick A", {"Stick A=Stick A"}, 0},
    };
    AppSettings& prefs = bench->data->settings;
    for (const Row& row : rows) {
        // Local to the loop body, so one row's devices are unplugged before the next row starts.
        // The panel is declared later and is therefore destroyed first.
        std::vector<std::unique_ptr<VirtualJoystick>> devices;
        for (const QByteArray& name : row.devices)
            devices.push_back(name.startsWith('!') ? std::make_unique<VirtualJoystick>(name.mid(1), 1)
                                                   : std::make_unique<VirtualJoystick>(name));
        prefs.setJoystickName(row.saved);
        JoystickPanel panel(*bench->data);
        panel.show();
        auto* device = panel.findChild<QComboBox*>(QStringLiteral("device"));
        QVERIFY(device);
        // The message names the row and the list found, as the loop runs all cases inside one test
        // function.
        QVERIFY2(comboTexts(device) == row.entries,
                 qPrintable(QString::fromLatin1(row.name) + ": " + comboTexts(device).join('|')));
        QVERIFY2(device->currentIndex() == row.current, row.name);
        // Apply keeps the saved name whenever the saved device is missing.
        QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
        QVERIFY2(prefs.joystickName() == row.saved, row.name);
    }
}

void TestJoystickPanel::listFollowsPlugging()
{
    bench->data->settings.setJoystickName(QStringLiteral("Late Stick"));
    JoystickPanel panel(*bench->data);
    panel.show();
    auto* device = panel.findChild<QComboBox*>(QStringLiteral("device"));
    QCOMPARE(comboTexts(device), QStringList{QStringLiteral("Late Stick [NOT FOUND]=Late Stick")});
    auto stick = std::make_unique<VirtualJoystick>("Late Stick");
    // QTRY_COMPARE keeps the event loop running until the list matches or its time is up. The test
    // does not tell the panel about the device, so the panel has to notice it by itself.
    QTRY_COMPARE(comboTexts(device), QStringList{QStringLiteral("Late Stick=Late Stick")});
    stick.reset();
    QTRY_COMPARE(comboTexts(device), QStringList{QStringLiteral("Late Stick [NOT FOUND]=Late Stick")});
}

void TestJoystickPanel::controlsFollowTheSwitches()
{
    AppSettings& prefs = bench->data->settings;
    prefs.setJoystickEnabled(false);
    // One filter on and the other off, so the two bandwidth fields must part ways once the
    // joystick is enabled.
    prefs.setJoystickFilterEnabled(Az, true);
    prefs.setJoystickFilterEnabled(El, false);
    JoystickPanel panel(*bench->data);
    panel.show();
    auto* enable = panel.findChild<SwitchButton*>(QStringLiteral("enable"));
    auto* azBandwidth = panel.findChild<QDoubleSpinBox*>(QStringLiteral("azFilterBandwidth"));
    auto* elBandwidth = panel.findChild<QDoubleSpinBox*>(QStringLiteral("elFilterBandwidth"));
    auto* deadzone = panel.findChild<QDoubleSpinBox*>(QStringLiteral("deadzone"));
    auto* device = panel.findChild<QComboBox*>(QStringLiteral("device"));
    QVERIFY(enable && azBandwidth && elBandwidth && deadzone && device);
    QCOMPARE(deadzone->maximum(), 100.0);
    QCOMPARE(azBandwidth->maximum(), 25.0);
    QVERIFY(!device->isEnabled());
    // Off although its filter is on: a bandwidth field needs both the joystick switch and the
    // switch of its own axis.
    QVERIFY(!azBandwidth->isEnabled());
    QVERIFY(!deadzone->isEnabled());
    enable->setChecked(true);
    QVERIFY(device->isEnabled());
    QVERIFY(deadzone->isEnabled());
    QVERIFY(azBandwidth->isEnabled());
    QVERIFY(!elBandwidth->isEnabled());
    panel.findChild<SwitchButton*>(QStringLiteral("elFilterEnable"))->setChecked(true);
    QVERIFY(elBandwidth->isEnabled());
    QCOMPARE(panel.findChild<SwitchButton*>(QStringLiteral("azInvert"))->isEnabled(), true);
}

void TestJoystickPanel::applyReopensTheJoystick()
{
    VirtualJoystick stick("Chosen Stick");
    AppSettings& prefs = bench->data->settings;
    prefs.setJoystickEnabled(false);
    prefs.setJoystickName(QString());
    // Brings the shared input manager in line with the cleared settings, so the joystick found
    // open at the end was opened by Apply.
    bench->data->inputManager.joystickChanged();
    QVERIFY(!bench->data->inputManager.hasJoystick());

    JoystickPanel panel(*bench->data);
    panel.show();
    auto* device = panel.findChild<QComboBox*>(QStringLiteral("device"));
    // Looked up by the stored name, not the caption. findData() gives -1 when the device is not
    // listed; the box would then have no selection and the saved name below would not match.
    device->setCurrentIndex(device->findData(QStringLiteral("Chosen Stick")));
    panel.findChild<SwitchButton*>(QStringLiteral("enable"))->setChecked(true);
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("deadzone"))->setValue(100.0);
    // Created after the edits, so the signal it records comes from the click on Apply and not from
    // changing the controls.
    QSignalSpy has(&bench->data->inputManager, &InputManager::hasJoystickChanged);
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("applyButton")), Qt::LeftButton);
    QVERIFY(!has.isEmpty());
    QVERIFY(bench->data->inputManager.hasJoystick());
    AppSettings next;
    QCOMPARE(next.joystickName(), QStringLiteral("Chosen Stick"));
    QCOMPARE(next.joystickEnabled(), true);
    QCOMPARE(next.joystickDeadzone(), 100.0);
    // Closes the device while the virtual stick still exists, and leaves the shared bench without
    // a joystick.
    prefs.setJoystickEnabled(false);
    bench->data->inputManager.joystickChanged();
}

NORVEX_TEST_ENTRY(TestJoystickPanel)
{
    // An isolation failure is carried into the test object as text, so it ends in a skip and not
    // in a failed start.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    TestJoystickPanel test(isolation);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_joystickpanel.moc"
