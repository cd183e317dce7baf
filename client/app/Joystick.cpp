/*
 * Ties a saved joystick description to an SDL device and follows that device as it is unplugged
 * and plugged in again. Construction registers the instance and tries to open it at once; if the
 * device is absent, the instance stays without a handle until pollDevices() sees one of its name
 * added. pollDevices() serves every registered instance and refreshes SDL's axis state, while
 * update() reads that state for one instance. The registry has no lock, so instances and polling
 * belong on one thread.
 */
#include "app/Joystick.h"

#include "app/SdlLibrary.h"

#include <algorithm>
#include <vector>

namespace Zelvorin {

namespace {

std::vector<Joystick*>& registry()
{
    static std::vector<Joystick*> joysticks;
    return joysticks;
}

QString deviceName(SDL_Joystick* device)
{
    const char* name = sdl().joystickName(device);
    return name ? QString::fromUtf8(name) : QString();
}

QString nameAtIndex(int index)
{
    const char* name = sdl().joystickNameForIndex(index);
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

JoystickInfo::JoystickInfo(const QString& name)
    : deviceName(name)
{
}

Joystick::Joystick(const JoystickInfo& info, QObject* parent)
    : QObject(parent)
    , info(info)
{
    // Registered before opening, so an instance whose device is absent can still be reached by a
    // later hot-plug event.
    registry().push_back(this);
    open();
}

Joystick::~Joystick()
{
    auto& joysticks = registry();
    // A pointer left behind would dangle in the registry; once erased, a pollDevices() loop still
    // running skips this instance.
    joysticks.erase(std::remove(joysticks.begin(), joysticks.end(), this), joysticks.end());
    valid = false;
    emit onValidChanged(false);
    if (device)
        sdl().joystickClose(device);
}

// Only a device of the saved name is taken: the remembered index merely picks among devices
// of that name, so another device plugged in at that index never drives the antenna.
bool Joystick::open()
{
    if (device)
        return true;
    if (!SdlLibrary::get())
        return false;
    int chosen = -1;
    const int count = sdl().numJoysticks();
    for (int index = 0; index < count; ++index) {
        if (nameAtIndex(index) != info.deviceName)
            continue;
        // The first match is taken, then replaced if the saved index also matches: with matches at
        // 0 and 2, a saved 2 picks 2, while a saved 5 or -1 keeps 0.
        if (chosen < 0 || index == info.index)
            chosen = index;
    }
    if (chosen < 0)
        return false;
    device = sdl().joystickOpen(chosen);
    if (!device)
        return false;
    // Remembers where the device was found, so a reopen prefers the same index and deviceRemoved()
    // can compare instance ids.
    info.index = chosen;
    info.deviceName = deviceName(device);
    info.instanceId = sdl().joystickInstanceId(device);
    info.axes = sdl().joystickNumAxes(device);
    info.buttons = sdl().joystickNumButtons(device);
    info.hats = sdl().joystickNumHats(device);
    info.balls = sdl().joystickNumBalls(device);
    valid = true;
    emit onValidChanged(true);
    return true;
}

void Joystick::close()
{
    valid = false;
    emit onValidChanged(false);
    if (device) {
        sdl().joystickClose(device);
        device = nullptr;
    }
}

short Joystick::value(Axis axis) const
{
    // The axis indexes a two-element array, so other enum values read as centred.
    if (axis != Az && axis != El)
        return 0;
    return values[axis];
}

void Joystick::update()
{
    if (!valid || !device)
        return;
    for (const Axis axis : {Az, El}) {
        const short reading = sdl().joystickGetAxis(device, axis);
        if (reading != values[axis]) {
            // Stored before the signal, so a slot calling value() gets the new reading; an
            // unchanged axis stays silent.
            values[axis] = reading;
            emit onValueChanged(axis, reading);
        }
    }
}

QList<JoystickInfo> Joystick::availableJoysticks()
{
    QList<JoystickInfo> list;
    if (!SdlLibrary::get())
        return list;
    const int count = sdl().numJoysticks();
    for (int index = 0; index < count; ++index) {
        // The instance id and the counts need an open handle. SDL counts opens per device, so the
        // close below leaves a handle held by a Joystick usable.
        SDL_Joystick* device = sdl().joystickOpen(index);
        if (!device)
            continue;
        JoystickInfo info(deviceName(device));
        info.index = index;
        info.instanceId = sdl().joystickInstanceId(device);
        info.axes = sdl().joystickNumAxes(device);
        info.buttons = sdl().joystickNumButtons(device);
        info.hats = sdl().joystickNumHats(device);
        info.balls = sdl().joystickNumBalls(device);
        list.append(info);
        sdl().joystickClose(device);
    }
    return list;
}

void Joystick::deviceRemoved(int instanceId)
{
    if (instanceId != info.instanceId || !device)
        return;
    valid = false;
    emit onValidChanged(false);
    sdl().joystickClose(device);
    device = nullptr;
}

void Joystick::deviceAdded(const QString& name)
{
    // An instance that already holds a device ignores a second one of the same name.
    if (!device && name == info.deviceName)
        open();
}

// Every axis change queues an event, so the whole queue is drained each poll: taking one
// event per poll left a hot-plug event waiting behind them.
void Joystick::pollDevices()
{
    if (!SdlLibrary::get())
        return;
    sdl().joystickUpdate();
    SDL_Event event;
    while (sdl().pollEvent(&event)) {
        if (event.type != SDL_JOYDEVICEADDED && event.type != SDL_JOYDEVICEREMOVED)
            continue;
        // A copy: a slot reached from open() or close() may add or delete joysticks.
        const std::vector<Joystick*> joysticks = registry();
        // SDL gives a device index in `which` when a device is added, but an instance id when one
        // is removed, hence the two different lookups.
        if (event.type == SDL_JOYDEVICEADDED) {
            const QString name = nameAtIndex(event.jdevice.which);
            for (Joystick* joystick : joysticks)
                if (std::find(registry().begin(), registry().end(), joystick) != registry().end())
                    joystick->deviceAdded(name);
        } else {
            for (Joystick* joystick : joysticks)
                if (std::find(registry().begin(), registry().end(), joystick) != registry().end())
                    joystick->deviceRemoved(event.jdevice.which);
        }
    }
}

} // namespace Zelvorin
