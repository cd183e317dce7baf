#include "ui/dialogs/ConnectingDialog.h"

#include "ui/widgets/FormBuilder.h"

#include "app/AppData.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace Zelvorin {

ConnectingDialog::ConnectingDialog(AppData& data, QString text, QWidget* parent)
    : QDialog(parent)
    , data(data)
    , label(new QLabel(tr("Connecting to ....")))
    , reasonLabel(new QLabel)
    , cancelButton(primaryButton(tr("Cancel"), "cancelButton"))
{
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    buildForm();
    // The target may carry a name a controller announced; it is never read as markup.
    label->setText(text);

    ClientChannel& channel = data.clientChannel;
    showFailure(channel.lastFailure());
    connect(&channel, &ClientChannel::connectionFailed, this, &ConnectingDialog::showFailure);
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
    setObjectName(QStringLiteral("connectingDialog"));
    resize(338, 109);
    setWindowTitle(tr("Connecting..."));

    label->setObjectName(QStringLiteral("label"));
    label->setAlignment(Qt::AlignCenter);
    label->setTextFormat(Qt::PlainText);

    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel->setAlignment(Qt::AlignCenter);
    reasonLabel->setTextFormat(Qt::PlainText);
    reasonLabel->setWordWrap(true);
    QPalette palette = reasonLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(0xcc, 0x00, 0x00));
    reasonLabel->setPalette(palette);
    reasonLabel->setVisible(false);

    QHBoxLayout* buttons = buttonRow({cancelButton});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label, 1);
    layout->addWidget(reasonLabel);
    layout->addLayout(buttons);
}

// The reason may quote the controller or gRPC, so it stays plain text.
void ConnectingDialog::showFailure(const QString& reason)
{
    reasonLabel->setText(reason);
    reasonLabel->setVisible(!reason.isEmpty());
    if (reason.isEmpty() || !layout())
        return;
    // Taller, not wider: the reason wraps within the dialog's width.
    layout()->activate();
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

} // namespace Zelvorin
