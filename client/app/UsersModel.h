#pragma once

#include "app/RecordRows.h"

#include "auth.pb.h"

namespace Zelvorin {

class ChannelFollower;

class AppData;

// The controller's user accounts. Filled only when the account manager asks (load()), then kept
// current by the account events. A reconnection keeps the last load's rows; the streams starting
// on another controller empty them, so that one never shows these accounts.
class UsersModel : public RecordRows<Norvex::Auth::UserAccount>
{
    Q_OBJECT

public:
    enum Column {
        UsernameColumn,
        FirstNameColumn,
        LastNameColumn,
        RoleColumn,
        PasswordChangeColumn,
        LastLoginColumn,
        ColumnCount
    };

    explicit UsersModel(AppData& data, QObject* parent = nullptr);

    // "Viewer", "Operator", "Administrator", else "Invalid".
    static QString roleText(int role);

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void clear();
    void load();
    void userCreated(Zelvorin::Norvex::Auth::UserAccount account);
    void userUpdated(Zelvorin::Norvex::Auth::UserAccount account);
    void userDeleted(Zelvorin::Norvex::Auth::UserAccount account);

private:
    AppData& appData;
    ChannelFollower* follower;
};

} // namespace Zelvorin
