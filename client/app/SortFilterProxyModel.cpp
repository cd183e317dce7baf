#include "app/SortFilterProxyModel.h"

namespace Zelvorin {

SortFilterProxyModel::SortFilterProxyModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    connect(this, &QSortFilterProxyModel::rowsInserted, this, &SortFilterProxyModel::countChanged);
    connect(this, &QSortFilterProxyModel::rowsRemoved, this, &SortFilterProxyModel::countChanged);
    // A new source or a reset of it changes the count without any insertion or removal.
    connect(this, &QSortFilterProxyModel::modelReset, this, &SortFilterProxyModel::countChanged);
}

QHash<int, QByteArray> SortFilterProxyModel::roleNames() const
{
    return sourceModel() ? sourceModel()->roleNames() : QHash<int, QByteArray>();
}

int SortFilterProxyModel::getSourceIndex(int index)
{
    const QModelIndex proxyIndex = this->index(index, 0);
    if (!proxyIndex.isValid())
        return -1;
    return mapToSource(proxyIndex).row();
}

} // namespace Zelvorin
