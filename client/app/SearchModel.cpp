/*
 * Lists the search patterns and remembers the active one by uid, not by row. load() sends two
 * reads side by side, the list and the active pattern, and activeRead brings their results
 * together. Both that path and the service's event end in onActiveSearchChanged, which accepts
 * only a pattern found among the rows, so the rows have to be in first.
 */
#include "app/SearchModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/SearchClientService.h"

namespace Zelvorin {

using Norvex::Search::Search;

namespace {

// The key of the active search's load; the list loads under the first key.
constexpr int SearchActiveLoad = 1;

// Role names by column; role = 257 + column.
// clang-format off
const char* const RoleNames[SearchModel::Columns] = {
    "name",         "Az Center",   "El Center",   "Az Position", "El Position", "Az Radius",
    "El Radius",    "Az Velocity", "El Velocity", "Az Steps",    "El Steps",
};
// clang-format on

} // namespace

SearchModel::SearchModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &Search::uid, Columns, {tr("Name")})
{
    setIncompleteText(tr("The list of search patterns could not be read completely."));
    follower->follow<SearchClientService>([this](SearchClientService& service) {
        follower->link(&service, &SearchClientService::onActiveSearchChanged, this,
                       &SearchModel::onActiveSearchChanged);
        follower->link(&service, &SearchClientService::onSearchChanged, this, &SearchModel::onSearchChanged);
        load();
    });
}

QHash<int, QByteArray> SearchModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (int column = 0; column < Columns; ++column)
        names.insert(FirstRole + column, RoleNames[column]);
    return names;
}

// The active search is read beside the list and shown once the rows of the same load are in.
void SearchModel::load()
{
    // Has to precede both reads, since their results are handed to it as they land.
    activeRead.restart();
    loadList<SearchClientService>(
        [](SearchClientService& service) {
            ListRead<QList<Search>> read;
            read.took(service.getAllSearches(read.value));
            return read;
        },
        [this](QList<Search> searches) {
            // Drops the old active uid with the old rows, so activeSearchRow() gives -1 until the
            // active pattern is matched against the new ones.
            forget();
            replaceRows(std::move(searches));
            activeRead.rowsLanded([this](const Search& active) { onActiveSearchChanged(active); });
        });
    follower->load<SearchClientService>(
        [](SearchClientService& service) {
            Search active;
            // A true result stands for failure here and becomes nullopt, rather than an empty
            // Search that would pass for an active pattern.
            return service.getActiveSearch(active) ? std::nullopt : std::optional<Search>(active);
        },
        [this](std::optional<Search> active) {
            activeRead.activeLanded(std::move(active),
                                    [this](const Search& search) { onActiveSearchChanged(search); });
        },
        SearchActiveLoad);
}

int SearchModel::activeSearchRow() const
{
    // The row is looked up on each call, so it stays right when the rows have been replaced.
    return hasActive ? firstRow(activeUid) : -1;
}

void SearchModel::forget()
{
    hasActive = false;
    activeUid.clear();
    clear();
}

void SearchModel::onActiveSearchChanged(Search search)
{
    // A uid that is not in the list changes nothing: the pattern active before stays so and no
    // signal goes out.
    const QList<int> found = rowsOf(search.uid());
    if (found.isEmpty())
        return;
    // Stored before the signal, so a slot that calls activeSearchRow() already gets the new
    // pattern.
    activeUid = search.uid();
    hasActive = true;
    for (const int row : found)
        emit activeSearchChanged(row);
}

// Updates the rows that carry the uid; a pattern not in the list is not added.
void SearchModel::onSearchChanged(Search search)
{
    for (const int row : rowsOf(search.uid()))
        replaceRow(row, search);
}

QVariant SearchModel::cell(const Search& search, int column, int role) const
{
    // Display and edit become the column's own role: column 3 gives 257 + 3 = 260, and case 3 then
    // answers the position's az. Role 260 asked for directly gives the same value in whichever
    // column.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        role = FirstRole + column;
    switch (role - FirstRole) {
    case 0:
        return QString::fromStdString(search.name());
    case 1:
        return search.center().az();
    case 2:
        return search.center().el();
    case 3:
        return search.position().az();
    case 4:
        return search.position().el();
    case 5:
        return search.radius().az();
    case 6:
        return search.radius().el();
    case 7:
        return search.velocity().az();
    case 8:
        return search.velocity().el();
    case 9:
        return search.steps().az();
    case 10:
        return search.steps().el();
    default:
        return {};
    }
}

} // namespace Zelvorin
