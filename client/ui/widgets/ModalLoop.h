#pragma once

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace Zelvorin {

// A dialog run in a nested event loop while its owner may go meanwhile: a lost connection
// releases the windows that show the controller's state from inside the loop. The dialog lives on
// the heap (a box on the stack as a child of the owner would be freed with it), ends when the
// owner goes, and the result is then empty: the caller returns at once and touches nothing of
// the owner. Every nested loop of the client's windows runs through this.
//
//     const auto answer = askQuestion(this, tr("Notice"), tr("Do you want to continue?"));
//     if (answer != QMessageBox::Yes) // also when this page went while asking
//         return;
class ModalLoop
{
public:
    // Takes the dialog, made with `new` (a child of the owner or standing alone); it is deleted
    // with this object, or earlier with its parent. Without an owner nothing is watched.
    ModalLoop(QWidget* owner, QDialog* dialog);
    ~ModalLoop();

    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // The dialog's result; empty when the owner or the dialog went while it was open.
    std::optional<int> exec();

    // Set on the dialog while its loop waits for the operator: a report that lands meanwhile
    // does not block it.
    static constexpr const char* Waiting = "modalLoopWaiting";

    QDialog* dialog() const { return box.data(); }

private:
    QPointer<QWidget> owner;
    const bool watched;
    QPointer<QDialog> box;
};

// QMessageBox::question, run through a ModalLoop with the owner as the box's parent.
std::optional<QMessageBox::StandardButton>
askQuestion(QWidget* owner, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// A message box the caller made with `new` and filled; returns the standard button pressed.
std::optional<QMessageBox::StandardButton> askBox(QWidget* owner, QMessageBox* box);

// QFileDialog::getExistingDirectory and getOpenFileName, run through a ModalLoop with the owner
// as the chooser's parent; an empty text when the operator cancels.
std::optional<QString> chooseExistingDirectory(QWidget* owner, const QString& caption, const QString& directory,
                                               QFileDialog::Options options = QFileDialog::ShowDirsOnly);
std::optional<QString> chooseOpenFileName(QWidget* owner, const QString& caption, const QString& directory,
                                          const QString& filter);

} // namespace Zelvorin
