#include "ui/windows/MainWindow.h"
#include "ui/windows/SplashScreen.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // These names decide where the preferences are stored.
    QCoreApplication::setOrganizationName(QStringLiteral("Zelvorin"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("zelvorin.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Norvex"));

    // The splash stays above the windows that open behind it until its time is up.
    Zelvorin::SplashScreen splash(QPixmap(QStringLiteral(":/images/norvex_splash.png")));
    splash.setWindowFlag(Qt::WindowStaysOnTopHint);
    splash.show();

    int result = 0;
    {
        Zelvorin::MainWindow window;
        QTimer::singleShot(5000, &window, [&splash, &window] { splash.finish(&window); });
        window.setTheme(QStringLiteral(":/themes/standard/standard.qss"));
        window.show();
        splash.raise();
        result = QApplication::exec();
    }
    return result;
}
