// Announces one controller: sends its beacon to an address and port a given number of times,
// 100 ms apart. Meant to run inside a test's own network namespace.
#include "BeaconSender.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QThread>

#include <cstdio>

using Zelvorin::Testing::BeaconSender;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOptions({
        {"to", "Destination address.", "address"},
        {"to-port", "Destination UDP port.", "port", "6666"},
        {"name", "Controller name.", "text"},
        {"hardware-id", "Hardware identifier.", "text"},
        {"port", "Service port announced.", "port", "50051"},
        {"count", "Number of beacons.", "n", "100"},
    });
    parser.process(app);

    const QHostAddress to(parser.value("to"));
    bool portOk = false;
    bool countOk = false;
    const uint toPort = parser.value("to-port").toUInt(&portOk);
    const int count = parser.value("count").toInt(&countOk);
    // An empty or unreadable address gives a null QHostAddress. The port is read as a wider
    // unsigned number, so 70000 parses and has to be turned away by the range check before the
    // cast to 16 bits below.
    if (to.isNull() || !portOk || toPort > 0xFFFF || !countOk || count < 1) {
        std::fprintf(stderr, "need --to <address>, a valid --to-port and --count\n");
        return 2;
    }

    BeaconSender::Fields fields;
    fields.name = parser.value("name").toLocal8Bit();
    fields.hardwareId = parser.value("hardware-id").toLocal8Bit();
    fields.port = parser.value("port").toUInt();
    // Built once, so the beacons sent are identical.
    const QByteArray datagram = BeaconSender::datagram(fields);

    BeaconSender sender;
    int sent = 0;
    for (int i = 0; i < count; ++i) {
        sent += sender.send(datagram, to, quint16(toPort)) ? 1 : 0;
        // The pause follows the last beacon too: the default count of 100 runs for about ten
        // seconds.
        QThread::msleep(100);
    }
    // One beacon handed over is enough for success; exit code 1 means that no send worked.
    return sent > 0 ? 0 : 1;
}
