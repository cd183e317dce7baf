#pragma once

#include "ui/dialogs/InputTestDialog.h"

namespace Zelvorin {

class Dial;

// Shows each hand wheel's angle on a dial of its own.
class HandwheelTestDialog : public InputTestDialog
{
    Q_OBJECT

public:
    HandwheelTestDialog(AppData& data, QWidget* parent);

public slots:
    void onHandwheelRawChanged(Zelvorin::Axis axis, ushort position);

protected:
    QString missingDevices() const override;

private:
    Dial* dials[2];
};

} // namespace Zelvorin
