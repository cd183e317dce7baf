/*
 * Tests the hand wheel reader against virtual SDL joysticks, so no hardware is needed. Each test
 * attaches a device under a chosen name, builds a wheel for an axis and checks its open state,
 * value and signals. A reading takes three steps in order: set the axis, let SDL take it in with
 * SDL_JoystickUpdate(), then call the wheel's update().
 */
#include "VirtualJoystick.h"

#include "app/Handwheel.h"

#include <QSignalSpy>
#include <QTest>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestHandwheel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readingsBecomeWholeDegrees();
    void foundByName();
    void unplugClosesOnceAndReplugOpens();
    void closeReleasesTheDevice();

private:
    // Lives as long as the test object, so it spans every virtual device and wheel made in the
    // tests.
    SdlJoysticks sdl;
};

void TestHandwheel::initTestCase()
{
    QVERIFY2(sdl.ready, SDL_GetError());
}

void TestHandwheel::init()
{
    // Drops events left by the previous test's device, so they cannot reach the next wheel.
    SdlJoysticks::flushEvents();
}

void TestHandwheel::readingsBecomeWholeDegrees()
{
    struct Row
    {
        Sint16 raw;
        short degrees;
    };
    // The full raw range maps to one turn, rounded down: (raw + 32768) * 360 / 65536. So -32000
    // gives 768 * 360 / 65536 = 4.2, read as 4, and 32767 stays at 359 and never reaches 360.
    const Row rows[] = {{-32768, 0}, {-1, 179}, {0, 180}, {32767, 359}, {-32000, 4}, {16384, 270}};
    VirtualJoystick device("Azimuth Hand Wheel");
    Handwheel wheel(Az);
    QVERIFY(wheel.isOpen());
    QSignalSpy changes(&wheel, &Handwheel::onValueChanged);
    for (const Row& row : rows) {
        QCOMPARE(Handwheel::degrees(row.raw), row.degrees);
        device.setAxis(0, row.raw);
        SDL_JoystickUpdate();
        wheel.update();
        QCOMPARE(wheel.value(), row.degrees);
    }
    // Each row differs from the one before it; the first equals the initial 0.
    QCOMPARE(changes.size(), int(std::size(rows)) - 1);
    QCOMPARE(changes.last().at(0).value<Axis>(), Az);
    QCOMPARE(changes.last().at(1).value<short>(), short(270));

    // An unchanged reading says nothing.
    SDL_JoystickUpdate();
    wheel.update();
    QCOMPARE(changes.size(), int(std::size(rows)) - 1);
}

void TestHandwheel::foundByName()
{
    struct Row
    {
        const char* name;
        bool servesAz;
        bool servesEl;
    };
    // Case and surrounding text do not matter, but the axis word must come directly before "hand
    // wheel", written as two words.
    const Row rows[] = {
        {"AZIMUTH HAND WHEEL 2", true, false},
        {"Acme elevation hand wheel", false, true},
        {"hand wheel azimuth", false, false},
        {"Elevation Handwheel", false, false},
        {"Gamepad", false, false},
    };
    for (const Row& row : rows) {
        VirtualJoystick device(row.name);
        QVERIFY(device.attached());
        Handwheel az(Az);
        Handwheel el(El);
        QVERIFY2(az.isOpen() == row.servesAz, row.name);
        QVERIFY2(el.isOpen() == row.servesEl, row.name);
        az.close();
        el.close();
    }
}

void TestHandwheel::unplugClosesOnceAndReplugOpens()
{
    auto device = std::make_unique<VirtualJoystick>("Elevation Hand Wheel");
    Handwheel wheel(El);
    QVERIFY(wheel.isOpen());
    QSignalSpy opened(&wheel, &Handwheel::onOpened);
    QSignalSpy closed(&wheel, &Handwheel::onClosed);

    device.reset();
    SDL_JoystickUpdate();
    wheel.update();
    // The second update runs on a wheel that is already closed and must not report the loss again.
    wheel.update();
    QVERIFY(!wheel.isOpen());
    QCOMPARE(closed.size(), 1);

    // Searching while nothing is there finds nothing.
    wheel.checkForHandwheel();
    QCOMPARE(opened.size(), 0);

    device = std::make_unique<VirtualJoystick>("Elevation Hand Wheel");
    wheel.checkForHandwheel();
    QVERIFY(wheel.isOpen());
    QCOMPARE(opened.size(), 1);
    // An open wheel does not search again.
    wheel.checkForHandwheel();
    QCOMPARE(opened.size(), 1);
    wheel.close();
}

void TestHandwheel::closeReleasesTheDevice()
{
    VirtualJoystick device("Azimuth Hand Wheel");
    Handwheel wheel(Az);
    QSignalSpy closed(&wheel, &Handwheel::onClosed);
    wheel.close();
    QVERIFY(!wheel.isOpen());
    QCOMPARE(closed.size(), 1);
    // Closing twice says it once.
    wheel.close();
    QCOMPARE(closed.size(), 1);
    // A closed wheel reads nothing.
    device.setAxis(0, 32767);
    // Had the wheel still been read, this would show 359 rather than the initial 0.
    SDL_JoystickUpdate();
    wheel.update();
    QCOMPARE(wheel.value(), short(0));
}

NORVEX_GUILESS_TEST_MAIN(TestHandwheel)
#include "tst_handwheel.moc"
