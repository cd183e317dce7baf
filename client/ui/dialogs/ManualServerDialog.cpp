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

constexpr int kMinPort = 100;
constexpr int kMaxPort = 65535;
constexpr int kDefaultPort = 50051;

// A message beside a field: plain text, as it may quote what was typed.
QLabel* messageLabel(const char* objectName)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setMaximumWidth(220);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xcc, 0x00, 0x00));
    label->setPalette(palette);
    label->setVisible(false);
    return label;
}

} // namespace

ManualServerDialog::ManualServerDialog(AppData& data, bool editMode, QWidget* parent)
    : QDialog(parent)
    , m_model(data.serverModel)
    , m_editMode(editMode)
    , m_name(formWidget(new QLineEdit, "name", "right"))
    , m_ipAddress(formWidget(new QLineEdit, "ipAddress", "right"))
    , m_port(formWidget(new QSpinBox, "port", "right"))
    , m_nameMessage(messageLabel("nameMessage"))
    , m_addressMessage(messageLabel("addressMessage"))
    , m_saveButton(primaryButton(tr("Save"), "saveButton"))
    , m_cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Zelvorin__ManualServerDialog"));
    resize(304, 190);
    buildForm();
    setWindowTitle(m_editMode ? tr("Edit Server") : tr("Add Server"));
    connect(m_saveButton, &QPushButton::clicked, this, &ManualServerDialog::onSaveClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

ManualServerDialog::~ManualServerDialog() = default;

void ManualServerDialog::buildForm()
{
    m_port->setRange(kMinPort, kMaxPort);
    m_port->setValue(kDefaultPort);

    auto* grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(2);
    grid->addWidget(formWidget(new QLabel(tr("Name:")), "labelName", "left"), 0, 0);
    grid->addWidget(m_name, 0, 1);
    grid->addWidget(formWidget(new QLabel(tr("IP Address:")), "labelName_2", "left"), 1, 0);
    grid->addWidget(m_ipAddress, 1, 1);
    grid->addWidget(formWidget(new QLabel(tr("Port:")), "labelName_3", "left"), 2, 0);
    grid->addWidget(m_port, 2, 1);
    grid->addWidget(m_nameMessage, 0, 2);
    grid->addWidget(m_addressMessage, 1, 2, 2, 1);

    QHBoxLayout* buttons = buttonRow({m_saveButton, m_cancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 66, QSizePolicy::Minimum, QSizePolicy::Expanding));
    layout->addLayout(buttons);
}

void ManualServerDialog::setServerEntry(ServerEntry entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    m_name->setText(m_entry.name());
    m_ipAddress->setText(m_entry.address().toString());
    m_port->setValue(m_entry.port());
}

void ManualServerDialog::showMessage(QLabel* label, const QString& text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The entry holds an address, not a host name, so only an IPv4 address that reads back as
// typed is saved; nothing is ever stored in another form than the operator's.
bool ManualServerDialog::checkFields()
{
    bool usable = true;
    showMessage(m_nameMessage, QString());
    showMessage(m_addressMessage, QString());
    if (m_name->text().trimmed().isEmpty()) {
        showMessage(m_nameMessage, tr("Enter a name."));
        usable = false;
    }
    const QString typed = m_ipAddress->text().trimmed();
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
        showMessage(m_addressMessage, problem);
        return false;
    }
    // An edit may keep its own target, but no entry may take another's.
    const QString target = QStringLiteral("%1:%2").arg(typed).arg(m_port->value());
    for (const ServerEntry& saved : m_model.servers()) {
        if (saved.uri() == target && !(m_editMode && saved.id() == m_entry.id())) {
            showMessage(m_addressMessage, tr("%1 is already saved as \"%2\".").arg(target, saved.name()));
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
    const QString id = m_editMode ? m_entry.id() : QString();
    const QString hardwareId = m_editMode ? m_entry.hardwareId() : QString();
    ServerEntry entry(id, m_ipAddress->text().trimmed(), quint16(m_port->value()), m_name->text(), hardwareId);
    const Core::Status status = m_editMode ? m_model.updateServer(entry) : m_model.addServer(entry);
    if (status) {
        showMessage(m_addressMessage, m_editMode ? tr("This server is no longer saved; cancel and add it again.")
                                                 : tr("This address and port are already saved."));
        return;
    }
    m_entry = entry;
    accept();
}

} // namespace Zelvorin
