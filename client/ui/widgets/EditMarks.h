#pragma once

#include <QObject>
#include <QSet>

#include <initializer_list>

class QWidget;

namespace Zelvorin {

// The fields the operator changed since a load of the controller began. A load lands later,
// with what the controller held when it was asked: the fields marked here keep what the
// operator made of them. Loaded and announced values are written with the fields' signals
// blocked, so only the operator's changes mark a field.
class EditMarks : public QObject
{
    Q_OBJECT

public:
    explicit EditMarks(QObject* parent);

    // Follows the fields through the change signal of their kind: spin boxes, buttons (switches
    // included), combo boxes and line edits.
    void watch(std::initializer_list<QWidget*> fields);
    void watch(QWidget* field);
    // A load begins: no field counts as changed any more.
    void clear();
    bool edited(const QWidget* field) const;
    bool anyEdited(std::initializer_list<const QWidget*> fields) const;

private:
    void mark(QObject* field);

    QSet<const QObject*> marked;
};

} // namespace Zelvorin
