/*
 * Finds the SDL joystick named for one axis and reports its angle in whole degrees. While none is
 * open, checkForHandwheel() searches; update() reads the open one and closes it once it is
 * detached. The next check then searches again.
 */
#include "app/Handwheel.h"

#include "app/SdlLibrary.h"

namespace Zelvorin {

Handwheel::Handwheel(Axis axis, QObject* parent)
    : QObject(parent)
    , axis(axis)
{
    // Nobody can be connected yet, so a wheel found here shows through isOpen(), not through
    // onOpened().
    search();
}

QString Handwheel::targetName(Axis axis)
{
    return axis == Az ? QStringLiteral("azimuth hand wheel") : QStringLiteral("elevation hand wheel");
}

short Handwheel::degrees(short raw)
{
    // Shifted to 0..65535 before scaling, and the cast drops the fraction: -32768 gives 0, 0 gives
    // 180 and 32767 gives 359, never 360.
    return short((raw + 32768.0) / 65536.0 * 360.0);
}

// Names are read without opening: the search repeats every poll while a wheel is missing.
void Handwheel::search()
{
    if (!SdlLibrary::get())
        return;
    const QString target = targetName(axis);
    const int count = sdl().numJoysticks();
    for (int index = 0; index < count; ++index) {
        const char* name = sdl().joystickNameForIndex(index);
        if (!name || !QString::fromUtf8(name).toLower().contains(target))
            continue;
        SDL_Joystick* opened = sdl().joystickOpen(index);
        if (!opened)
            continue;
        device = opened;
        deviceIndex = index;
        open = true;
        emit onOpened();
        return;
    }
}

void Handwheel::checkForHandwheel()
{
    if (!open)
        search();
}

void Handwheel::update()
{
    if (!open || !device)
        return;
    if (sdl().joystickGetAttached(device)) {
        const short reading = degrees(sdl().joystickGetAxis(device, 0));
        // Movement within one degree stays silent, as does a first reading of 0, the initial
        // position.
        if (reading != position) {
            position = reading;
            emit onValueChanged(axis, position);
        }
        return;
    }
    // Cleared before onClosed(), so its slots see isOpen() as false.
    open = false;
    sdl().joystickClose(device);
    device = nullptr;
    emit onClosed();
}

void Handwheel::close()
{
    open = false;
    if (device) {
        sdl().joystickClose(device);
        device = nullptr;
        emit onClosed();
    }
}

} // namespace Zelvorin
