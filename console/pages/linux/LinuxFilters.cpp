/*
 * Builds the query texts that narrow the process and open files lists, with no state kept between
 * calls. Fixed conditions go behind a common select prefix, while a user name enters only through
 * FilterLiteral, which picks quotes the name does not hold or refuses it. User comparisons
 * upper-case both sides, so letter case does not matter.
 */
#include "console/pages/linux/LinuxFilters.h"

namespace {

const QString Select = QStringLiteral("Select * where ");

// The kind's condition without "Select * where "; empty for all files.
QString KindCondition(TOpenFilesShow show)
{
    switch (show) {
    case TOpenFilesShow::Regular:
        return QStringLiteral("(FileType = \"REG\") && (FileDescriptor >= 0)");
    case TOpenFilesShow::MemoryMapped:
        // Mapped files differ from regular ones by the descriptor alone: this value is negative,
        // so the ">= 0" test above leaves their rows out.
        return QStringLiteral("(FileType = \"REG\") && (FileDescriptor = %1)").arg(-6);
    case TOpenFilesShow::IpSockets:
        return QStringLiteral("(UpCase(FileType) = \"IPV4\") || (UpCase(FileType) = \"IPV6\")");
    case TOpenFilesShow::All:
        break;
    }
    return {};
}

} // namespace

bool FilterLiteral(const QString& text, QString& literal)
{
    literal.clear();
    const bool doubleQuote = text.contains(QLatin1Char('"'));
    const bool singleQuote = text.contains(QLatin1Char('\''));
    if (doubleQuote && singleQuote)
        return false;
    // O'NEIL goes between double quotes and A"B between single ones; text with neither gets double
    // quotes.
    const QChar quote = doubleQuote ? QLatin1Char('\'') : QLatin1Char('"');
    literal = quote + text + quote;
    return true;
}

QString ProcessUserFilter(const QString& user)
{
    QString literal;
    // Callers must test for the empty result, because TLinuxListLink::SetFilter takes empty text
    // as no filter.
    if (!FilterLiteral(user.toUpper(), literal))
        return {};
    return Select + QStringLiteral("UpCase(User) = ") + literal;
}

QString ProcessFilesFilter(qint32 processId)
{
    return Select + QStringLiteral("(ProcessID = %1) && (FileType = \"REG\") && (FileDescriptor >= 0)").arg(processId);
}

QString ProcessSocketsFilter(qint32 processId)
{
    return Select
        + QStringLiteral("(ProcessID = %1) && ((UpCase(FileType) = \"IPV4\") || (UpCase(FileType) = \"IPV6\"))")
              .arg(processId);
}

bool OpenFilesFilter(TOpenFilesShow show, bool ownedByMe, const QString& user, QString& filter)
{
    filter.clear();
    const QString kind = KindCondition(show);
    if (!ownedByMe) {
        if (!kind.isEmpty())
            filter = Select + kind;
        // True with an empty filter means all files; only false reports a failure.
        return true;
    }
    QString literal;
    if (!FilterLiteral(user.toUpper(), literal))
        return false;
    const QString mine = QStringLiteral("(UpCase(User) = ") + literal + QLatin1Char(')');
    if (kind.isEmpty())
        filter = Select + mine;
    else if (show == TOpenFilesShow::IpSockets)
        filter = Select + QLatin1Char('(') + kind + QStringLiteral(") && ") + mine;
    else
        filter = Select + kind + QStringLiteral(" && ") + mine;
    return true;
}

QString UnquotableUserText(const QString& user)
{
    return QStringLiteral("The user name %1 holds both quote characters and cannot be compared in a filter; "
                          "\"Owned by me\" stays off.")
        .arg(user);
}
