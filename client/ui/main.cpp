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

    Zelvorin::SplashScreen splash(QPixmap(QStringLiteral(":/images/norvex_splash.png")));
    splash.show();
    QTimer::singleShot(5000, &splash, &QWidget::close);

    int result = 0;
    {
        Zelvorin::MainWindow window;
        window.setTheme(QStringLiteral(":/themes/standard/standard.qss"));
        window.show();
        result = QApplication::exec();
    }
    return result;
}
