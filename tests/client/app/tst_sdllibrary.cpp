/*
 * Checks that the SDL functions reached through a run-time table are those of the SDL this program
 * links. One test asks for a filled table that stays the same between lookups; the other attaches
 * a virtual joystick and follows it through both sets of functions. The joystick subsystem has to
 * be ready before devices are counted, attached or opened.
 */
#include "VirtualJoystick.h"

#include "app/SdlLibrary.h"

#include <QTest>

using Zelvorin::SdlLibrary;
using Zelvorin::Testing::SdlJoysticks;
using Zelvorin::Testing::VirtualJoystick;

class TestSdlLibrary : public QObject
{
    Q_OBJECT

private slots:
    void everyFunctionFound();
    void sameLibraryAsLinked();
};

void TestSdlLibrary::everyFunctionFound()
{
    const SdlLibrary* sdl = SdlLibrary::get();
    QVERIFY(sdl);
    QCOMPARE(SdlLibrary::get(), sdl);

    struct Row
    {
        const char* name;
        const void* function;
    };
    // The cast to const void* lets functions of different signatures share one array. A null entry
    // fails under its SDL name, so the log tells which symbol is lacking.
    const Row rows[] = {
        {"SDL_SetHint", reinterpret_cast<const void*>(sdl->setHint)},
        {"SDL_InitSubSystem", reinterpret_cast<const void*>(sdl->initSubSystem)},
        {"SDL_QuitSubSystem", reinterpret_cast<const void*>(sdl->quitSubSystem)},
        {"SDL_GetError", reinterpret_cast<const void*>(sdl->getError)},
        {"SDL_NumJoysticks", reinterpret_cast<const void*>(sdl->numJoysticks)},
        {"SDL_JoystickNameForIndex", reinterpret_cast<const void*>(sdl->joystickNameForIndex)},
        {"SDL_JoystickOpen", reinterpret_cast<const void*>(sdl->joystickOpen)},
        {"SDL_JoystickClose", reinterpret_cast<const void*>(sdl->joystickClose)},
        {"SDL_JoystickName", reinterpret_cast<const void*>(sdl->joystickName)},
        {"SDL_JoystickInstanceID", reinterpret_cast<const void*>(sdl->joystickInstanceId)},
        {"SDL_JoystickNumAxes", reinterpret_cast<const void*>(sdl->joystickNumAxes)},
        {"SDL_JoystickNumButtons", reinterpret_cast<const void*>(sdl->joystickNumButtons)},
        {"SDL_JoystickNumHats", reinterpret_cast<const void*>(sdl->joystickNumHats)},
        {"SDL_JoystickNumBalls", reinterpret_cast<const void*>(sdl->joystickNumBalls)},
        {"SDL_JoystickGetAxis", reinterpret_cast<const void*>(sdl->joystickGetAxis)},
        {"SDL_JoystickGetAttached", reinterpret_cast<const void*>(sdl->joystickGetAttached)},
        {"SDL_JoystickUpdate", reinterpret_cast<const void*>(sdl->joystickUpdate)},
        {"SDL_PollEvent", reinterpret_cast<const void*>(sdl->pollEvent)},
    };
    for (const Row& row : rows)
        QVERIFY2(row.function, row.name);
}

// The library looked up is the one this test links: a device attached through one is seen,
// read and named through the other.
void TestSdlLibrary::sameLibraryAsLinked()
{
    // Declared before the stick, so it is destroyed after it and SDL's joystick support outlasts
    // the device.
    SdlJoysticks joysticks;
    QVERIFY2(joysticks.ready, SDL_GetError());
    const SdlLibrary* sdl = SdlLibrary::get();
    QVERIFY(sdl);
    // Equal addresses mean one loaded copy of SDL. A second copy would keep its own device list,
    // and the counts below could not agree.
    QVERIFY(sdl->joystickNumAxes == &SDL_JoystickNumAxes);

    // Real joysticks may be plugged in, so only the rise by one is checked.
    const int before = sdl->numJoysticks();
    VirtualJoystick stick("library probe", 3);
    QVERIFY(stick.attached());
    QCOMPARE(sdl->numJoysticks(), before + 1);
    QCOMPARE(SDL_NumJoysticks(), sdl->numJoysticks());
    QCOMPARE(QByteArray(sdl->joystickNameForIndex(stick.index())), QByteArray("library probe"));

    SDL_Joystick* opened = sdl->joystickOpen(stick.index());
    QVERIFY(opened);
    QCOMPARE(sdl->joystickNumAxes(opened), 3);
    stick.setAxis(1, 12345);
    // SDL returns the axis value of its last update, so without this call the read below could
    // miss the new position.
    sdl->joystickUpdate();
    QCOMPARE(sdl->joystickGetAxis(opened, 1), Sint16(12345));
    sdl->joystickClose(opened);
}

NORVEX_GUILESS_TEST_MAIN(TestSdlLibrary)

#include "tst_sdllibrary.moc"
