/*
 * Edits a cell through a combo box and writes back only a changed choice. Opening an editor fills
 * it, selects the entry matching the cell's text, and stores that text and index as properties on
 * the editor itself. Late additions and the commit both compare the current index with the stored
 * one, so the two properties must move together with any selection made by code.
 */
#include "ui/delegates/ChoiceDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>

namespace Zelvorin {

namespace {

// The index the editor opened on, to tell the operator's choice from no choice.
const char* const kOpenedOn = "openedOn";
// The text the cell showed when the editor opened.
const char* const kShownText = "shownText";

int shownChoice(const QComboBox* editor, const QString& text)
{
    return editor->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
}

} // namespace

ChoiceDelegate::ChoiceDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// Measures the text as the cell displays it, then lets the style add the frame and buttons of a
// spin box around it.
QSize ChoiceDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QString text = displayText(index.data(Qt::DisplayRole), option.locale);
    const QSize size(option.fontMetrics.horizontalAdvance(text), option.fontMetrics.height());
    return QApplication::style()->sizeFromContents(QStyle::CT_SpinBox, &option, size, nullptr);
}

QWidget* ChoiceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    Q_UNUSED(option);
    auto* editor = new QComboBox(parent);
    editor->setObjectName(QStringLiteral("choiceEditor"));
    const QString text = index.data(Qt::DisplayRole).toString();
    editor->setProperty(kShownText, text);
    addChoices(editor);
    // Looked up after the choices are in. A combo box selects its first entry when filled, so
    // setting -1 here is what leaves it blank when no text matches.
    const int shown = shownChoice(editor, text);
    editor->setCurrentIndex(shown);
    editor->setProperty(kOpenedOn, shown);
    return editor;
}

void ChoiceDelegate::addLateChoices(QComboBox* editor, const QList<QPair<QString, QVariant>>& choices)
{
    // Taken before adding, since an insert into an empty box changes the current index. Suppose
    // the cell shows "B" and only "None" was offered: the editor opened on -1. When "A" and "B"
    // arrive at 1 and 2, it moves to 2 and stores 2, so closing it writes nothing.
    const bool untouched = editor->currentIndex() == editor->property(kOpenedOn).toInt();
    for (const auto& [text, value] : choices)
        editor->addItem(text, value);
    if (!untouched)
        return;
    const int shown = shownChoice(editor, editor->property(kShownText).toString());
    if (shown < 0)
        return;
    editor->setCurrentIndex(shown);
    editor->setProperty(kOpenedOn, shown);
}

// The view also calls this when the cell's data changes under an open editor; doing nothing keeps
// such a refresh from moving the operator's pick.
void ChoiceDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    // The choice is made once, when the editor opens.
    Q_UNUSED(editor);
    Q_UNUSED(index);
}

void ChoiceDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || combo->currentIndex() < 0 || combo->currentIndex() == combo->property(kOpenedOn).toInt())
        return;
    model->setData(index, combo->currentData(Qt::UserRole), Qt::EditRole);
}

void ChoiceDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    Q_UNUSED(index);
    editor->setGeometry(option.rect);
}

} // namespace Zelvorin
