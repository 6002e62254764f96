/*
 * Maps class names to kind numbers, writes raw network addresses as text lines and holds the
 * console's default context and tree. The table and the text helpers are pure functions without
 * shared state. The two defaults are process-wide strings, read and written under one mutex and
 * handed out as copies. The address lines use '=' after the protocol or scheme, which the address
 * functions in NDSAttributes.cpp rely on when they split them.
 */
#include "netware/NDSNames.h"

#include "platform/CodePages.h"

#include <mutex>

namespace {

// One table row: a piece of a class name and the kind it stands for. Several rows may share a
// kind, as "NCP Server" and "Server" do.
struct KindRow {
    const char* fragment;
    int kind;
};

// Longer fragments stand before the shorter ones they contain.
const KindRow classKinds[] = {
    {"User", 5},
    {"Alias", 6},
    {"Tree", 2},
    {"Profile", 23},
    {"Locality", 25},
    {"Printer", 12},
    {"Queue", 18},
    {"Volume", 17},
    {"Computer", 13},
    {"Country", 24},
    {"NCP Server", 8},
    {"AFP Server", 19},
    {"Print Server", 11},
    {"Mail Server", 10},
    {"Directory Map", 21},
    {"NLS:License Server", 31},
    {"NLS:Product Container", 32},
    {"NLS:License Certificate", 15},
    {"Audit:File Object", 26},
    {"Organizational Unit", 3},
    {"Organizational Role", 22},
    {"Comunication Server", 9},
    {"Organization", 2},
    {"LDAP Server", 27},
    {"LDAP Group", 28},
    {"SAS:Service", 29},
    {"SAS:Security", 30},
    {"NDSPKI:Key Material", 33},
    {"Bindery Object", 7},
    {"Application", 20},
    {"DNIP:DHCP Server", 37},
    {"DNIP:DNS Server", 38},
    {"NDPS Broker", 39},
    {"NDPS Manager", 40},
    {"SLP Directory Agent", 42},
    {"SLP Scope Unit", 43},
    {"GroupWise Domain", 49},
    {"GroupWise Agent", 45},
    {"GroupWise Library", 46},
    {"GroupWise List", 47},
    {"GroupWise Post Office", 48},
    {"GroupWise", 44},
    {"File", 15},
    {"Group", 4},
    {"Server", 8},
    {"TOVIK:Access Policy", 50},
};
// Adding or removing a row means changing this count as well, or the build stops.
static_assert(sizeof classKinds / sizeof classKinds[0] == 46);

std::mutex defaultsLock;
QString defaultContext;
QString defaultTree;

// Joins n bytes from position at, highest byte first: 02 0C gives 2 * 256 + 12 = 524. The cast
// keeps bytes from 0x80 up from being sign-extended into the higher bits. The caller must have
// checked that at + n lies within the array, and n may be 4 at most.
std::uint32_t bigEndian(const QByteArray& a, int at, int n)
{
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | static_cast<std::uint8_t>(a[at + i]);
    return v;
}

} // namespace

int GetNDSClassKind(const QString& className)
{
    // The first hit wins, so the order of rows is part of the result. "GroupWise Agent" gives 45
    // only because its row stands before "GroupWise" (44) and "Group" (4), which it also contains.
    for (const KindRow& row : classKinds)
        if (className.contains(QLatin1String(row.fragment), Qt::CaseSensitive))
            return row.kind;
    return 0;
}

std::optional<QString> FormatNetAddressLine(std::uint32_t type, const QByteArray& a)
{
    auto ip = [&](const char* prefix) -> std::optional<QString> {
        if (a.size() != 6)
            return std::nullopt;
        return QStringLiteral("%1=%2.%3.%4.%5:%6")
            .arg(QLatin1String(prefix))
            .arg(std::uint8_t(a[2]))
            .arg(std::uint8_t(a[3]))
            .arg(std::uint8_t(a[4]))
            .arg(std::uint8_t(a[5]))
            .arg(bigEndian(a, 0, 2));
    };
    switch (type) {
    case 0:
        if (a.size() != 12)
            return std::nullopt;
        // Four bytes of network in hex without leading zeros (01 02 03 04 gives "1020304"), six
        // bytes of node as twelve hex digits, two bytes of socket in decimal (04 51 gives 1105).
        return QStringLiteral("IPX=%1:%2:%3")
            .arg(QString::number(bigEndian(a, 0, 4), 16), QString::fromLatin1(a.mid(4, 6).toHex().toUpper()))
            .arg(bigEndian(a, 10, 2));
    case 1: return ip("IP");
    case 8: return ip("UDP");
    case 9: return ip("TCP");
    // For the two IPv6 types the line is a fixed text; neither the bytes nor their number are
    // looked at.
    case 10: return QStringLiteral("UDP6:...");
    case 11: return QStringLiteral("TCP6:...");
    case 13: {
        // The size counts bytes and fromUtf16 wants 16-bit units, hence the division; an odd last
        // byte is dropped.
        QString url = QString::fromUtf16(reinterpret_cast<const char16_t*>(a.constData()), a.size() / 2);
        int nul = url.indexOf(QChar(0));
        if (nul >= 0)
            url.truncate(nul);
        // The line carries the text as ANSI would hold it.
        url = platform::codepages::fromAnsi(platform::codepages::toAnsi(url));
        int colon = url.indexOf(u':');
        if (colon >= 0)
            url[colon] = u'=';
        return url;
    }
    default: return std::nullopt;
    }
}

QString TrimRightChar(const QString& text, QChar ch)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1] == ch)
        --n;
    return text.left(n);
}

const char* PCharOrEmpty(const QByteArray& text)
{
    // The pointer refers to the data of text, so it must not be used after text is changed or
    // destroyed.
    return text.isEmpty() ? "" : text.constData();
}

QString DefaultNDSContext()
{
    std::lock_guard lock(defaultsLock);
    // The copy is made while the lock is still held, so a caller never sees a string that is being
    // replaced.
    return defaultContext;
}

QString DefaultNDSTree()
{
    std::lock_guard lock(defaultsLock);
    return defaultTree;
}

void SetDefaultNDSContext(const QString& context)
{
    std::lock_guard lock(defaultsLock);
    defaultContext = context;
}

void SetDefaultNDSTree(const QString& tree)
{
    std::lock_guard lock(defaultsLock);
    defaultTree = tree;
}
