#pragma once

#include <QSplashScreen>

namespace Zelvorin {

// The start-up picture, centred on the screen it opens on.
class SplashScreen : public QSplashScreen
{
    Q_OBJECT

public:
    explicit SplashScreen(const QPixmap& pixmap);
};

} // namespace Zelvorin
