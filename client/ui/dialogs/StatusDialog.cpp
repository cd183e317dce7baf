/*
 * Puts a StatusView in a dialog and carries the window's geometry from one instance to the next
 * through QSettings: the constructor restores what the destructor of an earlier one saved.
 */
#include "ui/dialogs/StatusDialog.h"

#include "ui/views/StatusView.h"

#include <QHBoxLayout>
#include <QSettings>

namespace Zelvorin {

namespace {

// Used inside the Client group, so the full key is Client/window/status/geometry; reading and
// writing must both open that group.
const QString StatusGeometryKey = QStringLiteral("window/status/geometry");

} // namespace

StatusDialog::StatusDialog(AppData& data, QWidget* parent)
    : QDialog(parent)
    , data(data)
{
    setWindowTitle(tr("Status"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new StatusView(data, nullptr));
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    if (settings.contains(StatusGeometryKey))
        restoreGeometry(settings.value(StatusGeometryKey, saveGeometry()).toByteArray());
}

StatusDialog::~StatusDialog()
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("Client"));
    settings.setValue(StatusGeometryKey, saveGeometry());
}

} // namespace Zelvorin
