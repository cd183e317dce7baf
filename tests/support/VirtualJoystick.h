#pragma once

// SDL virtual joysticks as test devices: attached under a name of the test's choosing, driven
// axis by axis, unplugged at will. The test itself keeps SDL's joystick subsystem up, so its
// devices outlive the input manager that opens them.

#include <SDL.h>

#include <QByteArray>

namespace Zelvorin::Testing {

class SdlJoysticks
{
public:
    SdlJoysticks()
    {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    }
    ~SdlJoysticks()
    {
        if (ready)
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    SdlJoysticks(const SdlJoysticks&) = delete;
    SdlJoysticks& operator=(const SdlJoysticks&) = delete;

    // Drops the hot-plug events the test's own attaching queued.
    static void flushEvents() { SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); }

    bool ready = false;
};

class VirtualJoystick
{
public:
    explicit VirtualJoystick(const QByteArray& name, int axes = 2)
        : name(name)
    {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = Uint16(axes);
        desc.nbuttons = 2;
        desc.name = this->name.constData();
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0)
            return;
        instance = SDL_JoystickGetDeviceInstanceID(index);
        handle = SDL_JoystickOpen(index);
    }
    ~VirtualJoystick() { unplug(); }
    VirtualJoystick(const VirtualJoystick&) = delete;
    VirtualJoystick& operator=(const VirtualJoystick&) = delete;

    bool attached() const { return handle != nullptr; }

    // The device index SDL gives the device now; -1 once unplugged.
    int index() const
    {
        for (int each = 0; each < SDL_NumJoysticks(); ++each)
            if (SDL_JoystickGetDeviceInstanceID(each) == instance)
                return each;
        return -1;
    }

    // Takes effect at SDL's next joystick update.
    void setAxis(int axis, Sint16 value)
    {
        if (handle)
            SDL_JoystickSetVirtualAxis(handle, axis, value);
    }

    void unplug()
    {
        if (!handle)
            return;
        const int at = index();
        if (at >= 0)
            SDL_JoystickDetachVirtual(at);
        SDL_JoystickClose(handle);
        handle = nullptr;
    }

private:
    QByteArray name;
    SDL_JoystickID instance = -1;
    SDL_Joystick* handle = nullptr;
};

} // namespace Zelvorin::Testing
