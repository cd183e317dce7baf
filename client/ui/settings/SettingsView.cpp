/*
 * Builds the page browser from one static table and turns a list selection into a visible page.
 * Each group gets a list whose items carry the page's fixed index; selecting one, by click or
 * through setCurrentIndex(), fires onItemSelectionChanged(), which clears the other lists, sets
 * the header, has createPanel() make the page if needed and raises it in the stack. Two maps are
 * shared by these steps: panels finds a page already made, and stackIndex translates its fixed
 * index to its position in the stack.
 */
#include "ui/settings/SettingsView.h"

#include "app/AppData.h"
#include "ui/settings/ArrowKeyPanel.h"
#include "ui/settings/AxisHardwarePanel.h"
#include "ui/settings/AxisMissionPanel.h"
#include "ui/settings/DateTimeHardwarePanel.h"
#include "ui/settings/DesignatesSettingsPanel.h"
#include "ui/settings/DehydratorHardwarePanel.h"
#include "ui/settings/ErrorMeterSettingsPanel.h"
#include "ui/settings/FeedHardwarePanel.h"
#include "ui/settings/GeneralHardwarePanel.h"
#include "ui/settings/HandwheelsPanel.h"
#include "ui/settings/JoystickPanel.h"
#include "ui/settings/LocationHardwarePanel.h"
#include "ui/settings/LocationPanel.h"
#include "ui/settings/NetworkPanel.h"
#include "ui/settings/PositionerPanel.h"
#include "ui/settings/ReceiverMissionPanel.h"
#include "ui/settings/SlaveMissionPanel.h"
#include "ui/settings/StatusMissionPanel.h"
#include "ui/settings/StowHardwarePanel.h"
#include "ui/settings/TrackPanel.h"
#include "ui/widgets/CollapsibleBoxTreeWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>

