#pragma once

#include <QList>
#include <QPair>
#include <QStyledItemDelegate>
#include <QVariant>

class QComboBox;

namespace Zelvorin {

// A cell edited with a combo box of choices, each carrying the value written back under the
// user role. The editor opens on the choice whose text the cell shows, on none when no text
// matches; a commit writes only a choice the operator changed, so closing an editor never
// turns a value the choices do not hold into one of them.
class ChoiceDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ChoiceDelegate(QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    // Adds the choices to a new editor.
    virtual void addChoices(QComboBox* editor) const = 0;
    // Adds choices that arrived after the editor opened (text and value): it moves to the one the
    // cell shows, unless the operator picked a choice meanwhile.
    static void addLateChoices(QComboBox* editor, const QList<QPair<QString, QVariant>>& choices);
};

} // namespace Zelvorin
