/*
 * Builds the bytes of one mail message. Compose first checks the subject and all names and
 * addresses, then writes the header lines, the text body and one part for each attachment,
 * separated by a boundary line. Subject and names pass through EncodeHeaderText or FormatAddress
 * on their way into the header, file names through QuotedParameter, and contents through
 * Base64Lines. Nothing is kept between calls, and a refused value or unreadable file ends Compose
 * with an exception, so a caller gets a whole message or none.
 */
#include "ui/MailMessage.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Control characters, tab and DEL included, count as not plain, which sends such text down the
// encoded-word path. Empty text is plain.
bool IsPlainAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Base64 in lines of 76 characters.
QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 100 bytes encode to 136 characters, written as lines of 76 and 60. The last line gets its CR
    // LF too, so the boundary that Compose adds next starts on a line of its own. Empty data gives
    // no line at all.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += encoded.mid(i, 76);
        out += "\r\n";
    }
    return out;
}

// Goes by the last extension in any case: "Report.CSV" is text/csv. An unknown or missing
// extension falls through to the general binary type.
QByteArray ContentType(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm"))
        return "text/html; charset=UTF-8";
    if (ext == QLatin1String("csv"))
        return "text/csv; charset=UTF-8";
    if (ext == QLatin1String("xml"))
        return "application/xml";
    if (ext == QLatin1String("xls"))
        return "application/vnd.ms-excel";
    if (ext == QLatin1String("zip"))
        return "application/zip";
    return "application/octet-stream";
}

QByteArray QuotedParameter(const QString& value)
{
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash put
    // before a quote would be doubled as well and the quote would end the value early.
    if (IsPlainAscii(value))
        return '"' + value.toLatin1().replace('\\', "\\\\").replace('"', "\\\"") + '"';
    return '"' + TMailMessage::EncodeHeaderText(value) + '"';
}

} // namespace

void TMailMessage::CheckHeaderValue(const QString& what, const QString& value)
{
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw EMailError(QStringLiteral("The %1 may not contain line breaks.").arg(what));
}

void TMailMessage::CheckAddress(const QString& address)
{
    // Empty passes because Compose leaves out senders and recipients without an address.
    if (address.isEmpty())
        return;
    // A plain address: no blanks, brackets, quotes or separators, and not
    // starting with "-" (it is also passed as a program argument).
    static const QRegularExpression plain(QStringLiteral("^[^\\s<>()\\[\\]\\\\,;:\"@-][^\\s<>()\\[\\]\\\\,;:\"@]*@[^\\s<>()\\[\\]\\\\,;:\"@]+$"));
    if (!plain.match(address).hasMatch())
        throw EMailError(QStringLiteral("\"%1\" is not a usable mail address.").arg(address));
}

QByteArray TMailMessage::EncodeHeaderText(const QString& text)
{
    if (IsPlainAscii(text))
        return text.toLatin1();
    // Encoded words of at most 45 bytes of UTF-8, never splitting a
    // character, folded onto continuation lines.
    QList<QByteArray> words;
    // 45 bytes become 60 base64 characters, and with the 12 of "=?UTF-8?B?" and "?=" a word is 72
    // long, within the 75 that RFC 2047 allows.
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString character(text[i]);
        // Both halves of a surrogate pair are converted together, since neither half alone has a
        // UTF-8 form.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            character += text[++i];
        const QByteArray bytes = character.toUtf8();
        // Fifteen characters of three bytes fill a word exactly; the sixteenth starts the next
        // one.
        if (chunk.size() + bytes.size() > 45) {
            words << chunk;
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArray out;
    for (const QByteArray& word : words) {
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
    }
    return out;
}

QByteArray TMailMessage::FormatAddress(const TMailAddress& address)
{
    if (address.Name.isEmpty())
        return address.Address.toLatin1();
    static const QRegularExpression specials(QStringLiteral("[()<>@,;:\\\\\".\\[\\]]"));
    QByteArray name;
    // A name beyond ASCII is encoded whole, so its commas or brackets vanish into the base64 and
    // need no quoting. Only plain names get quotes: Doe, Jane becomes "Doe, Jane", while Jane Doe
    // stays bare.
    if (!IsPlainAscii(address.Name))
        name = EncodeHeaderText(address.Name);
    else if (address.Name.contains(specials))
        name = QuotedParameter(address.Name);
    else
        name = address.Name.toLatin1();
    return name + " <" + address.Address.toLatin1() + '>';
}

QByteArray TMailMessage::Compose() const
{
    CheckHeaderValue(QStringLiteral("subject"), Subject);
    // From and ReplyTo join a copy of the recipients so that one loop checks them all before
    // anything is written.
    QList<TMailAddress> addresses = To;
    addresses << From << ReplyTo;
    for (const TMailAddress& address : addresses) {
        CheckHeaderValue(QStringLiteral("name"), address.Name);
        // Needed besides CheckAddress: the closing $ of its pattern also matches just before a
        // final line feed.
        CheckHeaderValue(QStringLiteral("address"), address.Address);
        CheckAddress(address.Address);
    }

    QByteArray out;
    if (!From.Address.isEmpty())
        out += "From: " + FormatAddress(From) + "\r\n";
    // Recipients without an address are dropped even if they have a name, and with none left the
    // To line is omitted. Each further recipient goes on a continuation line, which must begin
    // with a blank to belong to the header.
    QList<QByteArray> recipients;
    for (const TMailAddress& to : To) {
        if (!to.Address.isEmpty())
            recipients << FormatAddress(to);
    }
    if (!recipients.isEmpty())
        out += "To: " + recipients.join(",\r\n ") + "\r\n";
    if (!ReplyTo.Address.isEmpty())
        out += "Reply-To: " + FormatAddress(ReplyTo) + "\r\n";
    out += "Subject: " + EncodeHeaderText(Subject) + "\r\n";
    out += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    if (Unsent)
        out += "X-Unsent: 1\r\n";
    out += "MIME-Version: 1.0\r\n";
    // Every part is base64, whose alphabet has neither "-" nor "_", so no content line can be
    // taken for the boundary.
    const QByteArray boundary = "=_kalmora_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += Base64Lines(Body.toUtf8());
    for (const QString& path : Attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw EMailError(QStringLiteral("Cannot read \"%1\". %2").arg(path, file.errorString()));
        // Only the file name goes into the message, not the folder it came from.
        const QString name = QFileInfo(path).fileName();
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + ContentType(name) + "; name=" + QuotedParameter(name) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=" + QuotedParameter(name) + "\r\n\r\n";
        out += Base64Lines(file.readAll());
    }
    // The two hyphens after the boundary mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}
