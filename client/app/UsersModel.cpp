#include "app/UsersModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/AuthClientService.h"

#include <QDateTime>

namespace Zelvorin {

using Norvex::Auth::UserAccount;

namespace {

QVariant timeOrNever(qint64 seconds)
{
    if (seconds == 0)
        return UsersModel::tr("Never");
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
}

} // namespace

UsersModel::UsersModel(AppData& data, QObject* parent)
    : RecordRows(parent)
    , appData(data)
{
    follower = new ChannelFollower(data, this);
    follower->follow<AuthClientService>([this](AuthClientService& service) {
        follower->link(&service, &AuthClientService::userCreated, this, &UsersModel::userCreated);
        follower->link(&service, &AuthClientService::userUpdated, this, &UsersModel::userUpdated);
        follower->link(&service, &AuthClientService::userDeleted, this, &UsersModel::userDeleted);
        // Loaded only when the manager asks: the last load's rows stay over a reconnection.
    });
    // Another controller's accounts are not these.
    follower->onControllerChange([this] { clear(); });
    follower->startIfConnected();
}

QString UsersModel::roleText(int role)
{
    switch (role) {
    case Norvex::Auth::USER_ROLE_VIEW:
        return tr("Viewer");
    case Norvex::Auth::USER_ROLE_OPERATE:
        return tr("Operator");
    case Norvex::Auth::USER_ROLE_ADMIN:
        return tr("Administrator");
    default:
        return tr("Invalid");
    }
}

int UsersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant UsersModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    const UserAccount* account = recordAt(index);
    if (!account || role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case UsernameColumn:
        return QString::fromStdString(account->username());
    case FirstNameColumn:
        return QString::fromStdString(account->firstname());
    case LastNameColumn:
        return QString::fromStdString(account->lastname());
    case RoleColumn:
        return roleText(account->role());
    case PasswordChangeColumn:
        return timeOrNever(account->lastpwchange());
    case LastLoginColumn:
        return timeOrNever(account->lastlogin());
    default:
        return {};
    }
}

QVariant UsersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case UsernameColumn:
        return tr("Username");
    case FirstNameColumn:
        return tr("First Name");
    case LastNameColumn:
        return tr("Last Name");
    case RoleColumn:
        return tr("Role");
    case PasswordChangeColumn:
        return tr("Last Password Change");
    case LastLoginColumn:
        return tr("Last Login");
    default:
        return {};
    }
}

Qt::ItemFlags UsersModel::flags(const QModelIndex& /*index*/) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void UsersModel::clear()
{
    clearRows();
}

void UsersModel::load()
{
    follower->load<AuthClientService>(
        [](AuthClientService& auth) {
            QList<UserAccount> accounts;
            auth.getUserAccounts(accounts);
            return accounts;
        },
        [this](QList<UserAccount> accounts) { setRows(std::move(accounts)); });
}

void UsersModel::userCreated(UserAccount account)
{
    appendRow(account);
}

void UsersModel::userUpdated(UserAccount account)
{
    replaceRowAt(findRow([&account](const UserAccount& row) { return row.username() == account.username(); }), account);
}

void UsersModel::userDeleted(UserAccount account)
{
    removeRowAt(findRow([&account](const UserAccount& row) { return row.username() == account.username(); }));
}

} // namespace Zelvorin
