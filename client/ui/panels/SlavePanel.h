#pragma once

#include <QWidget>

class QComboBox;

namespace Zelvorin {

class AppData;

// "Slave": the controller's slave sources by name; the selection is the active source. The
// combo follows the controller; only the operator's own pick is sent.
class SlavePanel : public QWidget
{
    Q_OBJECT

public:
    explicit SlavePanel(AppData& data, QWidget* parent = nullptr);

public slots:
    void onActiveSourceChanged(int row);
    void setActiveSource();

private:
    void onPicked(int row);

    AppData& data;
    QComboBox* sourceCombo = nullptr;
};

} // namespace Zelvorin
