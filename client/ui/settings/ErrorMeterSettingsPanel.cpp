/*
 * Binds one switch to the 45° axis grid preference through a getter and setter pair, then adds
 * Apply below it.
 */
#include "ui/settings/ErrorMeterSettingsPanel.h"

namespace Zelvorin {

ErrorMeterSettingsPanel::ErrorMeterSettingsPanel(AppData& data, QWidget* parent)
    : PreferenceRowsPanel(data, parent)
{
    AppSettings& prefs = data.settings;
    show45Axis = addSwitch(
        tr("Show 45° Axis Grid Lines:"), "show45Axis", [&prefs] { return prefs.errorMeterShow45Axis(); },
        [&prefs](bool on) { prefs.setErrorMeterShow45Axis(on); });
    addApply();
}

} // namespace Zelvorin
