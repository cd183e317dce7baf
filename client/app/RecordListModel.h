#pragma once

#include "services/CallOutcome.h"

#include "Zelvorin/Core/Status.h"
#include "common.pb.h"

#include <QAbstractListModel>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <chrono>

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace Zelvorin {

class AppData;
class ChannelFollower;

// What one load of a list model read: its value, and whether every list in it came to its end.
template <class Value>
struct ListRead
{
    Value value{};
    // The first read of the load that ended before its end; success when none did.
    Core::Status status{0};

    // A read the transport ended (the idle limit, a cut, a cancel) is short; one the controller
    // ended with an error of its own in a reply is its answer, with the items before it.
    void took(const Core::Status& read)
    {
        if (CallOutcome::isTransport(read) && !status)
            status = read;
    }
};

// The active record of a list model, read by a load of its own beside the list's so the two go out
// side by side: it is shown only over the rows of the same load, whichever of the two lands first.
template <class Record>
class ActiveBesideRows
{
public:
    // A load starts: what the last one read is not shown over its rows.
    void restart()
    {
        rowsIn = false;
        active.reset();
    }
    // The active read landed (nothing when it failed): shown now if the rows are in.
    template <class Show>
    void activeLanded(std::optional<Record> read, Show show)
    {
        active = std::move(read);
        if (rowsIn && active)
            show(*active);
    }
    // The rows landed: the active record read beside them, if in, is shown over them.
    template <class Show>
    void rowsLanded(Show show)
    {
        rowsIn = true;
        if (active)
            show(*active);
    }

private:
    bool rowsIn = false;
    std::optional<Record> active;
};

// What every list model that follows a client service shares, apart from its record type: the
// application data, the channel follower its derived class tells which service to follow, and
// the emptying when the streams start on another controller.
class ServiceListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool incomplete READ isIncomplete NOTIFY incompleteChanged)
    Q_PROPERTY(QString incompleteText READ incompleteText CONSTANT)

public:
    // The wait before the try `attempt` + 1 of a read that failed: the first wait of a stream
    // the controller keeps ending, doubled with each try.
    static std::chrono::milliseconds retryWait(AppData& data, int attempt);

    // The last read of the list ended before the controller had sent all of it (the idle limit, a
    // cut, a cancel): the rows are still those from before that read, or none.
    bool isIncomplete() const { return incomplete; }
    // What the owner shows meanwhile: "The list of designates could not be read completely."
    QString incompleteText() const { return unreadText; }

signals:
    void incompleteChanged(bool incomplete);

protected:
    ServiceListModel(AppData& data, QObject* parent);

    // Set by the model's constructor.
    void setIncompleteText(const QString& text) { unreadText = text; }

    // Reads the list off the GUI thread. `fetch(service)` returns a ListRead; `apply` gets its
    // value only when every list in it came to its end. One that did not is not shown as the
    // list: the rows stay, the model says it is incomplete, and the read is made again after a
    // back-off, at most the channel's `listTries` times in all; the next stream start reads afresh.
    template <class Service, class Fetch, class Apply>
    void loadList(Fetch fetch, Apply apply)
    {
        loadListTry<Service>(std::move(fetch), std::move(apply), 1);
    }

    // Another controller's streams start: nothing of the last one may stay. Models with more
    // state extend this.
    virtual void forget() = 0;

    AppData& appData;
    // Links the service's events (follower->link(...)) and loads when the streams start.
    ChannelFollower* follower;