namespace Zelvorin {

namespace {

using Factory = std::function<QWidget*(AppData&)>;

// Defers building a page: the arguments are copied into the lambda because the static table
// outlives this call. make<AxisMissionPanel>(1) gives a factory that later runs new
// AxisMissionPanel(data, 1, nullptr).
template <class Panel, class... Arguments>
Factory make(Arguments... arguments)
{
    return [=](AppData& data) -> QWidget* { return new Panel(data, arguments..., nullptr); };
}

// QT_TRANSLATE_NOOP only marks the text for extraction, leaving tr() to translate it at use. The
// three pointers also serve as group identities, so table rows must use these constants.
const char* const ClientPreferences = QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Client Preferences");
const char* const Mission = QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Mission");
const char* const Hardware = QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Hardware");

struct Page
{
    // Fixed number that callers use, independent of list order: Designates is 4 but stands third
    // under Mission, after 5 and 6.
    int index;
    const char* group;
    const char* item;
    // Null for a page still to come: it shows empty.
    Factory make;
};

// Every page, in the order the lists show them. A new page is one line here.
const QList<Page>& pages()
{
    // clang-format off
    static const QList<Page> table = {
        {0, ClientPreferences, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Error Meter"), make<ErrorMeterSettingsPanel>()},
        {1, ClientPreferences, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Arrow Keys"), make<ArrowKeyPanel>()},
        {2, ClientPreferences, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Hand Wheels"), make<HandwheelsPanel>()},
        {3, ClientPreferences, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Joystick"), make<JoystickPanel>()},
        {5, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Azimuth"), make<AxisMissionPanel>(0)},
        {6, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Elevation"), make<AxisMissionPanel>(1)},
        {4, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Designates"), make<DesignatesSettingsPanel>()},
        {7, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Location"), make<LocationPanel>()},
        {8, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Receivers"), make<ReceiverMissionPanel>()},
        {9, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Slaving"), make<SlaveMissionPanel>()},
        {10, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Status"), make<StatusMissionPanel>()},
        {11, Mission, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Track"), make<TrackPanel>()},
        {12, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "General"), make<GeneralHardwarePanel>()},
        {13, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Date & Time"), make<DateTimeHardwarePanel>()},
        {15, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Azimuth"), make<AxisHardwarePanel>(0)},
        {16, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Elevation"), make<AxisHardwarePanel>(1)},
        {17, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Stow"), make<StowHardwarePanel>()},
        {18, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Dehydrator"), make<DehydratorHardwarePanel>()},
        {14, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Location Hardware"), make<LocationHardwarePanel>()},
        {19, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Feed"), make<FeedHardwarePanel>(F_Feed1)},
        {20, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Network"), make<NetworkPanel>()},
        {21, Hardware, QT_TRANSLATE_NOOP("Zelvorin::SettingsView", "Positioner"), make<PositionerPanel>()},
    };
    // clang-format on
    return table;
}

} // namespace

SettingsView::SettingsView(AppData& data, int initialIndex, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , initialIndex(initialIndex)
    , header(nullptr)
    , stack(new QStackedWidget)
{
    stack->setObjectName(QStringLiteral("stack"));
    auto* tree = new CollapsibleBoxTreeWidget;
    tree->setObjectName(QStringLiteral("browser"));
    for (const char* group : {ClientPreferences, Mission, Hardware}) {
        auto* list = new CollapsibleListWidget;
        // The object name is the untranslated group without spaces, such as ClientPreferences, so
        // it stays the same in every language.
        list->setObjectName(QString::fromLatin1(group).remove(QLatin1Char(' ')));
        for (const Page& page : pages()) {
            // This compares addresses, not text; an equal string literal written elsewhere need
            // not match.
            if (page.group != group)
                continue;
            auto* item = new QListWidgetItem(tr(page.item), list);
            item->setData(Qt::UserRole, page.index);
        }
        groups.insert(list, tr(group));
        lists << list;
        tree->addGroup(tr(group), list);
        connect(list, &QListWidget::itemSelectionChanged, this, &SettingsView::onItemSelectionChanged);
    }

    header = new QLabel(tr("Header"));
    header->setObjectName(QStringLiteral("header"));
    header->setProperty("control", QStringLiteral("header"));

    auto* right = new QVBoxLayout;
    right->addWidget(header, 0);
    right->addWidget(stack, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree, 0);
    layout->addLayout(right, 1);

    // Comes last because selecting a row runs the slot at once, and that needs the lists, their
    // connections, the header and the stack.
    setCurrentIndex(initialIndex);
}

QWidget* SettingsView::panel(int index) const
{
    return panels.value(index);
}

// Searches the lists for the item with this index and stops at the first match, leaving the
// display alone if there is none. The page itself is shown by the selection signal, not here.
void SettingsView::setCurrentIndex(int index)
{
    for (CollapsibleListWidget* list : std::as_const(lists)) {
        for (int row = 0; row < list->count(); ++row) {
            if (list->item(row)->data(Qt::UserRole).toInt() == index) {
                list->setCurrentRow(row);
                return;
            }
        }
    }
}

void SettingsView::onItemSelectionChanged()
{
    // sender() tells which list changed; it is null when the slot is called directly, and then
    // nothing happens.
    auto* source = qobject_cast<CollapsibleListWidget*>(sender());
    if (!source)
        return;
    QString group;
    for (CollapsibleListWidget* list : std::as_const(lists)) {
        if (list == source) {
            group = groups.value(list);
            continue;
        }
        // Without the blocker, clearing this list would run the slot again with it as the source,
        // and its leftover current item would bring up the wrong page.
        const QSignalBlocker blocker(list);
        list->clearSelection();
    }
    QListWidgetItem* item = source->currentItem();
    if (!item)
        return;
    header->setText(QStringLiteral("%1 - %2").arg(group, item->text()));
    const int index = item->data(Qt::UserRole).toInt();
    createPanel(index);
    if (stackIndex.contains(index))
        stack->setCurrentIndex(stackIndex.value(index));
}

// Each page is built at most once per view, so its widgets live on while another page is shown. An
// index missing from the table yields null and adds nothing to the stack.
QWidget* SettingsView::createPanel(int index)
{
    if (QWidget* made = panels.value(index))
        return made;
    QWidget* made = nullptr;
    for (const Page& page : pages()) {
        if (page.index != index)
            continue;
        made = page.make ? page.make(data) : new QWidget;
        if (!page.make)
            made->setObjectName(QStringLiteral("emptyPage"));
        break;
    }
    panels.insert(index, made);
    // Stack positions follow the order of creation: if page 0 is opened first and page 11 next,
    // page 11 sits at position 1. The stack takes ownership of the widget.
    if (made)
        stackIndex.insert(index, stack->insertWidget(stack->count(), made));
    return made;
}

} // namespace Zelvorin
