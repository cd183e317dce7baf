#pragma once

#include "app/ServerEntry.h"
#include "ui/widgets/ListItemWidget.h"

QT_BEGIN_NAMESPACE
class QLabel;
QT_END_NAMESPACE

namespace Zelvorin {

class SvgToolButton;

// A saved server in the selection list: its name and target, with Connect, edit and
// delete buttons shown only while the row is selected.
class ServerListItemWidget : public ListItemWidget
{
    Q_OBJECT

public:
    explicit ServerListItemWidget(QWidget* parent = nullptr);

    const ServerEntry& serverEntry() const { return currentEntry; }
    void setServerEntry(const ServerEntry& entry);
    void setButtonsVisible(bool visible);

signals:
    void connectRequested(QString uri);
    void editClicked(Zelvorin::ServerEntry entry);
    void deleteClicked(Zelvorin::ServerEntry entry);

public slots:
    void onConnectClicked();
    void onEditClicked();
    void onDeleteClicked();

private:
    SvgToolButton* addIconButton(const char* objectName, const QString& svgPath);

    ServerEntry currentEntry;
    QLabel* labelName;
    QLabel* labelAddress;
    SvgToolButton* editButton;
    SvgToolButton* deleteButton;
};

} // namespace Zelvorin
