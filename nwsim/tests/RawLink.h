#pragma once
// A bare client of the simulator's wire for tests: plays another program
// of this user beside the client library's own link.
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

#include <QTcpSocket>
#include <pwd.h>
#include <unistd.h>
#include <utility>

class RawLink {
public:
    // The account name the simulator expects in the hello of this user.
    static QString account()
    {
        passwd* pw = getpwuid(geteuid());
        return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(geteuid());
    }

    bool connect(quint16 port)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket_.waitForConnected(5000);
    }

    // Connects and greets; true when the hello is answered with 0. With an
    // instance, the link joins the session of the process of that pid and
    // instance.
    bool open(quint16 port, const QString& localUser = account(), std::uint32_t pid = 4242,
              std::uint32_t instance = 0)
    {
        if (!connect(port))
            return false;
        nwwire::Writer hello;
        hello.u16(nwwire::ProtocolVersion).name(localUser).u32(pid);
        if (instance != 0)
            hello.u32(instance);
        helloCode_ = call(nwwire::Role::Hello, hello).first;
        return helloCode_ == 0;
    }
    std::int32_t helloCode() const { return helloCode_; }
    bool isOpen() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void close() { socket_.abort(); }

    void sendRaw(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }

    // -1 with an empty reader when the link closed.
    std::pair<std::int32_t, nwwire::Reader> call(nwwire::Role role,
                                                          const nwwire::Writer& args = {})
    {
        return call(static_cast<std::uint16_t>(role), args);
    }
    std::pair<std::int32_t, nwwire::Reader> call(std::uint16_t role, const nwwire::Writer& args = {})
    {
        nwwire::Writer body;
        body.u16(role);
        sendRaw(nwwire::frame(body.data() + args.data()));
        QByteArray header = readExactly(4);
        if (header.size() != 4)
            return {-1, nwwire::Reader(QByteArray())};
        nwwire::Reader reply(readExactly(nwwire::Reader(header).u32()));
        std::int32_t code = reply.i32();
        return {code, reply};
    }

    bool closedByPeer()
    {
        socket_.waitForReadyRead(5000);
        return socket_.state() != QAbstractSocket::ConnectedState || socket_.waitForDisconnected(5000);
    }

private:
    QByteArray readExactly(qint64 n)
    {
        QByteArray out;
        while (out.size() < n) {
            if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(10000))
                break;
            out += socket_.read(n - out.size());
        }
        return out;
    }

    QTcpSocket socket_;
    std::int32_t helloCode_ = -1;
};
