/*
 * Builds a switch and two velocity rows, each bound to the client preferences by a getter and a
 * setter.
 */
#include "ui/settings/ArrowKeyPanel.h"

namespace Zelvorin {

ArrowKeyPanel::ArrowKeyPanel(AppData& data, QWidget* parent)
    : PreferenceRowsPanel(data, parent)
{
    AppSettings& prefs = data.settings;
    enable = addSwitch(
        tr("Enable Arrow Keys:"), "enable", [&prefs] { return prefs.arrowKeysEnabled(); },
        [&prefs](bool on) { prefs.setArrowKeysEnabled(on); });
    const char* names[] = {"azVelocity", "elVelocity"};
    const QString captions[] = {tr("Az Velocity"), tr("El Velocity")};
    // The enumerators index names, captions and velocity alike, so the arrays must keep azimuth
    // before elevation. The callbacks copy axis because the loop variable ends with each pass.
    for (const Axis axis : {Az, El})
        velocity[axis] = addNumber(
            captions[axis], names[axis], 0, 50, 10.0, [&prefs, axis] { return prefs.arrowKeysVelocity(axis); },
            [&prefs, axis](double value) { prefs.setArrowKeysVelocity(axis, value); });
    addApply();
}

} // namespace Zelvorin
