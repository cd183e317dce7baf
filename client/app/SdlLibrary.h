#pragma once

#include <SDL.h>

namespace Zelvorin {

// The SDL functions hand input calls, looked up in libSDL2 at their first use: the program
// does not load SDL, and the thirty libraries SDL needs, before its first window is painted.
struct SdlLibrary
{
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_NumJoysticks) numJoysticks = nullptr;
    decltype(&SDL_JoystickNameForIndex) joystickNameForIndex = nullptr;
    decltype(&SDL_JoystickOpen) joystickOpen = nullptr;
    decltype(&SDL_JoystickClose) joystickClose = nullptr;
    decltype(&SDL_JoystickName) joystickName = nullptr;
    decltype(&SDL_JoystickInstanceID) joystickInstanceId = nullptr;
    decltype(&SDL_JoystickNumAxes) joystickNumAxes = nullptr;
    decltype(&SDL_JoystickNumButtons) joystickNumButtons = nullptr;
    decltype(&SDL_JoystickNumHats) joystickNumHats = nullptr;
    decltype(&SDL_JoystickNumBalls) joystickNumBalls = nullptr;
    decltype(&SDL_JoystickGetAxis) joystickGetAxis = nullptr;
    decltype(&SDL_JoystickGetAttached) joystickGetAttached = nullptr;
    decltype(&SDL_JoystickUpdate) joystickUpdate = nullptr;
    decltype(&SDL_PollEvent) pollEvent = nullptr;

    // The library, loaded on the first call; null when it or one of its functions is missing.
    static const SdlLibrary* get();
};

// For code that runs only once get() gave the library: with a device open, or after a check.
inline const SdlLibrary& sdl()
{
    return *SdlLibrary::get();
}

} // namespace Zelvorin
