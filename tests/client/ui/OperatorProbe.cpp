// A Qt generic plugin the program test loads into the shipped program (QT_QPA_GENERIC_PLUGINS=
// operatorprobe), standing in for the operator at the keyboard: it connects to the first saved
// controller of the server selection, logs in with NORVEX_PROBE_USER and NORVEX_PROBE_PASSWORD,
// on the line "view N" read from its standard input picks the N-th view of the window's view box,
// and on the line "close" closes the main window and confirms the exit. It says what it saw on its standard output, one word a line. It knows the program only
// by its widgets' class and object names, so the program runs as it is.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const char* word)
{
    std::fputs(word, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool isA(const QObject* object, const char* className)
{
    return object && object->metaObject()->className() == QByteArray(className);
}

class Probe : public QObject
{
public:
    Probe()
        : input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&input, &QSocketNotifier::activated, this, &Probe::read);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && !windowPainted && qobject_cast<QMainWindow*>(widget->window())) {
            windowPainted = true;
            say("window");
        }
        if (event->type() != QEvent::Show)
            return false;
        // Acted on once the widget has been shown whole, as an operator would.
        QPointer<QWidget> shown(widget);
        if (!connected && isA(widget, "Zelvorin::ServerListItemWidget")) {
            connected = true;
            QTimer::singleShot(0, this, [this, shown] { connectTo(shown); });
        } else if (widget->objectName() == QLatin1String("loginDialog")) {
            QTimer::singleShot(0, this, [this, shown] { logIn(shown); });
        } else if (closing && qobject_cast<QMessageBox*>(widget)) {
            QTimer::singleShot(0, this, [shown] {
                if (auto* box = qobject_cast<QMessageBox*>(shown.data()); box && box->button(QMessageBox::Yes)) {
                    say("confirming");
                    box->button(QMessageBox::Yes)->click();
                }
            });
        }
        return false;
    }

private:
    void connectTo(QWidget* row)
    {
        auto* button = row ? row->findChild<QAbstractButton*>(QStringLiteral("connectButton")) : nullptr;
        if (!button)
            return;
        say("connecting");
        button->click();
    }

    void logIn(QWidget* dialog)
    {
        auto* user = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("username")) : nullptr;
        auto* password = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("password")) : nullptr;
        auto* button = dialog ? dialog->findChild<QAbstractButton*>(QStringLiteral("loginButton")) : nullptr;
        if (!user || !password || !button)
            return;
        user->setText(qEnvironmentVariable("NORVEX_PROBE_USER"));
        password->setText(qEnvironmentVariable("NORVEX_PROBE_PASSWORD"));
        say("login");
        button->click();
    }

    void read()
    {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, int(count));
        for (qsizetype end = pending.indexOf('\n'); end >= 0 && !closing; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line.startsWith("view "))
                pickView(line.mid(5).toInt());
            else if (line == "close")
                close();
        }
    }

    void pickView(int index)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible())
                if (auto* views = window->findChild<QComboBox*>(QStringLiteral("view"));
                    views && index >= 0 && index < views->count()) {
                    views->setCurrentIndex(index);
                    say("view");
                    return;
                }
    }

    void close()
    {
        closing = true;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible()) {
                say("closing");
                window->close();
                return;
            }
    }

    QSocketNotifier input;
    QByteArray pending;
    bool windowPainted = false;
    bool connected = false;
    bool closing = false;
};

} // namespace

class OperatorProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "operatorprobe.json")

public:
    QObject* create(const QString& /*name*/, const QString& /*spec*/) override
    {
        auto* probe = new Probe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "OperatorProbe.moc"
