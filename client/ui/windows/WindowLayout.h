#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>

#include <optional>

class QWidget;

namespace Zelvorin {

// The operator's saved window layout: where the main window and each further control window
// stood and which view each showed, kept in the preferences until restored to the default.
struct WindowLayout
{
    struct Window
    {
        QByteArray geometry; // QWidget::saveGeometry
        int view = 0;
    };

    // Further windows a stored layout may open; a file asking for more opens this many.
    static constexpr int MaxWindows = 16;

    Window main;
    QList<Window> windows; // further control windows, in the order they were opened

    // The layout saved in the preferences, if any.
    static std::optional<WindowLayout> load();
    void save() const;
    static void clear();

    // Where a first start puts the main window: a usable size on the screen it opens on.
    static QRect defaultGeometry(const QWidget& window);
};

} // namespace Zelvorin
