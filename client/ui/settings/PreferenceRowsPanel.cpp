/*
 * Turns a caption, a getter and a setter into a bound preference row. Both methods create the
 * widget, place it through the page's builder and hand it to bind() with two adapters that convert
 * between QVariant and the row's own type.
 */
#include "ui/settings/PreferenceRowsPanel.h"

#include "ui/widgets/SwitchButton.h"

#include <QDoubleSpinBox>

#include <cmath>

namespace Zelvorin {

SwitchButton* PreferenceRowsPanel::addSwitch(const QString& caption, const char* name, std::function<bool()> get,
                                             std::function<void(bool)> set, const QString& onLabel,
                                             const QString& offLabel)
{
    // The adapters hold copies of the callables, since they are called after this method has
    // returned.
    return bind(
        builder().addRow(caption, new SwitchButton(onLabel, offLabel), name), [get] { return QVariant(get()); },
        [set](const QVariant& on) { set(on.toBool()); });
}

QDoubleSpinBox* PreferenceRowsPanel::addNumber(const QString& caption, const char* name, double minimum, double maximum,
                                               double fallback, std::function<double()> get,
                                               std::function<void(double)> set)
{
    return bind(
        builder().addRow(caption, doubleBox(minimum, maximum), name),
        [get, fallback] {
            // NaN has no place in a range, so it is replaced before the box sees it. With range 0
            // to 10 and fallback 5, NaN gives 5, while 12 is passed on and the box shows 10.
            const double value = get();
            return QVariant(std::isnan(value) ? fallback : value);
        },
        [set](const QVariant& value) { set(value.toDouble()); });
}

} // namespace Zelvorin
