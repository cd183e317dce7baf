#pragma once

#include "common.pb.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace Zelvorin {

class AppData;

// What the hand-input test dialogs share: while one exists both axes are out of every hand
// mode, so the devices can be tried without moving the antenna; the modes come back when it
// goes. "Close" accepts; either way the dialog deletes itself. Without its devices a test says
// so, rather than showing a picture that never moves.
class InputTestDialog : public QDialog
{
    Q_OBJECT

public:
    ~InputTestDialog() override;

protected:
    InputTestDialog(AppData& data, QWidget* parent);

    // "Close" kept to the right, with the notice of what is missing on the left.
    QHBoxLayout* closeRow();
    // Which of the test's devices are missing, in a sentence; empty when they are all there.
    virtual QString missingDevices() const = 0;
    // Puts missingDevices() into the notice; the subclass runs it once built, and it runs again
    // whenever a device comes or goes.
    void showDevices();

    AppData& data;
    QPushButton* closeButton;
    QLabel* deviceNotice;

private:
    AxisInputMode savedModes[2];
};

} // namespace Zelvorin
