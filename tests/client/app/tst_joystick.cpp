/*
 * Runs Joystick against virtual SDL devices that each test creates and destroys, so plugging in
 * and unplugging happen at a known step. Axis values travel from the device through
 * SDL_JoystickUpdate() into joystick.update(), which signals changes; arrivals and removals reach
 * Joystick through Joystick::pollDevices(). The tests share one SDL setup and one SDL event queue,
 * which is emptied before each of them. A joystick is bound to a device name, and the index is
 * only where that name was last found.
 */
#include "VirtualJoystick.h"

#include "app/Joystick.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

class TestJoystick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void readsTheFirstTwoAxes();
    void sameNamedDevicesOpenTheLowerIndex();
    void listsAttachedDevices();
    void replugSignalsOnce();
    void strangerAtTheRememberedIndexStaysClosed();
    void unplugBehindManyAxisEventsSeenNextPoll();
    void noMatchingDeviceStaysInvalid();

private:
    // Built with the test object, so it is there before the first device and outlives all those
    // the tests create as locals.
    SdlJoysticks sdl;
};

void TestJoystick::initTestCase()
{
    QVERIFY2(sdl.ready, SDL_GetError());
}

void TestJoystick::init()
{
    // The SDL queue is global: device events left by one test would otherwise be handled by the
    // next test's pollDevices().
    SdlJoysticks::flushEvents();
}

void TestJoystick::readsTheFirstTwoAxes()
{
    // Three axes, one more than the two that are expected to be read.
    VirtualJoystick device("Stick", 3);
    Joystick joystick(JoystickInfo(QStringLiteral("Stick")));
    QVERIFY(joystick.isValid());
    QSignalSpy changes(&joystick, &Joystick::onValueChanged);

    // -32768 is the lowest value of a signed 16-bit axis and has no positive counterpart, so
    // negating or clamping it on the way would show.
    device.setAxis(0, -32768);
    device.setAxis(1, 1200);
    device.setAxis(2, 500);
    // SDL has to refresh its own axis state first; update() called before this would find the old
    // readings.
    SDL_JoystickUpdate();
    joystick.update();
    QCOMPARE(joystick.value(Az), short(-32768));
    QCOMPARE(joystick.value(El), short(1200));
    QCOMPARE(joystick.value(AllAxes), short(0));
    // Three axes moved but only two signals came, so the third axis at 500 is ignored.
    QCOMPARE(changes.size(), 2);

    // Unchanged readings say nothing; a change of one axis says one thing.
    joystick.update();
    // The update() above adds no signal and this step adds one: 2 + 0 + 1 = 3.
    device.setAxis(1, 1201);
    SDL_JoystickUpdate();
    joystick.update();
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.last().at(0).value<Axis>(), El);
    QCOMPARE(changes.last().at(1).value<short>(), short(1201));
}

void TestJoystick::sameNamedDevicesOpenTheLowerIndex()
{
    VirtualJoystick first("Twin Stick");
    VirtualJoystick second("Twin Stick");
    Joystick joystick(JoystickInfo(QStringLiteral("Twin Stick")));
    QVERIFY(joystick.isValid());
    QCOMPARE(joystick.deviceInfo().index, first.index());
    QVERIFY(first.index() < second.index());
    // The devices were created without an axis count, so this also pins the helper's default of
    // two.
    QCOMPARE(joystick.deviceInfo().numAxes(), 2);
}

void TestJoystick::listsAttachedDevices()
{
    VirtualJoystick stick("List Stick", 4);
    VirtualJoystick knob("List Knob", 1);
    const QList<JoystickInfo> list = Joystick::availableJoysticks();
    // Compared with SDL's own count and not with 2, since the machine running the test may have
    // real joysticks attached.
    QCOMPARE(list.size(), SDL_NumJoysticks());
    // Position in the list equals the SDL device index; the lookups by stick.index() and
    // knob.index() below depend on it.
    for (int index = 0; index < list.size(); ++index)
        QCOMPARE(list[index].index, index);
    QCOMPARE(list[stick.index()].name(), QStringLiteral("List Stick"));
    QCOMPARE(list[stick.index()].numAxes(), 4);
    QCOMPARE(list[knob.index()].name(), QStringLiteral("List Knob"));
    QCOMPARE(list[knob.index()].numAxes(), 1);
}

