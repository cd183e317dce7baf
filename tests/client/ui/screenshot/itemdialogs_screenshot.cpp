// Renders the designate, frequency band, receiver and slave source dialogs against the
// controller double into PNGs, for the docs.
#include "services/DesignateClientService.h"
#include "services/FeedClientService.h"
#include "services/ReceiverClientService.h"
#include "services/SlaveClientService.h"
#include "ui/dialogs/DesignateDialog.h"
#include "ui/dialogs/FrequencyBandDialog.h"
#include "ui/dialogs/ReceiverDialog.h"
#include "ui/dialogs/SlaveDialog.h"

#include "ModelBench.h"
#include "NetworkNamespace.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

using namespace Zelvorin;
using namespace Zelvorin::Testing;

namespace {

// The return value is the exit status for main(), and the reason goes to stderr.
int fail(const QString& why)
{
    QTextStream(stderr) << why << Qt::endl;
    return 1;
}

QString styleSheet()
{
    QFile file(QStringLiteral(":/themes/standard/standard.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Neither sizes nor hides the widget: callers resize it beforehand where they want a certain size,
// and it disappears when the caller's block ends and destroys it. The 300 ms let it be laid out
// and painted before the grab.
bool shoot(QWidget& widget, const QString& directory, const char* name)
{
    widget.show();
    QTest::qWait(300);
    return widget.grab().save(QDir(directory).filePath(QString::fromLatin1(name)));
}

} // namespace

int main(int argc, char** argv)
{
    // Runs ahead of the QApplication and the bench, because the bench's application data listens
    // for beacons and must not hear those of the real network. The result is a reason, empty on
    // success, and is checked after the usage.
    const QString isolation = NetworkNamespace::isolateProcess();
    QApplication app(argc, argv);
    if (argc != 2)
        return fail(QStringLiteral("usage: itemdialogs_screenshot DOCS_DIRECTORY"));
    if (!isolation.isEmpty())
        return fail(isolation);
    const QString docs = QString::fromLocal8Bit(argv[1]);
    ModelBench bench;
    bench.addService<DesignateClientService>();
    bench.addService<FeedClientService>();
    bench.addService<ReceiverClientService>();
    bench.addService<SlaveClientService>();
    if (!bench.startServing())
        return fail(QStringLiteral("the controller double did not start"));
    if (!bench.connectAndLogin())
        return fail(QStringLiteral("could not log in to the controller double"));
    app.setStyleSheet(styleSheet());
    bool ok = true;
    {
        // The dialog is handed a filled message, so its picture shows values; only the hcs
        // position is set, with neither gps nor look.
        Norvex::Designate::Designate designate;
        designate.set_guid("d-1");
        designate.set_name("North mast");
        designate.mutable_hcs()->set_az(12.5);
        designate.mutable_hcs()->set_el(3.25);
        DesignateDialog dialog(*bench.data, designate);
        dialog.resize(360, 200);
        // With &= the right side runs even if ok is already false, so a failed picture does not
        // stop the later ones.
        ok &= shoot(dialog, docs, "designate-dialog.png");
    }
    {
        // No resize() in this block: the picture has the size the dialog takes by itself.
        FrequencyBand band;
        band.feed = F_Feed1;
        FrequencyBandDialog dialog(*bench.data, band);
        ok &= shoot(dialog, docs, "frequency-band-dialog.png");
    }
    {
        Norvex::Receiver::GetReceiversReply receiver;
        receiver.set_id("rx-1");
        receiver.set_name("Downlink A");
        receiver.set_ip("10.1.2.3");
        ReceiverDialog dialog(*bench.data, receiver);
        dialog.resize(320, 130);
        ok &= shoot(dialog, docs, "receiver-dialog.png");
    }
    {
        // Unlike the three dialogs above, this one is given no item and is built from the bench's
        // data alone.
        SlaveDialog dialog(*bench.data);
        dialog.resize(360, 320);
        ok &= shoot(dialog, docs, "slave-dialog.png");
    }
    return ok ? 0 : fail(QStringLiteral("could not write the pictures into %1").arg(docs));
}
