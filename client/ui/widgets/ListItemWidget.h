#pragma once

#include <QWidget>

QT_BEGIN_NAMESPACE
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
QT_END_NAMESPACE

namespace Zelvorin {

// The common form of a server selection row: name and value labels in a grid, and a
// column of buttons on the right whose Connect button shows only while the row is selected.
class ListItemWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr int ItemType = 1000;

protected:
    ListItemWidget(const char* formName, const QSize& size, QWidget* parent);

    // A bold caption in column 0.
    QLabel* addCaption(const char* objectName, const QString& text, int row);
    // A value in column 1; shown as plain text, since names come from the network.
    QLabel* addValue(const char* objectName, int row);

    QGridLayout* grid() const { return formGrid; }
    QVBoxLayout* buttonColumn() const { return buttonLayout; }
    QPushButton* connectButton() const { return rowConnectButton; }

private:
    QGridLayout* formGrid;
    QVBoxLayout* buttonLayout;
    QPushButton* rowConnectButton;
};

} // namespace Zelvorin
