#pragma once

// The controller double of the soak run in a process of its own, so that what the run samples
// of this process is the client's alone: the double's server threads, its allocator arenas and
// its records of the calls stay out of the figures, as they would with a real controller.

#include <QProcess>
#include <QString>

#include <map>
#include <optional>
#include <string>

namespace Zelvorin::Soak {

class ControllerProcess
{
public:
    ControllerProcess() = default;
    ~ControllerProcess();

    ControllerProcess(const ControllerProcess&) = delete;
    ControllerProcess& operator=(const ControllerProcess&) = delete;

    // Starts the double's program with `directory` for its authority and an account
    // "operator"/"secret"; false, with error() saying why, when it did not. start() serves.
    bool launch(const QString& directory);
    QString error() const { return failure; }

    // As the double's own calls of the same names.
    bool start();
    void stop();
    std::string target() const { return address; }
    void runAntenna(double rateHz);
    void stopAntenna();
    int openStreams(const std::string& method);
    std::map<std::string, int> openStreamsByMethod();
    int cutStreams();
    void setRefuseLogins(bool refuse);
    // The next `times` calls of `method` stay open until the client gives up on them.
    void neverAnswer(const std::string& method, int times);
    void clearScripts();
    void clearCalls();

private:
    // Sends one command line and returns what the answer says after its "ok"; nothing, with
    // error() set, when the program did not answer or refused.
    std::optional<QByteArray> ask(const QByteArray& command);

    QProcess process;
    QString failure;
    std::string address;
};

} // namespace Zelvorin::Soak
