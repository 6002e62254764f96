#pragma once
// Moving bytes through a remote shell's text channel: the compressed
// command output (gzip, then base64 framed by "begin-base64 ..." and "===="
// as uuencode -m writes it) and the checksum that proves a file written
// through the shell arrived whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The largest output a compressed command may unpack to.
inline constexpr qsizetype MaxDecompressedOutput = 256 * 1024 * 1024;

// Decompresses one gzip member (RFC 1952). The stream must end exactly
// after its trailer, and the trailer's CRC-32 and length must match the
// data; otherwise false with the reason in error.
bool GunzipChecked(QByteArrayView gzip, QByteArray& data, QString& error);

// Finds the base64 block in text (the lines between the first line that
// starts with "begin-base64" and the next line "===="; other lines, such as
// the remote command's error output, are ignored), decodes it and unpacks
// it with GunzipChecked.
bool DecodeCompressedOutput(QStringView text, QByteArray& data, QString& error);

// The checksum POSIX cksum prints for the bytes (CRC-32, polynomial
// 0x04C11DB7, over the data and then its length).
quint32 PosixCksum(QByteArrayView data);
