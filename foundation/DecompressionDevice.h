#pragma once
// A read-only device that inflates zlib data read from a source device.
//
// Reading stops at the end of the compressed data: bytes behind it in the
// source are not consumed beyond the last refill (refills are at most
// 65536 bytes), and data that ends early gives a short read, not an error.
// Corrupt data raises EDecompressionError "Error" from Read; read() of the
// device gives -1 with errorString() "Error".
#include "foundation/Exception.h"

#include <QByteArray>
#include <QIODevice>

#include <zlib.h>

class EDecompressionError : public Exception {
public:
    using Exception::Exception;
};

class TDecompressionDevice : public QIODevice {
    Q_OBJECT
public:
    static constexpr int RefillSize = 65536;

    // The source stays the caller's; its position is where the data begins.
    explicit TDecompressionDevice(QIODevice* source, QObject* parent = nullptr);
    ~TDecompressionDevice() override;

    // Up to count bytes into buffer; fewer at the end of the data.
    qint64 Read(char* buffer, qint64 count);
    bool isSequential() const override { return true; }
    bool atEnd() const override { return finished_; }

Q_SIGNALS:
    // After each refill from the source.
    void progress();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static int Check(int code);

    QIODevice* source_;
    z_stream zs_{};
    QByteArray input_;
    qint64 sourcePosition_ = 0; // the source's position after the last refill
    bool finished_ = false;
};
