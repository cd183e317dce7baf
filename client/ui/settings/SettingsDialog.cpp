/*
 * Puts one SettingsView in a window and keeps its geometry across openings: the destructor writes
 * it to QSettings and the next constructor reads it back.
 */
#include "ui/settings/SettingsDialog.h"

#include "ui/settings/SettingsView.h"

#include <QHBoxLayout>
#include <QSettings>

namespace Zelvorin {

namespace {

const QString GeometryKey = QStringLiteral("dialog/settings/geometry");

} // namespace

SettingsDialog::SettingsDialog(AppData& data, int index, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , view(new SettingsView(data, 0))
{
    setWindowTitle(tr("Settings"));
    resize(800, 600);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(view);
    // The view has already opened page 0, which stays shown if no page has this index.
    view->setCurrentIndex(index);

    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    // With nothing stored, the fallback is the current geometry.
    restoreGeometry(settings.value(GeometryKey, saveGeometry()).toByteArray());
}

SettingsDialog::~SettingsDialog()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    settings.setValue(GeometryKey, saveGeometry());
}

SettingsView* SettingsDialog::settingsView() const
{
    return view;
}

void SettingsDialog::setCurrentIndex(int index)
{
    if (view)
        view->setCurrentIndex(index);
}

} // namespace Zelvorin
