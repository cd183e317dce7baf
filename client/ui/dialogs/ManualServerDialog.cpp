#include "ui/dialogs/ManualServerDialog.h"

#include "ui/widgets/FormBuilder.h"

#include "app/AppData.h"
#include "app/ServerModel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace Zelvorin {

namespace {

constexpr int kMinPort = 100;
constexpr int kMaxPort = 65535;
constexpr int kDefaultPort = 50051;

} // namespace

ManualServerDialog::ManualServerDialog(AppData& data, bool editMode, QWidget* parent)
    : QDialog(parent)
    , m_model(data.serverModel)
    , m_editMode(editMode)
    , m_name(formWidget(new QLineEdit, "name", "right"))
    , m_ipAddress(formWidget(new QLineEdit, "ipAddress", "right"))
    , m_port(formWidget(new QSpinBox, "port", "right"))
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

// An edit keeps the entry's identity and hardware identifier; only what the form shows changes.
// The model's refusal keeps the dialog open, in both modes.
void ManualServerDialog::onSaveClicked()
{
    const QString id = m_editMode ? m_entry.id() : QString();
    const QString hardwareId = m_editMode ? m_entry.hardwareId() : QString();
    m_entry = ServerEntry(id, m_ipAddress->text(), quint16(m_port->value()), m_name->text(), hardwareId);
    const Core::Status status = m_editMode ? m_model.updateServer(m_entry) : m_model.addServer(m_entry);
    if (!status)
        accept();
}

} // namespace Zelvorin
