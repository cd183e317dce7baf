#pragma once

#include <QDialog>

namespace Zelvorin {

class AppData;

// The status view in a window of its own; it keeps its geometry across openings.
class StatusDialog : public QDialog
{
    Q_OBJECT

public:
    StatusDialog(AppData& data, QWidget* parent = nullptr);
    ~StatusDialog() override;

private:
    AppData& data;
};

} // namespace Zelvorin