private:
    // `Follower` is the follower's class, complete where a model's source loads (it includes
    // ChannelFollower.h, which this header cannot: the application data holds the models).
    template <class Service, class Fetch, class Apply, class Follower = ChannelFollower>
    void loadListTry(Fetch fetch, Apply apply, int attempt)
    {
        retry.stop();
        const auto land = [this, fetch, apply, attempt](auto read) mutable {
            if (!read.status) {
                setIncomplete(false);
                apply(std::move(read.value));
                return;
            }
            setIncomplete(true);
            if (attempt < listTries())
                retryAfter(attempt, [this, fetch, apply, attempt] { loadListTry<Service>(fetch, apply, attempt + 1); });
        };
        static_cast<Follower*>(follower)->template load<Service>(fetch, land);
    }

    void setIncomplete(bool next);
    // How often a list read that did not come to its end is made in a row before the next stream
    // start tries again.
    int listTries() const;
    // Runs `again` after the wait of a stream the controller keeps ending: the first, doubled
    // with each try.
    void retryAfter(int attempt, std::function<void()> again);

    bool incomplete = false;
    QString unreadText = tr("The list could not be read completely.");
    QTimer retry;
    std::function<void()> retryRead;
};

// A list of the controller's records, one row each, held by value in the order loaded or added,
// that follows a client service: the derived model links the service's events and loads when it
// chooses (most on every streamsStarted); the links go on streamsStopped and when the host goes,
// the rows stay (views show the last known list until the next load replaces it), and the list
// empties itself first when the streams start on another controller, so that one never shows
// our rows.
// Rows are matched by a text key of the record; a derived model keeps only its columns and events.
template <class Record>
class RecordListModel : public ServiceListModel
{
public:
    // The row key of a record; records of one key are one row to the events.
    using Key = std::function<std::string(const Record&)>;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows.size());
    }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : columns; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        const Record* record = recordAt(index);
        if (!record || index.column() < 0 || index.column() >= columns)
            return {};
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(alignment());
        return cell(*record, index.column(), role);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
            return {};
        return headers.at(section);
    }

    // A copy of the row's record; an empty record for a row outside the list.
    Record get(int row) const { return hasRow(row) ? rows.at(row) : Record(); }

    // Announces the removal of every row; nothing when empty.
    void clear()
    {
        if (rows.isEmpty())
            return;
        beginRemoveRows(QModelIndex(), 0, int(rows.size()) - 1);
        rows.clear();
        endRemoveRows();
    }

protected:
    RecordListModel(AppData& data, QObject* parent, Key key, int columns, QStringList headers)
        : ServiceListModel(data, parent)
        , key(key)
        , columns(columns)
        , headers(std::move(headers))
    {
    }

    // What a column shows of a record for a role other than the alignment.
    virtual QVariant cell(const Record& record, int column, int role) const = 0;

    // How every cell is aligned; centred unless the model says otherwise.
    virtual Qt::Alignment alignment() const { return Qt::AlignCenter; }

    void forget() override { clear(); }

    bool hasRow(int row) const { return row >= 0 && row < rows.size(); }

    // The index's record, or null outside the list.
    const Record* recordAt(const QModelIndex& index) const
    {
        return index.isValid() && hasRow(index.row()) ? &rows.at(index.row()) : nullptr;
    }

    // Replaces every row by these records, announced as one removal and one insertion.
    void replaceRows(QList<Record> records)
    {
        clear();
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

    // The first row of that key, or -1.
    int firstRow(const std::string& wanted) const
    {
        for (int row = 0; row < rows.size(); ++row)
            if (key(rows.at(row)) == wanted)
                return row;
        return -1;
    }

    // Every row of that key, in list order.
    QList<int> rowsOf(const std::string& wanted) const
    {
        QList<int> found;
        for (int row = 0; row < rows.size(); ++row)
            if (key(rows.at(row)) == wanted)
                found << row;
        return found;
    }

    // Every column of the row refreshes; nothing for a row outside the list (-1: not found).
    void replaceRow(int row, const Record& record)
    {
        if (!hasRow(row))
            return;
        rows[row] = record;
        emit dataChanged(index(row, 0), index(row, columns - 1), {});
    }

    // Nothing for a row outside the list (-1: not found).
    void removeRowAt(int row)
    {
        if (!hasRow(row))
            return;
        beginRemoveRows(QModelIndex(), row, row);
        rows.removeAt(row);
        endRemoveRows();
    }

    std::string keyOf(const Record& record) const { return key(record); }

    QList<Record> rows;

private:
    Key key;
    int columns;
    QStringList headers;
};

} // namespace Zelvorin
