#pragma once

// The forms of dialogs, settings pages, wizard pages and panels, in the shape the style sheet
// draws: a grey caption in column 0 joined to a white field in column 1 ("control" = "form",
// "align" = "left"/"right"; switches "control" = "switchbutton"), an optional red notice in row 0,
// a vertical spacer and a row of primary buttons kept to the right.

#include <QCoreApplication>
#include <QString>

#include <initializer_list>

class QDoubleSpinBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Zelvorin {

// Marks a widget as a form control on one side of its row.
void setFormProperties(QWidget* widget, const char* align);

// A label or an entry of a form, aligned to its column.
template <typename Widget>
Widget* formWidget(Widget* widget, const char* objectName, const char* align)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    setFormProperties(widget, align);
    return widget;
}

// An action button ("style" = "primary").
QPushButton* primaryButton(const QString& text, const char* objectName);

// The dialog's buttons, kept to the right.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons);

// True when the spin box shows `value` as it would once set to it (clamped to its range, rounded
// to its decimals): an edit that ends on it changed nothing.
bool showsValue(const QDoubleSpinBox* spin, double value);

// Puts a message into a word-wrapped label (hidden while empty): it wraps at its window's width,
// and the window grows until every line shows.
void showWrapped(QLabel* label, const QString& text);

// Fills a line edit with a value the operator often replaces (the last log's name, an item's
// name): it opens selected, so typing replaces it, and a click or an arrow key keeps it.
void prefill(QLineEdit* edit, const QString& text);

// What a title bar takes beside the title: the window's icon and its three buttons, as the
// widest title bars draw them.
constexpr int TitleBarRoom = 4 * 46;

// Widens a window narrower than its title needs, so the title is never cut; call it once the
// window holds its title and its widgets.
void fitTitle(QWidget* window);

// Builds a form grid row by row on a widget, or into a grid the caller places.
class FormBuilder
{
    Q_DECLARE_TR_FUNCTIONS(FormBuilder)

public:
    // Makes the widget's grid layout; `firstRow` leaves rows above free (row 0 for a notice).
    explicit FormBuilder(QWidget* owner, int firstRow = 0);
    explicit FormBuilder(QGridLayout* grid, int firstRow = 0);

    QGridLayout* grid() const;
    int row() const;

    // A caption and its field; the field gets the form properties for its kind and, when
    // given, its object name. Returns the field.
    template <typename Widget>
    Widget* addRow(const QString& caption, Widget* field, const char* objectName = nullptr)
    {
        addField(caption, field, objectName);
        return field;
    }
    // A field that spans both columns (a table, a group).
    void addWide(QWidget* widget);
    // The red notice of a role gate, in row 0 across both columns, as the rich text given.
    QLabel* setNotice(const QString& richText);
    // A vertically expanding 1 x 1 spacer row.
    void addStretch();
    // A row of buttons kept to the right, across both columns.
    QHBoxLayout* addButtons(std::initializer_list<QPushButton*> buttons);
    // The Apply row of settings pages: a primary, default "Apply" button, kept to the right.
    QPushButton* addApply(const QString& text = tr("Apply"));

private:
    QLabel* addField(const QString& caption, QWidget* field, const char* objectName);

    QGridLayout* layout;
    int next;
};

} // namespace Zelvorin
