#pragma once
// The two single-byte code pages of the suite's wire and files: "ANSI" is
// Windows-1252 and "OEM" is CP850 (names as NetWare servers store them).
// All conversion between them and QString happens here.
//
// Bytes below 0x80 are ASCII. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value,
// as Windows does, so every byte survives a round trip. Characters a code
// page cannot hold become '?'.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace platform::codepages {

QString fromAnsi(QByteArrayView bytes);
QByteArray toAnsi(QStringView text);

QString fromOem(QByteArrayView bytes);
QByteArray toOem(QStringView text);

// Direct conversion between the two, as the NetWare layer needs for names.
QByteArray ansiToOem(QByteArrayView ansi);
QByteArray oemToAnsi(QByteArrayView oem);

} // namespace platform::codepages
