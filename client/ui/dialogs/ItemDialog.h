#pragma once

#include "Zelvorin/Core/Status.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace Zelvorin {

class AppData;

// A dialog that adds one controller item or edits a copy of one with a single call. Save sends
// the call off the GUI thread while the dialog waits, busy; a failure is shown in an error window
// while the dialog stays open with the operator's input, and only a call the controller took
// accepts the dialog. Each dialog keeps its own fields and places the two buttons in its own form.
class ItemDialog : public QDialog
{
    Q_OBJECT

public:
    bool isEditing() const { return edit; }

public slots:
    // Save.
    void accept() override;

protected:
    // `item` names the kind in the title ("Add Designate", "Edit Designate") and in the error
    // line; `saveText` is the Save button's.
    ItemDialog(AppData& data, bool edit, const QString& item, const QString& saveText, QWidget* parent);

    // Writes the fields into the item and returns the call that sends it, which runs off the GUI
    // thread and so holds copies of what it sends; none when the client service is missing.
    virtual std::function<Core::Status()> send() = 0;

    AppData& data;
    const bool edit;
    QPushButton* const saveButton;
    QPushButton* const cancelButton;

private:
    const QString item;
};

} // namespace Zelvorin
