#pragma once

#include <QMap>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace Zelvorin {

class AppData;
class CollapsibleListWidget;

// The browser of every settings page: the groups' page lists on the left, the chosen page under
// its header on the right. Pages are made on first selection and kept; callers open a page by its
// fixed index (0 to 21), never by its row in a list.
class SettingsView : public QWidget
{
    Q_OBJECT

public:
    SettingsView(AppData& data, int initialIndex, QWidget* parent = nullptr);

    // The page made for an index, or null before its first selection (for the tests).
    QWidget* panel(int index) const;

public slots:
    void setCurrentIndex(int index);

private slots:
    void onItemSelectionChanged();

private:
    QWidget* createPanel(int index);

    AppData& data;
    int initialIndex;
    QLabel* header;
    QStackedWidget* stack;
    QMap<int, QWidget*> panels;
    QMap<int, int> stackIndex;
    QMap<CollapsibleListWidget*, QString> groups;
    // The lists in the order they are shown, as the map sorts by pointer.
    QList<CollapsibleListWidget*> lists;
};

} // namespace Zelvorin
