/*
 * Fills the inherited combo box from a map held since construction, with the text shown and the
 * integer key as item data.
 */
#include "ui/delegates/ComboBoxDelegate.h"

#include <QComboBox>

namespace Zelvorin {

ComboBoxDelegate::ComboBoxDelegate(QMap<int, QString> items, QObject* parent)
    : ChoiceDelegate(parent)
    , items(std::move(items))
{
}

void ComboBoxDelegate::addChoices(QComboBox* editor) const
{
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        editor->addItem(it.value(), it.key());
}

} // namespace Zelvorin
