/*
 * Tells module files by their extension and turns a module's header bytes into lines for display.
 * ReadNlmSummary checks the signature, then moves a bounds-checked reader to the name and the
 * description at fixed offsets and on through optional blocks found by marker, in a fixed order. A
 * header that ends too early stops the walk and returns the lines gathered so far.
 */
#include "console/pages/files/NlmHeader.h"

#include <QDate>
#include <QLocale>

#include <cctype>

namespace {

class THeaderReader {
public:
    explicit THeaderReader(const QByteArray& bytes) : bytes_(bytes) {}
    bool Seek(qsizetype at)
    {
        // The position just past the last byte is accepted; the next read then fails.
        if (at > bytes_.size())
            return false;
        pos_ = at;
        return true;
    }
    bool Byte(quint8& value)
    {
        if (pos_ >= bytes_.size())
            return false;
        value = quint8(bytes_[pos_++]);
        return true;
    }
    bool U32(quint32& value)
    {
        if (pos_ + 4 > bytes_.size())
            return false;
        // Lowest byte first, whatever the host's byte order: 01 02 00 00 gives 513.
        value = quint32(quint8(bytes_[pos_])) | quint32(quint8(bytes_[pos_ + 1])) << 8 |
                quint32(quint8(bytes_[pos_ + 2])) << 16 | quint32(quint8(bytes_[pos_ + 3])) << 24;
        pos_ += 4;
        return true;
    }
    // A length byte L and L bytes; with terminated, the zero after them too.
    bool Text(QString& text, bool terminated)
    {
        quint8 length = 0;
        // Byte has already stepped over the length, so the test counts from the first character: a
        // terminated text of 5 characters needs 6 more bytes.
        if (!Byte(length) || pos_ + length + (terminated ? 1 : 0) > bytes_.size())
            return false;
        text = QString::fromLatin1(bytes_.constData() + pos_, length);
        pos_ += length + (terminated ? 1 : 0);
        return true;
    }
    // Looks for marker (ignoring case) in the next 56 bytes: after it when
    // found, else back where the search began.
    bool FindMarker(const char* marker)
    {
        const QByteArray wanted = QByteArray(marker).toUpper();
        const qsizetype start = pos_;
        int matched = 0;
        for (int read = 0; read < 56 && pos_ < bytes_.size(); ++read) {
            const char c = char(std::toupper(uchar(bytes_[pos_++])));
            // A byte that does not fit starts the marker over; it is not
            // compared again.
            matched = c == wanted[matched] ? matched + 1 : 0;
            if (matched == wanted.size())
                return true;
        }
        pos_ = start;
        return false;
    }

private:
    // Only a reference, so the array must outlive the reader.
    const QByteArray& bytes_;
    qsizetype pos_ = 0;
};

} // namespace

bool IsModuleExtension(const QString& fileName)
{
    const QString extension = fileName.section(QLatin1Char('.'), -1).toUpper();
    static const QStringList modules = {QStringLiteral("NLM"), QStringLiteral("LAN"), QStringLiteral("HAM"),
                                        QStringLiteral("NSS"), QStringLiteral("MPM"), QStringLiteral("ENM"),
                                        QStringLiteral("CDM")};
    // Without a dot, section returns the whole name, so a file called just "NLM" would pass if the
    // dot were not tested.
    return fileName.contains(QLatin1Char('.')) && modules.contains(extension);
}

TNlmSummary ReadNlmSummary(const QByteArray& header, const QString& fileName)
{
    TNlmSummary summary;
    if (!header.startsWith("NetWare Loadable Module"))
        return summary;
    // Set on the signature alone, so a header cut short still counts as a module.
    summary.isModule = true;
    THeaderReader in(header);
    QString name;
    if (!in.Seek(28) || !in.Text(name, false))
        return summary;
    QString filePart = fileName.section(QLatin1Char('\\'), -1).section(QLatin1Char('/'), -1).toUpper();
    if (name != filePart)
        summary.lines << name;
    summary.lines << name << QString();
    QString description;
    if (!in.Seek(130) || !in.Text(description, true))
        return summary;
    summary.lines << description;
    // A marker that is missing puts the position back, so the next one is sought from the same
    // place. Behind this one, two texts are stepped over.
    if (in.FindMarker("LONG")) {
        QString skipped;
        if (!in.Text(skipped, true) || !in.Text(skipped, true))
            return summary;
    }
    if (in.FindMarker("VERSION#")) {
        quint32 v[6];
        for (quint32& value : v)
            if (!in.U32(value))
                return summary;
        // Revision 0 gives a space, 1 to 26 give A to Z, and 27 starts again at A. The values 4, 9
        // and 3 thus read "Version 4.09C", followed by the date from the last three values as
        // year, month and day.
        const QString revision = v[2] == 0 ? QStringLiteral(" ") : QString(QChar(char16_t(u'A' + (v[2] - 1) % 26)));
        const QDate date{int(v[3]), int(v[4]), int(v[5])};
        summary.lines << QStringLiteral("Version %1.%2%3 (%4)")
                             .arg(v[0])
                             .arg(v[1], 2, 10, QLatin1Char('0'))
                             .arg(revision, QLocale().toString(date, QLocale::ShortFormat));
    }
    if (in.FindMarker("COPYRIGHT=")) {
        QString copyright;
        if (in.Text(copyright, true))
            summary.lines << copyright;
    }
    return summary;
}
