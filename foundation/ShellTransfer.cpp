/*
 * Recovers binary data from the text a remote shell prints, and computes a checksum to compare
 * with the shell's own. DecodeCompressedOutput cuts the framed lines out of the text, decodes them
 * and hands the gzip bytes to GunzipChecked, which inflates them piece by piece under a size cap.
 * Both report failure by returning false with a reason in error and leave data empty, so a caller
 * never gets half an output. PosixCksum stands apart and works from a table built on first use.
 */
#include "foundation/ShellTransfer.h"

#include "foundation/Base64.h"

#include <QStringList>

#include <zlib.h>

#include <array>

bool GunzipChecked(QByteArrayView gzip, QByteArray& data, QString& error)
{
    data.clear();
    z_stream stream{};
    // 16 + MAX_WBITS: a gzip wrapper, whose trailer zlib checks (CRC-32 and
    // length) before it reports the end of the stream.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        error = QStringLiteral("cannot start decompression");
        return false;
    }
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = uInt(gzip.size());
    std::array<char, 16384> chunk;
    int rc = Z_OK;
    while (rc == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        rc = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(chunk.size() - stream.avail_out);
        // Tested before the append, so data never grows past the cap however far a small input
        // expands. Z_MEM_ERROR is borrowed to select the "too large" message below.
        if (data.size() + produced > MaxDecompressedOutput) {
            rc = Z_MEM_ERROR;
            break;
        }
        data.append(chunk.data(), produced);
        if (rc == Z_BUF_ERROR && stream.avail_in > 0 && stream.avail_out == 0)
            rc = Z_OK; // output space ran out; go on
    }
    const qsizetype unused = qsizetype(stream.avail_in);
    const QString zlibMessage = stream.msg ? QString::fromLatin1(stream.msg) : QString();
    inflateEnd(&stream);

    // Input left over after the end is refused, so a second gzip member behind the first counts as
    // an error.
    if (rc == Z_STREAM_END && unused == 0)
        return true;
    if (rc == Z_STREAM_END)
        error = QStringLiteral("unexpected data after the end of the stream");
    else if (rc == Z_BUF_ERROR)
        error = QStringLiteral("the stream is truncated");
    else if (rc == Z_MEM_ERROR)
        error = QStringLiteral("the output is too large");
    else if (!zlibMessage.isEmpty())
        error = zlibMessage; // "incorrect data check", "incorrect length check", ...
    else
        error = QStringLiteral("the stream is damaged");
    data.clear();
    return false;
}

bool DecodeCompressedOutput(QStringView text, QByteArray& data, QString& error)
{
    data.clear();
    QString base64;
    bool inBlock = false;
    bool ended = false;
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        // Trimming also drops the carriage return a terminal puts before each line feed; with it
        // the "====" comparison would fail.
        line = line.trimmed();
        if (!inBlock) {
            inBlock = line.startsWith(QLatin1String("begin-base64"));
            continue;
        }
        if (line == QLatin1String("====")) {
            ended = true;
            break;
        }
        base64 += line;
    }
    if (!inBlock || !ended) {
        error = inBlock ? QStringLiteral("the encoded block is not terminated")
                        : QStringLiteral("no encoded block in the output");
        return false;
    }
    QByteArray gzip;
    try {
        gzip = Base64Decode(QStringView(base64));
    } catch (const EBase64Error& e) {
        error = e.message();
        return false;
    }
    return GunzipChecked(gzip, data, error);
}

namespace {

std::array<quint32, 256> makeCksumTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        // Each entry is the remainder for one top byte. For i = 1 the bit moves up seven times to
        // 0x80000000; the eighth step shifts it out and leaves 0x04C11DB7.
        quint32 crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

} // namespace

quint32 PosixCksum(QByteArrayView data)
{
    static const std::array<quint32, 256> table = makeCksumTable();
    quint32 crc = 0;
    auto feed = [&](quint8 byte) { crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF]; };
    for (const char c : data)
        feed(quint8(c));
    // The length goes in low byte first, without leading zero bytes: 300 (0x12C) feeds 0x2C, then
    // 0x01. Empty data feeds nothing and gives 0xFFFFFFFF.
    for (quint64 length = quint64(data.size()); length != 0; length >>= 8)
        feed(quint8(length & 0xFF));
    return ~crc;
}
