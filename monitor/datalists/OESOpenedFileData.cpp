/*
 * Copies one open-file record onto another and turns lsof's words into the numbers the records
 * hold. The code functions look the word up in a fixed list where its position makes the code, so
 * reordering a list changes the codes.
 */
#include "monitor/datalists/OESOpenedFileData.h"

#include <QStringList>

// Generation and the changed flag are not copied. The setters raise the flag of this record only
// where a value differs, which StoreFile relies on.
void TOESOpenedFileData::Assign(const TOESOpenedFileData& other)
{
    SetFileID(other.FileID());
    SetProcessID(other.ProcessID());
    SetProcessName(other.ProcessName());
    SetUser(other.User());
    SetFileDescriptor(other.FileDescriptor());
    SetFileName(other.FileName());
    SetFileType(other.FileType());
    SetFileSize(other.FileSize());
    SetConnectionState(other.ConnectionState());
    SetProtocol(other.Protocol());
}

namespace {

// With first -2 and step -1, "txt" at index 3 gives -5. The match is exact, including case.
qint32 codeOf(const QString& text, const QStringList& names, qint32 first, qint32 step)
{
    const qsizetype index = names.indexOf(text);
    return index < 0 ? -1 : first + step * qint32(index);
}

} // namespace

qint32 FileDescriptorCode(const QString& text)
{
    bool ok = false;
    const qint32 number = text.toInt(&ok);
    // A negative number falls through to the names and gives -1, so "-4" is not mistaken for the
    // code of "rtd".
    if (ok && number >= 0)
        return number;
    static const QStringList names = {QStringLiteral("NOFD"), QStringLiteral("cwd"), QStringLiteral("rtd"),
        QStringLiteral("txt"), QStringLiteral("mem"), QStringLiteral("jld"), QStringLiteral("ltx"),
        QStringLiteral("mmap"), QStringLiteral("pd"), QStringLiteral("tr")};
    return codeOf(text, names, -2, -1);
}

qint32 ConnectionStateCode(const QString& text)
{
    static const QStringList names = {QStringLiteral("CLOSED"), QStringLiteral("LISTEN"), QStringLiteral("SYN_SENT"),
        QStringLiteral("SYN_RCVD"), QStringLiteral("ESTABLISHED"), QStringLiteral("FIN_WAIT_1"),
        QStringLiteral("FIN_WAIT_2"), QStringLiteral("CLOSE_WAIT"), QStringLiteral("CLOSING"),
        QStringLiteral("LAST_ACK"), QStringLiteral("TIME_WAIT")};
    return codeOf(text, names, 0, 1);
}

qint32 ProtocolCode(const QString& text)
{
    static const QStringList names = {QStringLiteral("TCP"), QStringLiteral("UDP")};
    return codeOf(text, names, 0, 1);
}
