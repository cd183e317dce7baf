#include "ui/widgets/ErrorReport.h"

#include "ui/widgets/ErrorDialog.h"
#include "ui/widgets/ModalLoop.h"

#include <QApplication>
#include <QScreen>

#include <functional>
#include <utility>

namespace Zelvorin {

namespace {

// Set while a report is on screen or waits to be shown.
constexpr const char* ReportOpen = "errorReportOpen";
constexpr int Gap = 8;

// A box a nested loop runs for the operator's answer that is not a report.
QDialog* questionOpen()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(window);
        if (box && box->isVisible() && !qobject_cast<ErrorDialog*>(box) && box->property(ModalLoop::Waiting).toBool())
            return box;
    }
    return nullptr;
}

// Reports that arrive together stay readable: a new one goes beside, below, left of or above
// one already open where it overlaps none and fits on the screen, else a step down and right
// of the last one found.
void placeBesideOthers(ErrorDialog* report)
{
    QList<QRect> taken;
    QScreen* screen = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* other = qobject_cast<ErrorDialog*>(window);
        if (other && other != report && other->isVisible()) {
            taken << other->frameGeometry();
            screen = other->screen();
        }
    }
    if (taken.isEmpty())
        return;
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QRect own = report->frameGeometry();
    for (const QRect& other : taken) {
        const QPoint spots[] = {{other.right() + 1 + Gap, other.top()},
                                {other.left(), other.bottom() + 1 + Gap},
                                {other.left() - Gap - own.width(), other.top()},
                                {other.left(), other.top() - Gap - own.height()}};
        for (const QPoint& spot : spots) {
            const QRect candidate(spot, own.size());
            if (!area.isNull() && !area.contains(candidate))
                continue;
            bool overlaps = false;
            for (const QRect& open : taken)
                overlaps = overlaps || open.intersects(candidate);
            if (!overlaps) {
                report->move(spot);
                return;
            }
        }
    }
    report->move(taken.back().topLeft() + QPoint(4 * Gap, 4 * Gap));
}

} // namespace

ErrorReport::ErrorReport(AppData& data, QWidget* parent, const QString& heading)
    : dialog(new ErrorDialog(data, parent))
{
    dialog->setWindowTitle(tr("Error Occurred"));
    dialog->setMessage(heading);
}

ErrorReport::~ErrorReport()
{
    delete dialog.data();
}

Core::Status ErrorReport::add(const QString& label, const Core::Status& status)
{
    if (dialog)
        dialog->addStatus(label, status);
    return status;
}

void ErrorReport::addError(const QString& text)
{
    if (dialog)
        dialog->addError(text);
}

bool ErrorReport::hasErrors() const
{
    return dialog && dialog->hasErrors();
}

void ErrorReport::mark(const char* name, const QVariant& value)
{
    if (dialog)
        dialog->setProperty(name, value);
}

bool ErrorReport::isOpen(const ErrorDialog* window)
{
    return window && window->property(ReportOpen).toBool();
}

void ErrorReport::afterQuestion(QObject* context, std::function<void()> then)
{
    QDialog* question = questionOpen();
    if (!question) {
        then();
        return;
    }
    QObject::connect(
        question, &QDialog::finished, context,
        [context, then = std::move(then)]() mutable { afterQuestion(context, std::move(then)); },
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
}

void ErrorReport::openAfterQuestion(QDialog* box)
{
    afterQuestion(box, [box] { box->open(); });
}

bool ErrorReport::finish()
{
    if (!hasErrors())
        return true;
    ErrorDialog* shown = dialog.data();
    dialog.clear();
    shown->setWindowModality(Qt::WindowModal);
    // Its size before its place: beside the others, at the size it shows.
    shown->fitLines();
    shown->setProperty(ReportOpen, true);
    QObject::connect(shown, &QDialog::finished, shown, [shown] { shown->setProperty(ReportOpen, false); });
    // Window-modal over a question, it would block the question, and its loop, nested in the
    // question's, would hold the question's answer until the report closed.
    if (questionOpen()) {
        afterQuestion(shown, [shown] {
            placeBesideOthers(shown);
            // No loop of its own: the caller has returned long ago.
            shown->show();
        });
        return false;
    }
    placeBesideOthers(shown);
    // The window it reports for may go while it is open (a lost connection); the caller returns
    // at once either way.
    ModalLoop(shown->parentWidget(), shown).exec();
    return false;
}

} // namespace Zelvorin
