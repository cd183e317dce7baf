#pragma once

#include "Zelvorin/Core/Status.h"

#include <QHash>
#include <QString>
#include <QVariant>

class QObject;
class QWidget;

namespace Zelvorin {

// What a settings form knows of each of its fields: what the last load could read into it (the
// value, none, or one the field could only clamp), whether the operator edited it since (marked,
// for Apply), whether it holds something newer than a load still out (an edit or a value the
// controller announced), and whether a value above its maximum is the controller's limit shown
// as read. Shown to the operator as the field's "valid" property ("true", "false", "clamped")
// and a line under the field's own tool tip.
class FieldStates
{
public:
    enum Reading { Read, Unread, Clamped };

    // `context` owns the connections: a field that goes is forgotten.
    explicit FieldStates(QObject* context);

    void add(QWidget* field);
    bool contains(const QObject* field) const;

    // The operator edited the field: marked, and newer than a load that is out.
    void edited(QObject* field);
    bool isMarked(const QWidget* field) const;
    void mark(QWidget* field);
    void unmark(QWidget* field);
    void clearMarks();

    // A load begins: nothing is marked or newer than it.
    void beginLoad();
    // The controller announced the field's value: newer than a load that is out.
    void announced(QWidget* field);
    bool isNewer(const QWidget* field) const;

    // A field above its maximum shows the maximum as read when `read`.
    void setLimitRead(QWidget* field, bool read);

    // A read value into its field, and what the field then holds of it: read when the call
    // succeeded, the value is finite and lies within the field's range (rounded to its
    // decimals); a choice, switch or text counts as read when the field shows it.
    void show(QWidget* field, const Core::Status& status, const QVariant& value);
    // The field holds the controller's value (a setter stored what it showed).
    void stored(QWidget* field);

    // Whether Apply may send the field: read, or changed from what the load left in it.
    bool sendable(const QWidget* field) const;
    // Whether the field's value could not be read at all (rather than only clamped).
    bool isUnread(const QWidget* field) const;

private:
    struct State
    {
        bool marked = false;
        bool newer = false;
        Reading reading = Read;
        QVariant loaded;
        bool limitRead = false;
        // The page's own tool tip, and the one last given to the field.
        QString ownTip;
        QString shownTip;
    };

    void setReading(QWidget* field, Reading reading, const QVariant& value = {});

    QObject* context;
    QHash<const QObject*, State> states;
};

} // namespace Zelvorin
