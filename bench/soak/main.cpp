// The soak run of the client: `soak [minutes] [cycles]`, by default 10 minutes with 100 cycles
// (ten a minute). Prints the samples, the cycles and one verdict per figure; exits with 1 when a
// cycle did not bring every stream back.
#include "LiveHeap.h"
#include "SoakRun.h"

#include "NetworkNamespace.h"
#include "tls/TlsExit.h"

#include <QApplication>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv)
{
    Zelvorin::Common::keepTlsStateUntilExit();
    // The application data listens for beacons; keep that off the machine's interfaces.
    const QString isolation = NetworkNamespace::isolateProcess();
    if (!isolation.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(isolation));
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    const QStringList arguments = QCoreApplication::arguments().mid(1);
    bool minutesRead = true;
    bool cyclesRead = true;
    const double minutes = arguments.size() > 0 ? arguments[0].toDouble(&minutesRead) : 10.0;
    const int cycles = arguments.size() > 1 ? arguments[1].toInt(&cyclesRead) : int(std::lround(minutes * 10.0));
    if (!minutesRead || !cyclesRead || minutes <= 0.0 || cycles < 1) {
        std::fprintf(stderr, "usage: soak [minutes] [cycles]\n");
        return 2;
    }

    Zelvorin::Soak::Options options;
    options.duration = std::chrono::seconds(std::lround(minutes * 60.0));
    options.cycles = cycles;
    options.liveHeapBytes = &Zelvorin::Soak::liveHeapBytes;
    const Zelvorin::Soak::Report report = Zelvorin::Soak::run(options);
    std::printf("%s\n", qPrintable(report.table()));
    for (const QString& line : report.verdicts())
        std::printf("%s\n", qPrintable(line));
    return report.everyCycleHeld() ? 0 : 1;
}
