#pragma once

// Keeps test traffic off the machine's real interfaces: the process moves into a network
// namespace of its own, and tests that need more than loopback make named namespaces.
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace NetworkNamespace {

inline bool writeProcFile(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

inline bool loopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return up;
}

// Moves the whole process into a fresh network namespace with only loopback, brought up.
// Call first thing in main(), before any thread exists. Returns why it failed, or nothing.
inline QString isolateProcess()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
            return QStringLiteral("cannot make a network namespace: %1")
                .arg(QString::fromLocal8Bit(std::strerror(errno)));
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", QByteArray("0 ") + QByteArray::number(uid) + " 1")
            || !writeProcFile("/proc/self/gid_map", QByteArray("0 ") + QByteArray::number(gid) + " 1"))
            return QStringLiteral("cannot map the user into its namespace");
    }
    if (!loopbackUp())
        return QStringLiteral("cannot bring loopback up in the test's namespace");
    return QString();
}

// Runs iproute2 and reports its complaint, if any.
inline QString ip(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("ip"), arguments);
    if (!process.waitForFinished(10000))
        return QStringLiteral("ip %1: %2").arg(arguments.join(' '), process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ip %1: %2")
            .arg(arguments.join(' '), QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return QString();
}

// A namespace made with `ip netns add` for this test only, deleted with the object.
class Named
{
public:
    explicit Named(QString name)
        : m_name(std::move(name))
    {
        m_error = ip({QStringLiteral("netns"), QStringLiteral("add"), m_name});
        m_made = m_error.isEmpty();
        if (m_made)
            m_error = run({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    }

    ~Named()
    {
        if (m_made)
            ip({QStringLiteral("netns"), QStringLiteral("delete"), m_name});
    }

    Named(const Named&) = delete;
    Named& operator=(const Named&) = delete;

    const QString& name() const { return m_name; }
    const QString& error() const { return m_error; }

    // `ip -n <name> ...`
    QString run(const QStringList& arguments) const
    {
        return ip(QStringList{QStringLiteral("-n"), m_name} + arguments);
    }

private:
    QString m_name;
    QString m_error;
    bool m_made = false;
};

// Puts the calling thread into a named namespace; sockets it then makes live there.
// The thread goes back to where it was when the scope ends.
class Enter
{
public:
    explicit Enter(const Named& target)
        : m_home(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        const QByteArray path = QByteArray("/run/netns/") + target.name().toLocal8Bit();
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        m_entered = m_home >= 0 && fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0)
            ::close(fd);
    }

    ~Enter()
    {
        if (m_entered)
            ::setns(m_home, CLONE_NEWNET);
        if (m_home >= 0)
            ::close(m_home);
    }

    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

    bool entered() const { return m_entered; }

private:
    int m_home;
    bool m_entered = false;
};

} // namespace NetworkNamespace
