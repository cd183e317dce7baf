/*
 * Builds the form for one saved server and turns what was typed into a ServerEntry for the server
 * model. An editing caller hands its entry to setServerEntry, which fills the fields. Save runs
 * checkFields first, and the model's add or update is called only when that returns true.
 * currentEntry is the entry being edited until the model accepts, and the entry as saved after
 * that, so the caller reads serverEntry() once the dialog is accepted.
 */
#include "ui/dialogs/ManualServerDialog.h"

#include "ui/widgets/FormBuilder.h"

#include "app/AppData.h"
#include "app/ServerModel.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPalette>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

// The spin box keeps the port between these two limits, so checkFields has no port test and the
// quint16 cast in onSaveClicked loses nothing.
constexpr int kMinPort = 100;
constexpr int kMaxPort = 65535;
constexpr int kDefaultPort = 50051;

// A message under a field, across the form: plain text, as it may quote what was typed.
QLabel* messageLabel(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // palette() gives a const reference, so a copy is changed and set back.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xcc, 0x00, 0x00));
    label->setPalette(palette);
    label->setVisible(false);
    return label;
}

} // namespace

// The dialog keeps a reference to the model of `data`, which must therefore outlive it. The fields
// are made here without a parent; the layouts in buildForm give them to the dialog.
ManualServerDialog::ManualServerDialog(AppData& data, bool editMode, QWidget* parent)
    : QDialog(parent)
    , model(data.serverModel)
    , editMode(editMode)
    , name(formWidget(new QLineEdit, "name", "right"))
    , ipAddress(formWidget(new QLineEdit, "ipAddress", "right"))
    , port(formWidget(new QSpinBox, "port", "right"))
    , nameMessage(messageLabel("nameMessage"))
    , addressMessage(messageLabel("addressMessage"))
    , saveButton(primaryButton(tr("Save"), "saveButton"))
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
{
    setObjectName(QStringLiteral("manualServerDialog"));
    resize(304, 190);
    buildForm();
    setWindowTitle(editMode ? tr("Edit Server") : tr("Add Server"));
    connect(saveButton, &QPushButton::clicked, this, &ManualServerDialog::onSaveClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ManualServerDialog::~ManualServerDialog() = default;

void ManualServerDialog::buildForm()
{
    // The range goes first: a new spin box stops at 99, so 50051 set before it would be cut to 99
    // and then raised to 100.
    port->setRange(kMinPort, kMaxPort);
    port->setValue(kDefaultPort);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->addWidget(formWidget(new QLabel(tr("Name:")), "labelName", "left"), 0, 0);
    grid->addWidget(name, 0, 1);
    // Each message has a row of its own and spans both columns, under the field it speaks of.
    grid->addWidget(nameMessage, 1, 0, 1, 2);
    grid->addWidget(formWidget(new QLabel(tr("IP Address:")), "labelIpAddress", "left"), 2, 0);
    grid->addWidget(ipAddress, 2, 1);
    grid->addWidget(addressMessage, 3, 0, 1, 2);
    grid->addWidget(formWidget(new QLabel(tr("Port:")), "labelPort", "left"), 4, 0);
    grid->addWidget(port, 4, 1);

    QHBoxLayout* buttons = buttonRow({saveButton, cancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 66, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(buttons);
}

void ManualServerDialog::setServerEntry(ServerEntry entry)
{
    // An equal entry returns early, which leaves text the operator has already typed as it is.
    if (entry == currentEntry)
        return;
    currentEntry = entry;
    prefill(name, currentEntry.name());
    ipAddress->setText(currentEntry.address().toString());
    port->setValue(currentEntry.port());
}

// The entry holds an address, not a host name, so only an IPv4 address that reads back as
// typed is saved; nothing is ever stored in another form than the operator's.
bool ManualServerDialog::checkFields()
{
    bool usable = true;
    // Messages of the previous attempt go first, or a corrected field would still show its old
    // error.
    showWrapped(nameMessage, QString());
    showWrapped(addressMessage, QString());
    // A blank name does not return at once: the address is checked too, so one Save can show both
    // messages.
    if (name->text().trimmed().isEmpty()) {
        showWrapped(nameMessage, tr("Enter a name."));
        usable = false;
    }
    const QString typed = ipAddress->text().trimmed();
    QHostAddress address;
    QString problem;
    if (typed.isEmpty())
        problem = tr("Enter the controller's IP address.");
    else if (!address.setAddress(typed) || address.protocol() != QAbstractSocket::IPv4Protocol)
        problem = tr("Not an IPv4 address: enter four numbers such as 192.168.1.20 (host names are not supported).");
    else if (address.toString() != typed)
        problem = tr("Not an address as written: did you mean %1?").arg(address.toString());
    else if (address == QHostAddress::AnyIPv4 || address == QHostAddress::Broadcast || address.isMulticast())
        problem = tr("%1 cannot be a controller's address.").arg(typed);
    if (!problem.isEmpty()) {
        showWrapped(addressMessage, problem);
        return false;
    }
    // An edit may keep its own target, but no entry may take another's.
    const QString target = QStringLiteral("%1:%2").arg(typed).arg(port->value());
    for (const ServerEntry& saved : model.servers()) {
        if (saved.uri() == target && !(editMode && saved.id() == currentEntry.id())) {
            showWrapped(addressMessage, tr("%1 is already saved as \"%2\".").arg(target, saved.name()));
            return false;
        }
    }
    return usable;
}

// An edit keeps the entry's identity and hardware identifier; only what the form shows changes.
// The model's refusal keeps the dialog open, in both modes, and says why.
void ManualServerDialog::onSaveClicked()
{
    if (!checkFields())
        return;
    const QString id = editMode ? currentEntry.id() : QString();
    const QString hardwareId = editMode ? currentEntry.hardwareId() : QString();
    // The address is trimmed as in checkFields, so the entry carries the same target that was
    // compared there.
    ServerEntry entry(id, ipAddress->text().trimmed(), quint16(port->value()), name->text(), hardwareId);
    const Core::Status status = editMode ? model.updateServer(entry) : model.addServer(entry);
    // A Status that tests true is an error.
    if (status) {
        showWrapped(addressMessage, editMode ? tr("This server is no longer saved; cancel and add it again.")
                                             : tr("This address and port are already saved."));
        return;
    }
    // Set before accept(), which emits its signals at once: a slot that reads serverEntry() must
    // find the saved entry.
    currentEntry = entry;
    accept();
}

} // namespace Zelvorin
