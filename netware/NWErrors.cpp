/*
 * Turns completion codes into readable messages and into the two exceptions. NWErrorText tries the
 * hand-written texts first, then the name that NWErrorName finds in the generated tables, and adds
 * the hex code to whichever it got. CheckNWError and CheckNDSError build their messages on it and
 * return quietly for 0. The only shared state is lastError, which CheckNWError writes and
 * LastNWError reads.
 */
#include "netware/NWErrors.h"

#include "netware/NWErrorTables.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

std::atomic<std::int32_t> lastError{0};

// Binary search, so it relies on the rows being sorted by code; nullptr when no row has exactly
// this key.
const char* lookup(const netware::detail::ErrorNameRow* rows, std::size_t count, std::uint32_t key)
{
    const auto* end = rows + count;
    const auto* it = std::lower_bound(rows, end, key, [](const auto& row, std::uint32_t k) { return row.code < k; });
    return it != end && it->code == key ? it->name : nullptr;
}

QString tr(const char* text)
{
    return QCoreApplication::translate("NWErrors", text);
}

// The texts that replace the name for these exact 32-bit codes.
QString readableText(std::int32_t code)
{
    switch (static_cast<std::uint32_t>(code)) {
    case 0x0203: return tr("Unable to mount specified volume");
    case 0x8801: return tr("Invalid connection");
    case 0x8905: return tr("Access denied");
    case 0x8980: return tr("File locked by another station");
    case 0x8982: return tr("You don't have sufficient rights to open the file");
    case 0x8989: return tr("You don't have sufficient rights for searching");
    case 0x898A: return tr("You don't have sufficient rights to delete entry");
    case 0x898B: return tr("You don't have sufficient rights to rename entry");
    case 0x898C: return tr("You don't have sufficient rights to modify entry");
    case 0x898E: return tr("File is in use");
    case 0x8990: return tr("File is \"read-only\"");
    case 0x8992: return tr("File already exists");
    case 0x8996: return tr("Directory does not exist");
    case 0x8998: return tr("Volume does not exist");
    case 0x8999: return tr("Directory full");
    case 0x899B: return tr("Invalid directory handle");
    case 0x899C: return tr("Invalid path");
    case 0x89A0: return tr("Directory is not empty");
    case 0x89A1: return tr("I/O Error");
    // The same English words as 0x8905, but the extra context lets a translator word the two
    // differently.
    case 0x89A8: return QCoreApplication::translate("NWErrors", "Access denied", "no rights");
    case 0x89BF: return tr("Invalid name space");
    case 0x89C6: return tr("Attempt to use console without operator privileges");
    case 0x89FC: return tr("Selected object does not exist");
    case 0x89FD: return tr("Invalid station number");
    case 0x89FE: return tr("Rights not found");
    case 0x89FF: return tr("Invalid access or hardware error");
    default: return {};
    }
}

} // namespace

QString NWErrorName(std::int32_t code)
{
    // The unsigned copy keeps the shift free of sign bits: 0xFFFF8801 and 0x8801 both search the
    // 16-bit table for 0x8801, while 0x00018801 goes whole to the 32-bit one.
    auto u = static_cast<std::uint32_t>(code);
    std::uint32_t high = u >> 16;
    const char* name = high == 0 || high == 0xFFFF
                           ? lookup(netware::detail::errorNames16, netware::detail::errorNames16Count, u & 0xFFFF)
                           : lookup(netware::detail::errorNames32, netware::detail::errorNames32Count, u);
    return name ? QString::fromLatin1(name) : QString();
}

QString NWErrorText(std::int32_t code)
{
    if (code == 0)
        return {};
    // This match is on the whole code: 0x8801 gives "Invalid connection", but 0xFFFF8801 falls
    // through to the name tables.
    QString text = readableText(code);
    if (text.isEmpty())
        text = NWErrorName(code);
    if (text.isEmpty())
        text = tr("Error code:");
    // Pads to four digits without ever shortening: 0x0203 shows as 0203, -601 as FFFFFDA7.
    QString hex = QString::number(static_cast<std::uint32_t>(code), 16).toUpper().rightJustified(4, u'0');
    return text + QStringLiteral(" (") + hex + u')';
}

void CheckNWError(const QString& message, std::int32_t code)
{
    if (code == 0)
        return;
    // Has to be stored before the throw; a later success leaves the old code in place.
    lastError = code;
    throw TNWException(message + u'\r' + NWErrorText(code), code);
}

void CheckNDSError(const QString& callName, std::int32_t code)
{
    if (code == 0)
        return;
    // Both values go into one arg call, so a percent sign in the call name is not taken for a
    // placeholder.
    throw TNDSException(tr("NDS: %1 - %2").arg(callName, NWErrorText(code)), code);
}

std::int32_t LastNWError()
{
    return lastError;
}
