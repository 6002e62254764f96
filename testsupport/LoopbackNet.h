#pragma once
// A loopback net of the machine for one test's simulator: 127.<net>.0.0/16,
// held by a lock file in /tmp for as long as the object lives, so that tests
// of this run, of another run of the suite and the user's own demo (which
// keeps net 0) never serve the same address and port. The simulator takes
// it with --loopback-net.
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace testsupport {

class LoopbackNet {
public:
    LoopbackNet()
    {
        std::random_device seed;
        const int first = int(seed() % 254);
        for (int i = 0; i < 254 && fd_ < 0; ++i) {
            const int net = 1 + (first + i) % 254;
            const QByteArray path = "/tmp/kalmora-loopback-net-" + QByteArray::number(net) + ".lock";
            int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
            if (fd < 0)
                fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC); // another user's file
            if (fd < 0)
                continue;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                fd_ = fd;
                net_ = net;
            } else {
                ::close(fd);
            }
        }
    }
    ~LoopbackNet()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    LoopbackNet(const LoopbackNet&) = delete;
    LoopbackNet& operator=(const LoopbackNet&) = delete;

    // 0 when every net is taken.
    int net() const { return net_; }
    // The simulator's arguments for it.
    QStringList arguments() const { return {QStringLiteral("--loopback-net"), QString::number(net_)}; }
    // A scenario address 127.0.x.y as the simulator serves it.
    QString address(const QString& scenarioAddress) const
    {
        if (!scenarioAddress.startsWith(QLatin1String("127.0.")))
            return scenarioAddress;
        return QStringLiteral("127.%1.").arg(net_) + scenarioAddress.mid(6);
    }

private:
    int fd_ = -1;
    int net_ = 0;
};

} // namespace testsupport
