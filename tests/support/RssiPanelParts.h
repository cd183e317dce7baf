#pragma once

// The parts of an RSSI panel a test or benchmark looks at, found by the names the panel gives
// them, and the dialogs it opens, found among its window's children.

#include "ui/dialogs/ChannelDialog.h"
#include "ui/dialogs/RssiZeroDialog.h"
#include "ui/panels/RssiPanel.h"
#include "ui/widgets/AgcMeterButton.h"
#include "ui/widgets/SwitchButton.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>

namespace Zelvorin::Testing::RssiParts {

inline AgcMeterButton* meter(const RssiPanel& panel, int channel)
{
    return panel.findChild<AgcMeterButton*>(QStringLiteral("meter%1").arg(channel));
}

inline QLabel* rssiLabel(const RssiPanel& panel, int channel)
{
    return panel.findChild<QLabel*>(QStringLiteral("rssi%1").arg(channel));
}

inline SwitchButton* autoRxSwitch(const RssiPanel& panel, int channel)
{
    return panel.findChild<SwitchButton*>(QStringLiteral("autoRx%1").arg(channel));
}

inline QPushButton* bankButton(const RssiPanel& panel, int bank)
{
    return panel.findChild<QPushButton*>(QStringLiteral("bank%1").arg(bank + 1));
}

inline QStackedWidget* bankPages(const RssiPanel& panel)
{
    return panel.findChild<QStackedWidget*>(QStringLiteral("bankPages"));
}

// Shows a bank as its button does: a bank's bars, numbers and switches are made when it is first
// shown, so a test reaching them shows their bank first.
inline void showBank(const RssiPanel& panel, int bank)
{
    bankButton(panel, bank)->click();
}

// The channel whose bar is marked as the one shown; -1 when none is.
inline int shownChannel(const RssiPanel& panel)
{
    for (int channel = 0; channel < RssiPanel::Channels; ++channel) {
        if (const AgcMeterButton* bar = meter(panel, channel); bar && bar->isChecked())
            return channel;
    }
    return -1;
}

// The newest of the panel's dialogs of a kind; with `open`, only one that is shown.
template <class Dialog>
Dialog* newest(const RssiPanel& panel, bool open)
{
    const QList<Dialog*> found = panel.window()->findChildren<Dialog*>();
    for (auto it = found.crbegin(); it != found.crend(); ++it) {
        if (!open || (*it)->isVisible())
            return *it;
    }
    return nullptr;
}

// The RSSI zero dialog opened last, until it is deleted.
inline RssiZeroDialog* zeroDialog(const RssiPanel& panel)
{
    return newest<RssiZeroDialog>(panel, false);
}

// The box shown while a zeroing runs; null once it is taken down.
inline QMessageBox* waitBox(const RssiPanel& panel)
{
    for (QMessageBox* box : panel.window()->findChildren<QMessageBox*>(QStringLiteral("zeroWaitBox"))) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

// The channel dialog opened last, while it is open.
inline ChannelDialog* channelDialog(const RssiPanel& panel)
{
    return newest<ChannelDialog>(panel, true);
}

} // namespace Zelvorin::Testing::RssiParts
