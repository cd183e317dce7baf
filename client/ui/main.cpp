#include "ui/windows/MainWindow.h"
#include "ui/windows/SplashScreen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <thread>

#ifdef __GLIBC__
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#endif

namespace {

// Start-up is mostly first touches of fresh memory, and on a virtual machine each 4 KiB page fault
// costs microseconds: about a thousand of them fill the heap before the window shows. The heap
// grows here once by 32 MiB, which the kernel may back with 2 MiB pages as the heap fills it.
void reserveHeapInLargePages()
{
#ifdef __GLIBC__
    constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
    constexpr int Reserve = 32 << 20;
    constexpr size_t Block = 64 << 10; // below the size malloc maps on its own
    constexpr int MaxBlocks = 64;
    mallopt(M_TOP_PAD, Reserve);
    auto* const before = static_cast<char*>(sbrk(0));
    if (before == reinterpret_cast<char*>(-1))
        return;
    // Taking blocks until the heap has to grow (an instrumented allocator never grows it).
    void* blocks[MaxBlocks];
    int taken = 0;
    while (taken < MaxBlocks && static_cast<char*>(sbrk(0)) == before)
        blocks[taken++] = malloc(Block);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    for (int block = 0; block < taken; ++block)
        free(blocks[block]);
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + LargePage - 1) & ~(LargePage - 1);
    if (end > start && end != std::uintptr_t(-1))
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    reserveHeapInLargePages();
    QApplication application(argc, argv);
    // These names decide where the preferences are stored.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zelvorin.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));

    // The first text measured reads the font configuration and its caches, some milliseconds the
    // window would wait for; read on a thread of its own while the splash and the window are built.
    std::thread fonts([] { QFontDatabase::families(); });

    // Read as the PNG it is: left to guess, the reader would load every image plugin to ask it.
    QImageReader reader(QStringLiteral(":/images/norvex_splash.png"), "png");
    reader.setAutoDetectImageFormat(false);
    // The splash stays above the windows that open behind it until its time is up.
    Zelvorin::SplashScreen splash(QPixmap::fromImage(reader.read()));
    splash.setWindowFlag(Qt::WindowStaysOnTopHint);
    splash.show();

    int result = 0;
    {
        // The hand-input devices and the beacon port open after the window's first paint.
        Zelvorin::MainWindow window(nullptr, Zelvorin::AppData::StartUp::Deferred);
        QTimer::singleShot(5000, &window, [&splash, &window] { splash.finish(&window); });
        window.setTheme(QStringLiteral(":/themes/standard/standard.qss"));
        window.show();
        splash.raise();
        result = QApplication::exec();
    }
    fonts.join();
    return result;
}
