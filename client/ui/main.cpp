#include "tls/TlsExit.h"
#include "ui/windows/MainWindow.h"
#include "ui/windows/SplashScreen.h"

#include <QApplication>
#include <QFontDatabase>
#include <QImageReader>
#include <QPixmap>
#include <QTimer>

#include <thread>

int main(int argc, char** argv)
{
    Zelvorin::Common::keepTlsStateUntilExit();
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
