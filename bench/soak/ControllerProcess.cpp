#include "ControllerProcess.h"

#include <QElapsedTimer>

namespace Zelvorin::Soak {

namespace {

// A restart of the double ends every open call first; that is quick, but under the sanitizers
// not instant.
constexpr int AnswerTimeoutMs = 30000;

} // namespace

ControllerProcess::~ControllerProcess()
{
    if (process.state() == QProcess::NotRunning)
        return;
    // The program stops the double and exits at the end of its input.
    process.closeWriteChannel();
    if (!process.waitForFinished(AnswerTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

bool ControllerProcess::launch(const QString& directory)
{
    // The sanitizers' reports of the double go where the run's own go.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(NORVEX_SOAK_CONTROLLER), {directory});
    if (!process.waitForStarted(AnswerTimeoutMs)) {
        failure = QStringLiteral("the controller double's program did not start: %1").arg(process.errorString());
        return false;
    }
    return true;
}

std::optional<QByteArray> ControllerProcess::ask(const QByteArray& command)
{
    if (process.state() != QProcess::Running) {
        failure = QStringLiteral("the controller double's program is not running");
        return {};
    }
    process.write(command + '\n');
    QElapsedTimer clock;
    clock.start();
    while (!process.canReadLine()) {
        const int left = AnswerTimeoutMs - int(clock.elapsed());
        if (left <= 0 || !process.waitForReadyRead(left)) {
            failure = QStringLiteral("the controller double did not answer \"%1\"").arg(QString::fromUtf8(command));
            return {};
        }
    }
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("ok")) {
        failure = QStringLiteral("the controller double refused \"%1\": %2")
                      .arg(QString::fromUtf8(command), QString::fromUtf8(line));
        return {};
    }
    return line.mid(2).trimmed();
}

bool ControllerProcess::start()
{
    const std::optional<QByteArray> started = ask("start");
    if (!started || *started != "1")
        return false;
    // The port is the double's first one, kept over its restarts.
    const std::optional<QByteArray> served = ask("target");
    if (served)
        address = served->toStdString();
    return served.has_value();
}

void ControllerProcess::stop()
{
    ask("stop");
}

void ControllerProcess::runAntenna(double rateHz)
{
    ask("antenna " + QByteArray::number(rateHz));
}

void ControllerProcess::stopAntenna()
{
    ask("antenna-stop");
}

int ControllerProcess::openStreams(const std::string& method)
{
    return ask("streams " + QByteArray::fromStdString(method)).value_or("0").toInt();
}

std::map<std::string, int> ControllerProcess::openStreamsByMethod()
{
    std::map<std::string, int> open;
    // "method count method count ...", nothing when none is open.
    const QList<QByteArray> words = ask("streams-by-method").value_or(QByteArray()).split(' ');
    for (int index = 0; index + 1 < words.size(); index += 2)
        open[words[index].toStdString()] = words[index + 1].toInt();
    return open;
}

int ControllerProcess::cutStreams()
{
    return ask("cut").value_or("0").toInt();
}

void ControllerProcess::setRefuseLogins(bool refuse)
{
    ask(refuse ? "refuse-logins 1" : "refuse-logins 0");
}

void ControllerProcess::neverAnswer(const std::string& method, int times)
{
    ask("never-answer " + QByteArray::fromStdString(method) + ' ' + QByteArray::number(times));
}

void ControllerProcess::clearScripts()
{
    ask("clear-scripts");
}

void ControllerProcess::clearCalls()
{
    ask("clear-calls");
}

} // namespace Zelvorin::Soak
