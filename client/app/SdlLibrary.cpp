/*
 * Opens SDL at run time and fills a table of function pointers from it, all or nothing. The first
 * get() runs load(), which opens the library and resolves each name; a failure at either step
 * makes get() return null for the rest of the run.
 */
#include "app/SdlLibrary.h"

#include <QLibrary>
#include <QLoggingCategory>

#include <optional>

namespace Zelvorin {

namespace {

Q_LOGGING_CATEGORY(sdlLog, "norvex.input")

template <class Function>
bool resolve(QLibrary& library, const char* name, Function& function)
{
    // The library gives an untyped address; the cast takes its type from the member, which is
    // declared from SDL's own header, so the two signatures stay in step.
    function = reinterpret_cast<Function>(library.resolve(name));
    if (!function)
        qCWarning(sdlLog, "%s missing from SDL", name);
    return function != nullptr;
}

std::optional<SdlLibrary> load()
{
    // Never unloaded: SDL keeps threads and handlers of its own while its subsystems run.
    static QLibrary library(QStringLiteral("SDL2-2.0"), 0);
    // On Linux the name and the version 0 make up libSDL2-2.0.so.0, the runtime library's file
    // name.
    if (!library.load()) {
        qCWarning(sdlLog, "SDL unavailable: %s", qPrintable(library.errorString()));
        return std::nullopt;
    }
    SdlLibrary sdl;
    // The chain stops at the first name that is missing, so the log names at most one function.
    const bool complete =
        resolve(library, "SDL_SetHint", sdl.setHint) && resolve(library, "SDL_InitSubSystem", sdl.initSubSystem)
        && resolve(library, "SDL_QuitSubSystem", sdl.quitSubSystem) && resolve(library, "SDL_GetError", sdl.getError)
        && resolve(library, "SDL_NumJoysticks", sdl.numJoysticks)
        && resolve(library, "SDL_JoystickNameForIndex", sdl.joystickNameForIndex)
        && resolve(library, "SDL_JoystickOpen", sdl.joystickOpen)
        && resolve(library, "SDL_JoystickClose", sdl.joystickClose)
        && resolve(library, "SDL_JoystickName", sdl.joystickName)
        && resolve(library, "SDL_JoystickInstanceID", sdl.joystickInstanceId)
        && resolve(library, "SDL_JoystickNumAxes", sdl.joystickNumAxes)
        && resolve(library, "SDL_JoystickNumButtons", sdl.joystickNumButtons)
        && resolve(library, "SDL_JoystickNumHats", sdl.joystickNumHats)
        && resolve(library, "SDL_JoystickNumBalls", sdl.joystickNumBalls)
        && resolve(library, "SDL_JoystickGetAxis", sdl.joystickGetAxis)
        && resolve(library, "SDL_JoystickGetAttached", sdl.joystickGetAttached)
        && resolve(library, "SDL_JoystickUpdate", sdl.joystickUpdate)
        && resolve(library, "SDL_PollEvent", sdl.pollEvent);
    if (!complete)
        return std::nullopt;
    return sdl;
}

} // namespace

const SdlLibrary* SdlLibrary::get()
{
    // Initialised once, even if several threads call first. An empty result is kept as well, so a
    // failed load is not tried again.
    static const std::optional<SdlLibrary> loaded = load();
    return loaded ? &*loaded : nullptr;
}

} // namespace Zelvorin
