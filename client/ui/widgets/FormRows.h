#pragma once

// The rows a settings form lays out (caption, object name and what the editor holds), their
// editors, the values a form field shows, and the red notices of its role gate.

#include <QDoubleSpinBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QVariant>

#include <utility>

class QWidget;

namespace Zelvorin {

// "You do not have permission to edit or change <area>." in the red of the notices.
QString permissionNotice(const QString& area);
// "Permissions Limited - You may only edit <what>." in the same red.
QString limitedNotice(const QString& what);

// The value a form field shows, and setting it: spin boxes, switches and check boxes, combo
// boxes (the index) and line edits (the text).
QVariant fieldValue(const QWidget* field);
void setFieldValue(QWidget* field, const QVariant& value);

// An IPv4 address in plain dotted decimal ("10.0.0.1" from "010.000.000.001"), or an empty text
// when `text` is not four numbers of 0 to 255.
QString plainIpv4(const QString& text);

// The editors of the settings rows.
QDoubleSpinBox* doubleBox(double minimum, double maximum, double step = 1, const QString& suffix = {},
                          int decimals = 2);
QSpinBox* integerBox(int minimum, int maximum, int step = 1, const QString& suffix = {});

namespace Rows {
struct Number
{
    QString caption;
    const char* name;
    double minimum;
    double maximum;
    double step = 1;
    QString suffix = {};
    int decimals = 2;
};
struct Integer
{
    QString caption;
    const char* name;
    int minimum;
    int maximum;
    int step = 1;
    QString suffix = {};
};
// Without texts a switch reads "Enabled" and "Disabled".
struct Switch
{
    QString caption;
    const char* name;
    QString on = {};
    QString off = {};
};
struct Line
{
    QString caption;
    const char* name;
    QString inputMask = {};
};
// A choice of the controller's values: the field shows the item of the value read and sends the
// chosen item's value.
struct Choice
{
    QString caption;
    const char* name;
    QList<std::pair<QString, QVariant>> items = {};
};
} // namespace Rows

} // namespace Zelvorin
