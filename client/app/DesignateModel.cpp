/*
 * Presents the controller's designates as a five-column table with one row per guid. The whole
 * list is read by load(), at the start and again after each reload signal, and the create, update
 * and remove signals adjust single rows in between. Which kind of coordinates a designate carries
 * decides its type text, its details and whether it can be selected.
 */
#include "app/DesignateModel.h"

#include "app/AppData.h"
#include "app/ChannelFollower.h"
#include "services/DesignateClientService.h"

namespace Zelvorin {

using Norvex::Designate::Designate;

// The column count and the headings have to match the cases 0 to 4 in cell(), which are tied to
// them by position only.
DesignateModel::DesignateModel(AppData& data, QObject* parent)
    : RecordListModel(data, parent, &Designate::guid, 5,
                      {tr("Name"), tr("Azimuth"), tr("Elevation"), tr("Type"), tr("Details")})
{
    setIncompleteText(tr("The list of designates could not be read completely."));
    follower->follow<DesignateClientService>([this](DesignateClientService& service) {
        // The links come before the first load(), so changes signalled while the list is being
        // read still reach their slots.
        follower->link(&service, &DesignateClientService::onReloaded, this, &DesignateModel::load);
        follower->link(&service, &DesignateClientService::onCreated, this, &DesignateModel::addDesignate);
        follower->link(&service, &DesignateClientService::onUpdate, this, &DesignateModel::updateDesignate);
        follower->link(&service, &DesignateClientService::onRemoved, this, &DesignateModel::removeDesignate);
        load();
    });
}

Qt::ItemFlags DesignateModel::flags(const QModelIndex& index) const
{
    // The row is checked as well as the index, since rows.at() below needs a row that exists.
    if (!index.isValid() || !hasRow(index.row()))
        return Qt::NoItemFlags;
    // System designates are shown but cannot be picked as a target.
    if (rows.at(index.row()).coords_case() == Designate::COORDS_NOT_SET)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void DesignateModel::load()
{
    loadList<DesignateClientService>(
        [](DesignateClientService& designates) {
            ListRead<QList<Designate>> read;
            // The call fills read.value while took() receives the call's result, so the list and
            // its outcome travel together.
            read.took(designates.getDesignates(read.value));
            return read;
        },
        [this](QList<Designate> read) { replaceRows(std::move(read)); });
}

void DesignateModel::addDesignate(Designate des)
{
    appendRow(des);
}

// The guid finds the row, so any other field may change. A designate that is not in the list is
// ignored, not added.
void DesignateModel::updateDesignate(Designate des)
{
    const int row = firstRow(des.guid());
    if (row >= 0)
        replaceRow(row, des);
}

void DesignateModel::removeDesignate(Designate des)
{
    // Only the guid of the removed designate matters; its other fields need not match the row. An
    // unknown guid changes nothing.
    const int row = firstRow(des.guid());
    if (row >= 0)
        removeRowAt(row);
}

QVariant DesignateModel::cell(const Designate& des, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    switch (column) {
    case 0:
        return QString::fromStdString(des.name());
    case 1:
        // Without look angles both columns show 0.0, which looks the same as a real angle of zero.
        return des.has_look() ? des.look().az() : 0.0;
    case 2:
        return des.has_look() ? des.look().el() : 0.0;
    case 3:
        // No coordinates set ends in the default case, the same condition that makes flags()
        // refuse selection.
        switch (des.coords_case()) {
        case Designate::kHcs:
            return tr("Azimuth-Elevation");
        case Designate::kGps:
            return tr("GPS");
        case Designate::kEcef:
            return tr("ECEF");
        default:
            return tr("System");
        }
    case 4:
        // The details show the coordinates as stored, unlike columns 1 and 2, which show the look
        // angles. An azimuth of 12.5 and an elevation of 7 give "Az = 12.50; El = 7.00;".
        switch (des.coords_case()) {
        case Designate::kHcs:
            return tr("Az = %1; El = %2;").arg(des.hcs().az(), 0, 'f', 2).arg(des.hcs().el(), 0, 'f', 2);
        case Designate::kGps:
            // Six decimals of a degree resolve about 0.1 m of latitude.
            return tr("Lat = %1\u00B0; Lon = %2\u00B0; Alt = %3 m")
                .arg(des.gps().lat(), 0, 'f', 6)
                .arg(des.gps().lon(), 0, 'f', 6)
                .arg(des.gps().alt(), 0, 'f', 3);
        case Designate::kEcef:
            return tr("X = %1 m; Y = %2 m; Z = %3 m")
                .arg(des.ecef().x(), 0, 'f', 3)
                .arg(des.ecef().y(), 0, 'f', 3)
                .arg(des.ecef().z(), 0, 'f', 3);
        default:
            return {};
        }
    default:
        return {};
    }
}

} // namespace Zelvorin
