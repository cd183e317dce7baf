#pragma once

#include "ui/delegates/ChoiceDelegate.h"

#include <QMap>
#include <QString>

namespace Zelvorin {

// An integer cell chosen from fixed choices, offered in ascending key order; the key is written.
class ComboBoxDelegate : public ChoiceDelegate
{
    Q_OBJECT

public:
    explicit ComboBoxDelegate(QMap<int, QString> items, QObject* parent = nullptr);

protected:
    void addChoices(QComboBox* editor) const override;

private:
    const QMap<int, QString> items;
};

} // namespace Zelvorin
