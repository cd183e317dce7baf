#pragma once

// What the settings page tests share: a bench whose controller knows a user of every role, the
// motion and track services registered, the controller's requests as short texts, and a reader
// of the error dialog an Apply shows.

#include "services/MotionClientService.h"
#include "services/StatusClientService.h"
#include "services/TrackClientService.h"
#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/SwitchButton.h"

#include "LoadChecks.h"
#include "ModelBench.h"

#include <QAbstractSpinBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QSpinBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>

#include <google/protobuf/message.h>

#include <functional>
#include <memory>

namespace Zelvorin::Testing {

// Every role the gates meet: invalid (0), view, operate, admin, factory and a value outside the
// enumeration.
inline std::unique_ptr<ModelBench> settingsBench()
{
    auto bench = std::make_unique<ModelBench>();
    bench->serveAccounts({{"invalid", "secret", 0},
                          {"viewer", "secret", 1},
                          {"operator", "secret", 2},
                          {"admin", "secret", 3},
                          {"factory", "secret", 4},
                          {"odd", "secret", 7}});
    bench->addService<MotionClientService>();
    bench->addService<TrackClientService>();
    bench->addService<StatusClientService>();
    return bench;
}

// The calls of one service whose method starts with `prefix`, as "Method {fields}" in the order
// the controller got them; fields at their defaults do not show.
inline QStringList requests(const ModelBench& bench, const QString& service, const QString& prefix)
{
    QStringList result;
    const QString servicePath = QStringLiteral("/Zelvorin.Norvex.%1.GrpcService/").arg(service);
    for (const RecordedCall& call : bench.controller->calls()) {
        const QString method = QString::fromStdString(call.method);
        if (!method.startsWith(servicePath))
            continue;
        const QString name = method.mid(servicePath.size());
        if (!name.startsWith(prefix))
            continue;
        QString fields;
        if (!call.requests.empty() && call.requests.front())
            fields = QString::fromStdString(call.requests.front()->ShortDebugString());
        result << (fields.isEmpty() ? name : name + QStringLiteral(" {") + fields + QLatin1Char('}'));
    }
    return result;
}

// Scripts one answer of a getter: a code in its StatusReply, a gRPC error, or a reply.
inline void scriptRead(ModelBench& bench, const QString& service, const QString& method, int code,
                       grpc::StatusCode error = grpc::StatusCode::OK,
                       std::shared_ptr<const google::protobuf::Message> reply = nullptr, int times = 1)
{
    CallScript script;
    script.reply = std::move(reply);
    if (code != 0)
        script.statusCode = code;
    if (error != grpc::StatusCode::OK)
        script.error = grpc::Status(error, "refused");
    script.times = times;
    bench.controller->script(QStringLiteral("/Zelvorin.Norvex.%1.GrpcService/%2").arg(service, method).toStdString(),
                             script);
}

// What an operator's edit does: a new value, then the focus leaves the field.
inline void edit(QWidget* field, const QVariant& value)
{
    if (auto* box = qobject_cast<QDoubleSpinBox*>(field))
        box->setValue(value.toDouble());
    else if (auto* box = qobject_cast<QSpinBox*>(field))
        box->setValue(value.toInt());
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(value.toString());
    else if (auto* toggle = qobject_cast<SwitchButton*>(field)) {
        if (toggle->isChecked() != value.toBool())
            toggle->click();
        return;
    }
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        emit box->editingFinished();
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        emit line->editingFinished();
}

inline void touch(QWidget* field)
{
    if (auto* box = qobject_cast<QAbstractSpinBox*>(field))
        emit box->editingFinished();
    else if (auto* line = qobject_cast<QLineEdit*>(field))
        emit line->editingFinished();
}

// What the error dialog showed, read from its own event loop before it is closed.
struct ErrorSeen
{
    bool shown = false;
    bool windowModal = false;
    QString message;
    QString errors;
    // What was stored and what not, under the failures.
    QString outcome;
};

// A modal window already open when the poll starts (the dialog the press came from) is not the
// next one: the answer may take longer than a tick on a busy machine.
inline QPointer<QTimer> readNextErrorDialog(ErrorSeen& seen, std::function<void()> whileOpen = {})
{
    auto* poll = new QTimer;
    const QPointer<QWidget> before = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, whileOpen, before] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before)
            return;
        poll->stop();
        poll->deleteLater();
        if (auto* dialog = qobject_cast<ErrorDialog*>(modal)) {
            seen.shown = true;
            seen.windowModal = dialog->windowModality() == Qt::WindowModal;
            seen.message = dialog->findChild<QLabel*>(QStringLiteral("messageLabel"))->text();
            seen.errors = dialog->findChild<QLabel*>(QStringLiteral("errorsLabel"))->text();
            if (const auto* outcome = dialog->findChild<QLabel*>(QStringLiteral("outcomeLabel")))
                seen.outcome = outcome->text();
        }
        QPointer<QWidget> open = modal;
        if (whileOpen)
            whileOpen();
        if (open)
            open->close();
    });
    poll->start(10);
    return poll;
}

// Waits until an Apply pressed on `apply` is answered: its button is busy (disabled) while the
// setters are out, and the error dialog runs as the answers land.
inline bool applyLanded(QPushButton* apply, bool wasEnabled)
{
    const QPointer<QPushButton> button(apply);
    return !wasEnabled || QTest::qWaitFor([&] { return !button || button->isEnabled(); }, 30000);
}

// Presses Apply and waits for its answer; returns what the error dialog showed, if one opened.
inline ErrorSeen applyAndRead(QPushButton* apply)
{
    ErrorSeen seen;
    QPointer<QTimer> poll = readNextErrorDialog(seen);
    // A click moves the focus to the button, so no field loses it while the dialog shows.
    apply->setFocus();
    const bool enabled = apply->isEnabled();
    apply->click();
    if (!applyLanded(apply, enabled))
        seen.errors = QStringLiteral("the Apply was not answered");
    // The dialog runs as the answers land; a poll still waiting saw none.
    delete poll.data();
    return seen;
}

template <class Widget = QWidget>
Widget* child(const QWidget* page, const QString& name)
{
    return page->findChild<Widget*>(name);
}

// Each named field's value as text.
inline QStringList valuesOf(const QWidget* page, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names) {
        const QWidget* field = child(page, name);
        if (const auto* box = qobject_cast<const QDoubleSpinBox*>(field))
            result << QString::number(box->value());
        else if (const auto* box = qobject_cast<const QSpinBox*>(field))
            result << QString::number(box->value());
        else if (const auto* button = qobject_cast<const QAbstractButton*>(field))
            result << (button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
        else if (const auto* line = qobject_cast<const QLineEdit*>(field))
            result << line->text();
        else
            result << QStringLiteral("missing ") + name;
    }
    return result;
}

// The notice, enabled fields and Apply of a gated form, as one text.
inline QString gateOf(QWidget* page, const QList<QWidget*>& fields, QPushButton* apply)
{
    const QLabel* notice = page->findChild<QLabel*>(QStringLiteral("notice"));
    int enabled = 0;
    for (QWidget* field : fields)
        enabled += field->isEnabled() ? 1 : 0;
    return QStringLiteral("notice=%1 enabled=%2/%3 apply=%4")
        .arg(notice ? QStringLiteral("shown") : QStringLiteral("none"))
        .arg(enabled)
        .arg(fields.size())
        .arg(apply && !apply->isHidden() && apply->isEnabled() ? QStringLiteral("shown") : QStringLiteral("hidden"));
}

} // namespace Zelvorin::Testing
