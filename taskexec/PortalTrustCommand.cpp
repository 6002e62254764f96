/*
 * Recognises the two portal-trust commands, carries them out on TPortalTrustStore and turns the
 * outcome into an exit status. Arguments that match neither command give nullopt and print
 * nothing. Setting the CA file ends with the same listing that the show command prints.
 */
#include "taskexec/PortalTrustCommand.h"

#include "counters/PortalTrust.h"
#include "platform/Registry.h"

#include <exception>

namespace {

bool IsSwitch(const QString& argument, const char* name)
{
    // Just one leading character is cut off, so "--PortalTrust" does not match.
    return (argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-'))) &&
           argument.mid(1).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

void Print(std::FILE* out, const QString& line)
{
    std::fprintf(out, "%s\n", line.toLocal8Bit().constData());
}

void PrintStore(std::FILE* out)
{
    const QString ca = TPortalTrustStore::CAFile();
    Print(out, QStringLiteral("Portal CA file: %1").arg(ca.isEmpty() ? QStringLiteral("(none)") : ca));
    for (const QString& server : TPortalTrustStore::KnownServers()) {
        TPortalCertificate certificate;
        const bool accepted = TPortalTrustStore::Accepted(server, certificate);
        Print(out, QStringLiteral("%1: certificate %2; plain HTTP login %3")
                       .arg(server, accepted ? certificate.fingerprint : QStringLiteral("not accepted"),
                            TPortalTrustStore::PlainLoginAllowed(server) ? QStringLiteral("allowed")
                                                                         : QStringLiteral("not allowed")));
    }
}

} // namespace

std::optional<int> RunPortalTrustCommand(const QStringList& arguments, std::FILE* out, std::FILE* err)
{
    // With further arguments this is no match and ends in nullopt, whereas /PortalCAFile with a
    // wrong count is refused with status 2.
    if (arguments.size() == 1 && IsSwitch(arguments[0], "PortalTrust")) {
        PrintStore(out);
        return 0;
    }
    if (arguments.isEmpty() || !IsSwitch(arguments[0], "PortalCAFile"))
        return std::nullopt;
    if (arguments.size() != 2) {
        Print(err, QStringLiteral("kltsk: /PortalCAFile takes one file name (\"\" clears it)"));
        return 2;
    }
    try {
        QString error;
        // A refusal arrives either as false with a text or as an exception; both end in status 2
        // without a listing.
        if (!TPortalTrustStore::SetCAFile(arguments[1], error)) {
            Print(err, QStringLiteral("kltsk: %1").arg(error));
            return 2;
        }
    } catch (const std::exception& e) {
        Print(err, QStringLiteral("kltsk: %1").arg(QString::fromUtf8(e.what())));
        return 2;
    }
    // Printed from the store after the change, so the output shows what is now in force.
    PrintStore(out);
    return 0;
}