void TestJoystick::replugSignalsOnce()
{
    // Held by pointer so that reset() can unplug the device in the middle of the test.
    auto device = std::make_unique<VirtualJoystick>("Replug Stick");
    Joystick joystick(JoystickInfo(QStringLiteral("Replug Stick")));
    QVERIFY(joystick.isValid());
    QSignalSpy valid(&joystick, &Joystick::onValidChanged);

    device.reset();
    Joystick::pollDevices();
    // The second poll finds nothing new and must not signal the loss again.
    Joystick::pollDevices();
    QVERIFY(!joystick.isValid());
    QCOMPARE(valid.size(), 1);
    QCOMPARE(valid.last().at(0).toBool(), false);

    device = std::make_unique<VirtualJoystick>("Replug Stick");
    // Polling alone reopens the joystick; the test never calls open().
    Joystick::pollDevices();
    Joystick::pollDevices();
    QVERIFY(joystick.isValid());
    QCOMPARE(valid.size(), 2);
    QCOMPARE(valid.last().at(0).toBool(), true);
}

void TestJoystick::strangerAtTheRememberedIndexStaysClosed()
{
    auto device = std::make_unique<VirtualJoystick>("Chosen Stick");
    Joystick joystick(JoystickInfo(QStringLiteral("Chosen Stick")));
    QVERIFY(joystick.isValid());
    // Copied while the joystick is still open, to compare with the index the stranger gets.
    const int remembered = joystick.deviceInfo().index;
    device.reset();
    Joystick::pollDevices();
    QVERIFY(!joystick.isValid());

    VirtualJoystick stranger("Azimuth Hand Wheel");
    // The case only means something if SDL hands the freed index to the stranger, so that is
    // checked first.
    QCOMPARE(stranger.index(), remembered);
    Joystick::pollDevices();
    QVERIFY(!joystick.isValid());
    QVERIFY(!joystick.open());

    // The chosen device comes back at another index and is taken by its name.
    device = std::make_unique<VirtualJoystick>("Chosen Stick");
    Joystick::pollDevices();
    QVERIFY(joystick.isValid());
    QCOMPARE(joystick.deviceInfo().index, device->index());
}

void TestJoystick::unplugBehindManyAxisEventsSeenNextPoll()
{
    auto device = std::make_unique<VirtualJoystick>("Busy Stick");
    Joystick joystick(JoystickInfo(QStringLiteral("Busy Stick")));
    QVERIFY(joystick.isValid());
    // Each step sets a new value, so each SDL update queues a motion event and the removal lands
    // behind about a thousand of them.
    for (int step = 1; step <= 1000; ++step) {
        device->setAxis(0, Sint16(step));
        SDL_JoystickUpdate();
    }
    device.reset();
    SDL_PumpEvents();
    // With a null buffer SDL_PeepEvents only counts, leaving the backlog in place for the single
    // poll that follows.
    QVERIFY(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_JOYAXISMOTION, SDL_JOYAXISMOTION) >= 1000);
    Joystick::pollDevices();
    QVERIFY(!joystick.isValid());
}

void TestJoystick::noMatchingDeviceStaysInvalid()
{
    VirtualJoystick other("Other Stick");
    Joystick joystick(JoystickInfo(QStringLiteral("Missing Stick")));
    QVERIFY(!joystick.isValid());
    QVERIFY(!joystick.open());
    QCOMPARE(joystick.deviceInfo().index, -1);
    // Closing an invalid joystick still says so.
    QSignalSpy closed(&joystick, &Joystick::onValidChanged);
    // The spy was created after the failed open() above, so the one signal counted comes from
    // close().
    joystick.close();
    QCOMPARE(closed.size(), 1);
}

NORVEX_GUILESS_TEST_MAIN(TestJoystick)
#include "tst_joystick.moc"
