/*
 * Runs dialogs in nested event loops and keeps a real answer apart from a loop that ended because
 * the owner or the dialog was deleted. The ask and choose functions make a dialog on the heap and
 * hand it to a ModalLoop on the stack, which runs it and deletes it on return. They read the
 * answer from the dialog while that ModalLoop still lives.
 */
#include "ui/widgets/ModalLoop.h"

#include <QDialog>

namespace Zelvorin {

ModalLoop::ModalLoop(QWidget* owner, QDialog* dialog)
    : owner(owner)
    , watched(owner != nullptr)
    , box(dialog)
{
}

ModalLoop::~ModalLoop()
{
    // Null by now if the dialog went with its parent, so it is not deleted twice.
    delete box.data();
}

std::optional<int> ModalLoop::exec()
{
    // A null owner alone could also mean that none was given; `watched` tells the two apart.
    if (!box || (watched && !owner))
        return std::nullopt;
    // A dialog that stands alone does not go with the owner: its loop ends when the owner goes.
    // A child of the owner is deleted with it, which ends the loop as well.
    QMetaObject::Connection ends;
    if (watched)
        ends = QObject::connect(owner.data(), &QObject::destroyed, box.data(), &QDialog::reject);
    box->setProperty(Waiting, true);
    const int result = box->exec();
    // Without an owner the connection is empty and this does nothing.
    QObject::disconnect(ends);
    if (box)
        box->setProperty(Waiting, false);
    // Checked again after the loop: the rejection sent when the owner goes must not pass for an
    // answer of the operator.
    if (!box || (watched && !owner))
        return std::nullopt;
    return result;
}

std::optional<QMessageBox::StandardButton> askBox(QWidget* owner, QMessageBox* box)
{
    ModalLoop loop(owner, box);
    if (!loop.exec())
        return std::nullopt;
    // A button that is not a standard one comes back as NoButton.
    return box->standardButton(box->clickedButton());
}

std::optional<QMessageBox::StandardButton> askQuestion(QWidget* owner, const QString& title, const QString& text,
                                                       QMessageBox::StandardButtons buttons,
                                                       QMessageBox::StandardButton defaultButton)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, text, buttons, owner);
    box->setDefaultButton(defaultButton);
    return askBox(owner, box);
}

namespace {

std::optional<QString> choose(QWidget* owner, QFileDialog* chooser)
{
    ModalLoop loop(owner, chooser);
    const std::optional<int> result = loop.exec();
    if (!result)
        return std::nullopt;
    // Cancelling is an answer too: an empty text, not an empty optional.
    if (*result != QDialog::Accepted)
        return QString();
    return chooser->selectedFiles().value(0);
}

} // namespace

std::optional<QString> chooseExistingDirectory(QWidget* owner, const QString& caption, const QString& directory,
                                               QFileDialog::Options options)
{
    auto* chooser = new QFileDialog(owner, caption, directory);
    chooser->setFileMode(QFileDialog::Directory);
    chooser->setOptions(options);
    return choose(owner, chooser);
}

std::optional<QString> chooseOpenFileName(QWidget* owner, const QString& caption, const QString& directory,
                                          const QString& filter)
{
    auto* chooser = new QFileDialog(owner, caption, directory, filter);
    chooser->setFileMode(QFileDialog::ExistingFile);
    return choose(owner, chooser);
}

} // namespace Zelvorin
