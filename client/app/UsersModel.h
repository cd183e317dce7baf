#pragma once

#include "app/RecordListModel.h"

#include "auth.pb.h"

namespace Zelvorin {

// The controller's user accounts. Filled only when the account manager asks (load()), then kept
// current by the account events. A reconnection keeps the last load's rows; the streams starting
// on another controller empty them, so that one never shows these accounts.
class UsersModel : public RecordListModel<Norvex::Auth::UserAccount>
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

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void load();
    void userCreated(Zelvorin::Norvex::Auth::UserAccount account);
    void userUpdated(Zelvorin::Norvex::Auth::UserAccount account);
    void userDeleted(Zelvorin::Norvex::Auth::UserAccount account);

protected:
    QVariant cell(const Norvex::Auth::UserAccount& account, int column, int role) const override;
};

} // namespace Zelvorin
