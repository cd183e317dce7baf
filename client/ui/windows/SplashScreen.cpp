#include "ui/windows/SplashScreen.h"

#include <QScreen>

namespace Zelvorin {

SplashScreen::SplashScreen(const QPixmap& pixmap)
    : QSplashScreen(pixmap)
{
    // Without a screen there is nothing to centre on; the splash stays where it is.
    if (const QScreen* current = screen()) {
        const QPoint centre = current->geometry().center();
        move(centre.x() - width() / 2, centre.y() - height() / 2);
    }
}

} // namespace Zelvorin
