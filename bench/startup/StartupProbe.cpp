// A Qt generic plugin loaded into a program at start (QT_QPA_GENERIC_PLUGINS=startupprobe): it
// writes one line to stdout at the first paint of a splash screen ("splash") and of a main
// window ("window"), then ends the program at once. The benchmark times the lines as they come,
// so any program, ours unchanged, is measured the same way.
#include <QCoreApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QSplashScreen>

#include <cstdio>
#include <unistd.h>

namespace {

class Probe : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!splashSeen && qobject_cast<QSplashScreen*>(widget->window())) {
            splashSeen = true;
            std::fputs("splash\n", stdout);
            std::fflush(stdout);
        }
        if (qobject_cast<QMainWindow*>(widget->window())) {
            std::fputs("window\n", stdout);
            std::fflush(stdout);
            // Nothing after the first paint is measured; tearing down is not start-up.
            _exit(0);
        }
        return false;
    }

private:
    bool splashSeen = false;
};

} // namespace

class StartupProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startupprobe.json")

public:
    QObject* create(const QString& /*name*/, const QString& /*spec*/) override
    {
        auto* probe = new Probe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "StartupProbe.moc"
