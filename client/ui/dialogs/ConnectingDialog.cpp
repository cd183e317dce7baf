#include "ui/dialogs/ConnectingDialog.h"

#include "ui/widgets/FormBuilder.h"

#include "app/AppData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

ConnectingDialog::ConnectingDialog(AppData& data, QString text, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , label(new QLabel(tr("Connecting to ....")))
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
{
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    buildForm();
    // The target may carry a name a controller announced; it is never read as markup.
    label->setText(text);

    ClientChannel& channel = data.clientChannel;
    // Once ended, the dialog stops following the channel, so the disconnection its rejection
    // starts cannot end it again; made first, so it runs before that disconnection.
    const auto stopFollowing = [this, &channel] { disconnect(&channel, nullptr, this, nullptr); };
    connect(this, &QDialog::accepted, this, stopFollowing);
    connect(this, &QDialog::rejected, this, stopFollowing);
    connect(&channel, &ClientChannel::channelConnected, this, &QDialog::accept);
    connect(&channel, &ClientChannel::channelDisconnected, this, &QDialog::reject);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &QDialog::rejected, &channel, &ClientChannel::disconnectFromHost);
    connect(this, &QDialog::accepted, this, &QWidget::close);
    connect(this, &QDialog::rejected, this, &QWidget::close);
}

void ConnectingDialog::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Zelvorin__ConnectingDialog"));
    resize(338, 109);
    setWindowTitle(tr("Connecting..."));

    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);

    QHBoxLayout* buttons = buttonRow({cancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addWidget(label, 1);
    layout->addLayout(buttons);
}

} // namespace Zelvorin
