#pragma once

#include <QAbstractListModel>
#include <QList>

#include <functional>

namespace Zelvorin {

// The simple list models' common part: rows of controller records held by value, in the order loaded
// or added, with the list operations that the events need. Each model adds its columns and
// the row key its events match by.
template <class Record>
class RecordRows : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }

    // A copy of the row, or an empty record outside the list.
    Record get(int row) const { return row >= 0 && row < rows.size() ? rows.at(row) : Record(); }

    void clearRows()
    {
        if (rows.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, int(rows.size()) - 1);
        rows.clear();
        endRemoveRows();
    }

    void setRows(QList<Record> records)
    {
        clearRows();
        if (records.isEmpty())
            return;
        beginInsertRows(QModelIndex(), 0, int(records.size()) - 1);
        rows = std::move(records);
        endInsertRows();
    }

    void appendRow(const Record& record)
    {
        beginInsertRows(QModelIndex(), int(rows.size()), int(rows.size()));
        rows.append(record);
        endInsertRows();
    }

    // The first row whose key matches, or -1.
    int findRow(const std::function<bool(const Record&)>& matches) const
    {
        for (int row = 0; row < rows.size(); ++row) {
            if (matches(rows.at(row)))
                return row;
        }
        return -1;
    }

    void removeRowAt(int row)
    {
        if (row < 0 || row >= rows.size())
            return;
        beginRemoveRows(QModelIndex(), row, row);
        rows.removeAt(row);
        endRemoveRows();
    }

    void replaceRowAt(int row, const Record& record)
    {
        if (row < 0 || row >= rows.size())
            return;
        rows[row] = record;
        const int columns = static_cast<const QAbstractItemModel*>(this)->columnCount(QModelIndex());
        emit dataChanged(index(row, 0), index(row, columns - 1));
    }

protected:
    const Record* recordAt(const QModelIndex& index) const
    {
        if (!index.isValid() || index.row() < 0 || index.row() >= rows.size())
            return nullptr;
        return &rows.at(index.row());
    }

    QList<Record> rows;
};

} // namespace Zelvorin
