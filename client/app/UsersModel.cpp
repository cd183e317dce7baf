/*
 * Presents user accounts as table rows, one account to a row, with cells turned into text or local
 * times on request. load() asks the authentication service for the whole list and replaces the
 * rows; between loads the service's created, updated and deleted events append, replace or remove
 * single rows. The username ties an update or a deletion to its row.
 */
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
    // Zero stands for no such time; converted, it would show as a day around 1 January 1970.
    if (seconds == 0)
        return UsersModel::tr("Never");
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toLocalTime();
}

} // namespace

// The headings stand in the order of Column, so a new column needs its heading at the same place
// and a case in cell().
UsersModel::UsersModel(AppData& data, QObject* parent)
    : RecordListModel(
        data, parent, &UserAccount::username, ColumnCount,
        {tr("Username"), tr("First Name"), tr("Last Name"), tr("Role"), tr("Last Password Change"), tr("Last Login")})
{
    setIncompleteText(tr("The list of user accounts could not be read completely."));
    follower->follow<AuthClientService>([this](AuthClientService& service) {
        follower->link(&service, &AuthClientService::userCreated, this, &UsersModel::userCreated);
        follower->link(&service, &AuthClientService::userUpdated, this, &UsersModel::userUpdated);
        follower->link(&service, &AuthClientService::userDeleted, this, &UsersModel::userDeleted);
        // Loaded only when the manager asks: the last load's rows stay over a reconnection.
    });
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
    // The role comes in as a plain int, so a number outside the three roles ends here.
    default:
        return tr("Invalid");
    }
}

QVariant UsersModel::data(const QModelIndex& index, int role) const
{
    // Centred everywhere, past the last row too.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignment());
    return RecordListModel::data(index, role);
}

QVariant UsersModel::cell(const UserAccount& account, int column, int role) const
{
    // An empty variant tells a view to use its own default for that role.
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case UsernameColumn:
        return QString::fromStdString(account.username());
    case FirstNameColumn:
        return QString::fromStdString(account.firstname());
    case LastNameColumn:
        return QString::fromStdString(account.lastname());
    case RoleColumn:
        return roleText(account.role());
    case PasswordChangeColumn:
        return timeOrNever(account.lastpwchange());
    case LastLoginColumn:
        return timeOrNever(account.lastlogin());
    default:
        return {};
    }
}

Qt::ItemFlags UsersModel::flags(const QModelIndex& /*index*/) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void UsersModel::load()
{
    // The first function only talks to the service and returns what it read; the second alone
    // touches the rows.
    loadList<AuthClientService>(
        [](AuthClientService& auth) {
            ListRead<QList<UserAccount>> accounts;
            accounts.took(auth.getUserAccounts(accounts.value));
            return accounts;
        },
        [this](QList<UserAccount> accounts) { replaceRows(std::move(accounts)); });
}

void UsersModel::userCreated(UserAccount account)
{
    appendRow(account);
}

void UsersModel::userUpdated(UserAccount account)
{
    // Looked up by username when the event comes, as removals shift the row numbers.
    replaceRow(firstRow(account.username()), account);
}

void UsersModel::userDeleted(UserAccount account)
{
    removeRowAt(firstRow(account.username()));
}

} // namespace Zelvorin
