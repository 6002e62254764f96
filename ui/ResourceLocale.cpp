/*
 * Picks the code page for the program's 8-bit texts from a registry value and converts between
 * those texts, QString and UTF-8. InitResourceLocale reads the value and ApplyResourceLocale turns
 * it into two process-wide globals. Conversions given -1 look the page up at call time, so
 * applying another locale changes the result of later calls. XML files are written as UTF-8, with
 * 8-bit bodies decoded by the same page.
 */
#include "ui/ResourceLocale.h"

#include "foundation/Exception.h"
#include "foundation/HTMLEntities.h"
#include "platform/CodePages.h"
#include "platform/Registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr int kAnsiCodePage = 1252;
constexpr int kUtf8CodePage = 65001;
const QString kLocalesKey = QStringLiteral("Software\\Borland\\Locales");

// -1 means no locale is applied: ResourceCodePage then falls back to 1252, while ResourceLocaleId
// returns the -1 itself.
int g_codePage = -1;
int g_localeId = -1;

// The value is named after the program path. The user's hive wins over the machine's, even when
// its string is empty; a value of another type is passed over.
QString ReadLocaleValue(const QString& name)
{
    for (platform::RegRoot root : {platform::RegRoot::CurrentUser, platform::RegRoot::LocalMachine}) {
        const std::optional<platform::RegistryKey> key = platform::RegistryKey::open(root, kLocalesKey);
        if (key && key->valueType(name) == platform::RegType::String)
            return key->readString(name);
    }
    return QString();
}

QByteArray CodecName(int codePage)
{
    if (codePage == kUtf8CodePage)
        return QByteArrayLiteral("UTF-8");
    if (codePage == 932)
        return QByteArrayLiteral("windows-31j");
    if (codePage == 936)
        return QByteArrayLiteral("GBK");
    if (codePage == 949)
        return QByteArrayLiteral("windows-949");
    if (codePage == 950)
        return QByteArrayLiteral("Big5");
    // Pages without a name of their own follow the pattern, so 1250 gives windows-1250.
    return "windows-" + QByteArray::number(codePage);
}

[[noreturn]] void UnknownCodePage(int codePage)
{
    throw Exception(QStringLiteral("Code page %1 is not supported").arg(codePage));
}

int Resolve(int codePage) { return codePage == -1 ? ResourceCodePage() : codePage; }

} // namespace

QString ReadResourceLocale(const QString& programPath)
{
    const QString path = programPath.isEmpty() ? QCoreApplication::applicationFilePath() : programPath;
    if (path.isEmpty())
        return QString();
    QString value = ReadLocaleValue(QDir::toNativeSeparators(path));
    if (value.isEmpty()) {
        // Empty when the file does not exist; the second lookup is made only if the resolved path
        // differs from the first.
        const QString longForm = QFileInfo(path).canonicalFilePath();
        if (!longForm.isEmpty() && longForm != path)
            value = ReadLocaleValue(QDir::toNativeSeparators(longForm));
    }
    return value;
}

void InitResourceLocale() { ApplyResourceLocale(ReadResourceLocale()); }

void ApplyResourceLocale(const QString& name)
{
    // PL matches in either case, JPN only exactly; other names, the empty one included, reset both
    // globals.
    if (name.compare(QLatin1String("PL"), Qt::CaseInsensitive) == 0) {
        g_codePage = 1250;
        // 21 and 17 are 0x15 and 0x11, the primary language numbers CodePageOfLocale lists for
        // Polish and Japanese.
        g_localeId = 21;
    } else if (name == QLatin1String("JPN")) {
        g_codePage = 932;
        g_localeId = 17;
    } else {
        g_codePage = -1;
        g_localeId = -1;
    }
}

int ResourceCodePage() { return g_codePage != -1 ? g_codePage : kAnsiCodePage; }

int ResourceLocaleId() { return g_localeId; }

int CodePageOfLocale(int lcid)
{
    // The low ten bits hold the language: 0x0415 gives 0x15, so 1250.
    switch (lcid & 0x3FF) {  // the primary language
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24:
        return 1250;  // Czech, Hungarian, Polish, Romanian, Croatian, Slovak, Albanian, Slovenian
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F:
        return 1251;  // Bulgarian, Russian, Ukrainian, Belarusian, Macedonian
    case 0x08: return 1253;  // Greek
    case 0x1F: return 1254;  // Turkish
    case 0x0D: return 1255;  // Hebrew
    case 0x01: return 1256;  // Arabic
    case 0x25: case 0x26: case 0x27: return 1257;  // Estonian, Latvian, Lithuanian
    case 0x2A: return 1258;  // Vietnamese
    case 0x1E: return 874;   // Thai
    case 0x11: return 932;   // Japanese
    case 0x12: return 949;   // Korean
    // Here the region decides, so the whole lcid is compared: 0x0404 gives 950, 0x0804 gives 936.
    case 0x04: return (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404) ? 950 : 936;  // Chinese
    default: return kAnsiCodePage;
    }
}

QString AnsiToWideCP(const QByteArray& text, int codePage)
{
    codePage = Resolve(codePage);
    if (codePage == kAnsiCodePage)
        return platform::codepages::fromAnsi(text);
    QStringDecoder decoder(CodecName(codePage).constData());
    // Which codecs exist beyond the Unicode ones depends on the Qt build, so a real page number
    // can still end in the exception.
    if (!decoder.isValid())
        UnknownCodePage(codePage);
    return decoder.decode(text);
}

QByteArray WideToAnsiCP(const QString& text, int codePage)
{
    codePage = Resolve(codePage);
    if (codePage == kAnsiCodePage)
        return platform::codepages::toAnsi(text);
    QStringEncoder encoder(CodecName(codePage).constData());
    if (!encoder.isValid())
        UnknownCodePage(codePage);
    return encoder.encode(text);
}

QByteArray WideToUtf8(const QString& text) { return WideToAnsiCP(text, kUtf8CodePage); }

QByteArray AnsiToUtf8Ex(const QByteArray& text) { return AnsiToWideCP(text, ResourceCodePage()).toUtf8(); }

QByteArray EscapeTextCP(const QByteArray& text, bool keepEntities, int codePage)
{
    // Escaping works on the decoded text; the result returns in the page it came from.
    return WideToAnsiCP(HTMLEncode(AnsiToWideCP(text, codePage), keepEntities), codePage);
}

QLocale EnglishFormatSettings() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QLocale PolishFormatSettings() { return QLocale(QLocale::Polish, QLocale::Poland); }

QString SanitizeXmlComment(const QString& comment)
{
    QString text = comment;
    // One pass is not enough: "---" becomes "- --", and the second pass makes it "- - -".
    while (text.contains(QLatin1String("--")))
        text.replace(QLatin1String("--"), QLatin1String("- -"));
    return text;
}

namespace {

void WriteXml(const QString& fileName, const QString& comment, const QByteArray& utf8Body)
{
    // QSaveFile writes to a temporary file and replaces the target in commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    QByteArray data = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
    // The space before the closing mark also keeps a trailing hyphen of the comment apart from it.
    if (!comment.isEmpty())
        data += "<!-- " + SanitizeXmlComment(comment).toUtf8() + " -->\r\n";
    data += utf8Body;
    if (file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

} // namespace

void WriteXmlFile(const QString& fileName, const QString& comment, const QByteArray& ansiBody)
{
    WriteXml(fileName, comment, AnsiToUtf8Ex(ansiBody));
}

void WriteXmlFile(const QString& fileName, const QString& comment, const QString& body)
{
    WriteXml(fileName, comment, body.toUtf8());
}
