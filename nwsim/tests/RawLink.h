#pragma once
// A bare client of the simulator's wire for tests: plays another program
// (or another local user) beside the client library's own link.
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

#include <QTcpSocket>
#include <utility>

class RawLink {
public:
    bool open(quint16 port, const QString& localUser)
    {
        socket_.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!socket_.waitForConnected(5000))
            return false;
        nwwire::Writer hello;
        hello.u16(nwwire::ProtocolVersion).name(localUser).u32(4242);
        return call(nwwire::Role::Hello, hello).first == 0;
    }

    void sendRaw(const QByteArray& bytes)
    {
        socket_.write(bytes);
        socket_.flush();
    }

    // -1 with an empty reader when the link closed.
    std::pair<std::int32_t, nwwire::Reader> call(nwwire::Role role,
                                                          const nwwire::Writer& args = {})
    {
        nwwire::Writer body;
        body.u16(static_cast<std::uint16_t>(role));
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
};
