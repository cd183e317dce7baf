/*
 * Lists the slave sources with their provider's name and description, and tracks which source is
 * active. Each load() makes two separate reads, one for the providers and sources and one for the
 * active source, and activeRead brings their results together. Between loads, the service's
 * signals change single rows, found by the source's id.
 */
#include "app/SlaveModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/SlaveClientService.h"

namespace Zelvorin {

using Norvex::Slave::Provider;
using Norvex::Slave::Source;

namespace {

// The key of the active source's load; the lists load under the first key.
constexpr int SlaveActiveLoad = 1;

} // namespace

SlaveModel::SlaveModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &Source::id, 3, {tr("Name"), tr("Provider"), tr("Description")})
{
    setIncompleteText(tr("The list of slave sources could not be read completely."));
    follower->follow<SlaveClientService>([this](SlaveClientService& service) {
        // Linked before the load is given, so a change that comes after the lists were read
        // already finds its slot.
        follower->link(&service, &SlaveClientService::activeSourceChanged, this, &SlaveModel::onActiveSourceChanged);
        follower->link(&service, &SlaveClientService::sourceCreated, this, &SlaveModel::onSourceCreated);
        follower->link(&service, &SlaveClientService::sourceUpdated, this, &SlaveModel::onSourceUpdated);
        follower->link(&service, &SlaveClientService::sourceDeleted, this, &SlaveModel::onSourceDeleted);
        follower->link(&service, &SlaveClientService::sourceStarted, this, &SlaveModel::onSourceStarted);
        follower->link(&service, &SlaveClientService::sourceStopped, this, &SlaveModel::onSourceStopped);
        load();
    });
}

int SlaveModel::activeSourceRow() const
{
    // hasActive is asked first, because an activeId left empty by forget() could match a source
    // whose id is empty.
    return hasActive ? firstRow(activeId) : -1;
}

// The active source is read beside the lists and shown once the rows of the same load are in.
void SlaveModel::load()
{
    struct Read
    {
        QList<Norvex::Slave::Provider> providers;
        QList<Source> sources;
    };
    // Both reads below report into activeRead, so it is restarted before either of them is given.
    activeRead.restart();
    loadList<SlaveClientService>(
        [](SlaveClientService& service) {
            ListRead<Read> read;
            read.took(service.getProviders(read.value.providers));
            read.took(service.getSources(read.value.sources));
            return read;
        },
        [this](Read read) {
            // The active source of a previous load must not survive into this one.
            forget();
            // The providers go in before the rows, because cell() looks up their names as soon as
            // a view asks for the new rows.
            providers = std::move(read.providers);
            replaceRows(std::move(read.sources));
            activeRead.rowsLanded([this](const Source& active) { onActiveSourceChanged(active); });
        });
    follower->load<SlaveClientService>(
        [](SlaveClientService& service) {
            Source active;
            // A status that tests true is a failure; it lands as no active source instead of an
            // empty one.
            return service.getActiveSource(active) ? std::nullopt : std::optional<Source>(active);
        },
        [this](std::optional<Source> active) {
            activeRead.activeLanded(std::move(active),
                                    [this](const Source& source) { onActiveSourceChanged(source); });
        },
        SlaveActiveLoad);
}

void SlaveModel::forget()
{
    hasActive = false;
    activeId.clear();
    providers.clear();
    clear();
}

void SlaveModel::onActiveSourceChanged(Source source)
{
    // A source that is not listed leaves the active one as it was. If several rows carry the id,
    // the signal goes out for each of them.
    const QList<int> found = rowsOf(source.id());
    if (found.isEmpty())
        return;
    activeId = source.id();
    hasActive = true;
    for (const int row : found)
        emit activeSourceChanged(row);
}

void SlaveModel::onSourceCreated(Source source)
{
    // A source that a load already brought in is not added twice.
    if (firstRow(source.id()) < 0)
        appendRow(source);
}

void SlaveModel::onSourceUpdated(Source source)
{
    const int row = firstRow(source.id());
    if (row >= 0)
        replaceRow(row, source);
}

void SlaveModel::onSourceDeleted(Source source)
{
    // The active id is kept: activeSourceRow() answers -1 while no row has it, and finds the row
    // again if a source with that id returns.
    const int row = firstRow(source.id());
    if (row >= 0)
        removeRowAt(row);
}

void SlaveModel::onSourceStarted(Source source)
{
    // Starting or stopping only refreshes the source's row; which source is active is not decided
    // here.
    onSourceUpdated(std::move(source));
}

void SlaveModel::onSourceStopped(Source source)
{
    onSourceUpdated(std::move(source));
}

QVariant SlaveModel::cell(const Source& source, int column, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (column) {
    case 0:
        return QString::fromStdString(source.name());
    case 1:
        for (const Provider& provider : providers)
            if (provider.id() == source.providerid())
                return QString::fromStdString(provider.name());
        // A source whose provider is not in the list shows an empty cell.
        return QString();
    case 2:
        return QString::fromStdString(source.desc());
    default:
        return {};
    }
}

} // namespace Zelvorin
