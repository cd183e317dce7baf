#pragma once

#include "common.pb.h"

#include <QDialog>

class QPushButton;

namespace Zelvorin {

class AppData;

// What the hand-input test dialogs share: while one exists both axes are out of every hand
// mode, so the devices can be tried without moving the antenna; the modes come back when it
// goes. "Close" accepts; either way the dialog deletes itself.
class InputTestDialog : public QDialog
{
    Q_OBJECT

public:
    ~InputTestDialog() override;

protected:
    InputTestDialog(AppData& data, QWidget* parent);

    AppData& data;
    QPushButton* closeButton;

private:
    AxisInputMode savedModes[2];
};

} // namespace Zelvorin
