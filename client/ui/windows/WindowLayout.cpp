/*
 * Keeps the window arrangement in the application's settings: the main window under fixed keys and
 * the further windows as an array, each with a geometry and a view number. Loading and saving must
 * agree on these keys. The default geometry is worked out from the screen and does not touch the
 * settings.
 */
#include "ui/windows/WindowLayout.h"

#include "app/StoredValues.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace Zelvorin {

namespace {

const QString Group = QStringLiteral("Client");
const QString Layout = QStringLiteral("layout");
const QString Geometry = QStringLiteral("geometry");
const QString View = QStringLiteral("view");

constexpr int DefaultWidth = 1280;
constexpr int DefaultHeight = 800;

} // namespace

std::optional<WindowLayout> WindowLayout::load()
{
    QSettings settings;
    settings.beginGroup(Group);
    settings.beginGroup(Layout);
    // Saving always writes this key, so its absence means that no layout is stored.
    if (!settings.contains(QStringLiteral("main/geometry")))
        return std::nullopt;
    WindowLayout layout;
    layout.main.geometry = settings.value(QStringLiteral("main/geometry")).toByteArray();
    layout.main.view = settings.value(QStringLiteral("main/view"), 0).toInt();
    const int count = storedCount(settings.beginReadArray(QStringLiteral("windows")),
                                  QStringLiteral("layout/windows/size"), MaxWindows);
    for (int index = 0; index < count; ++index) {
        settings.setArrayIndex(index);
        // A missing view number is read as view 0.
        layout.windows << Window{settings.value(Geometry).toByteArray(), settings.value(View, 0).toInt()};
    }
    settings.endArray();
    return layout;
}

void WindowLayout::save() const
{
    QSettings settings;
    settings.beginGroup(Group);
    // Clears the old layout first; otherwise saving one window after three would leave the entries
    // of the other two behind.
    settings.remove(Layout);
    settings.beginGroup(Layout);
    settings.setValue(QStringLiteral("main/geometry"), main.geometry);
    settings.setValue(QStringLiteral("main/view"), main.view);
    settings.beginWriteArray(QStringLiteral("windows"), int(windows.size()));
    for (int index = 0; index < windows.size(); ++index) {
        settings.setArrayIndex(index);
        settings.setValue(Geometry, windows.at(index).geometry);
        settings.setValue(View, windows.at(index).view);
    }
    settings.endArray();
}

void WindowLayout::clear()
{
    QSettings settings;
    settings.beginGroup(Group);
    settings.remove(Layout);
}

QRect WindowLayout::defaultGeometry(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, DefaultWidth, DefaultHeight);
    const QRect available = screen->availableGeometry();
    // At most nine tenths of the free screen area: 1366 by 768 gives 1229 by 691, while 1920 by
    // 1080 keeps the full 1280 by 800.
    QRect geometry(0, 0, qMin(DefaultWidth, available.width() * 9 / 10),
                   qMin(DefaultHeight, available.height() * 9 / 10));
    geometry.moveCenter(available.center());
    return geometry;
}

} // namespace Zelvorin
