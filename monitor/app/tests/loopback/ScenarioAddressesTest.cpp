// Every address the simulator's scenarios give -- the demo's and the test
// scenarios' -- is one of this machine: an IPv4 address in 127.0.0.0/8, the
// IPv6 ::1, "localhost", or the 0.0.0.0 of a registered service address,
// which stands for the server's own address. A program may dial any of
// them (servers' and stations' addresses, directory addresses, portal URLs,
// even the lines of a server's HOSTS file), so none may name another host.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <arpa/inet.h>

namespace {

bool IsLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The addresses of one text that are not of this machine.
QStringList OutsideAddresses(const QString& text)
{
    QStringList found;
    const bool url = text.startsWith(QLatin1String("URL:"), Qt::CaseInsensitive);
    // The look-behind and look-ahead refuse a match that touches another digit or dot, so no four
    // parts are cut out of a longer number such as 1.2.3.4.5.
    static const QRegularExpression ipv4(QStringLiteral(R"((?<![\d.])(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})(?![\d.]))"));
    for (auto it = ipv4.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool address = true;
        for (int i = 1; i <= 4; ++i)
            address = address && m.captured(i).toInt() <= 255;
        if (!address)
            continue; // "7.0.400.1" is no address
        if (m.captured(1) == QLatin1String("127") || (url && m.captured(0) == QLatin1String("0.0.0.0")))
            continue;
        found << m.captured(0);
    }
    // An IP address of a "Network Address" value in hexadecimal.
    static const QRegularExpression hex(QStringLiteral(R"(^HEX:9:([0-9A-Fa-f]{8})$)"));
    // The first two hex digits are the first octet, and 7F is 127. HEX:9:0A000009 starts with 0A
    // (10), so the whole text is reported.
    if (const QRegularExpressionMatch m = hex.match(text); m.hasMatch() && !m.captured(1).startsWith(QLatin1String("7F"), Qt::CaseInsensitive))
        found << m.captured(0);
    static const QRegularExpression ipv6(QStringLiteral(R"(\[([0-9A-Fa-f:.]+)\])"));
    // Only bracketed text is tried as IPv6: in "TCP6:[::1]:524" the brackets part the address from
    // the port. The inner text is judged, but the report keeps the brackets.
    for (auto it = ipv6.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (!IsLoopbackHost(m.captured(1)))
            found << m.captured(0);
    }
    // The patterns above see only numeric addresses; a host name is caught here, once the four
    // characters of "URL:" are cut off. The look into found keeps a numeric IPv4 host from being
    // listed twice.
    if (url) {
        const QString host = QUrl(text.mid(4)).host();
        if (!host.isEmpty() && host != QLatin1String("0.0.0.0") && !IsLoopbackHost(host) && !found.contains(host))
            found << host;
    }
    return found;
}

// Walks the JSON depth first and appends "path: address" lines to outside. The path grows by each
// object key, while an array's elements share their array's path. Numbers, booleans and nulls add
// nothing.
void Collect(const QJsonValue& value, const QString& where, QStringList& outside)
{
    if (value.isString()) {
        for (const QString& address : OutsideAddresses(value.toString()))
            outside << where + QStringLiteral(": ") + address;
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i)
            Collect(array.at(i), where, outside);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys are scanned as well as values, since a key can itself be an address. It is
            // reported under the path of the object that holds it.
            for (const QString& address : OutsideAddresses(it.key()))
                outside << where + QStringLiteral(": ") + address;
            Collect(it.value(), where + QLatin1Char('/') + it.key(), outside);
        }
    }
}

QStringList OutsideAddressesOfJson(const QByteArray& json, const QString& name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse failure is returned as a finding, so a broken file fails the test instead of passing
    // as one without addresses.
    if (document.isNull())
        return {name + QStringLiteral(": not JSON: ") + error.errorString()};
    QStringList outside;
    Collect(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), name, outside);
    return outside;
}

// The scenario files of the source tree: the simulator's shared ones and
// every test's data file that gives servers.
QStringList ScenarioFiles()
{
    const QDir source(QStringLiteral(KAL_SOURCE_DIR));
    QStringList files;
    for (const QString& name : QDir(source.filePath(QStringLiteral("share/nwsim"))).entryList({"*.json"}, QDir::Files))
        files << source.filePath(QStringLiteral("share/nwsim/") + name);
    for (QDirIterator it(source.path(), {"*.json"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        const QString relative = source.relativeFilePath(path);
        // Paths are taken relative to the source root, so a "tests" or "build" folder above it has
        // no effect. The files of share/nwsim, already listed, have no "/tests/" in their path and
        // are not added again.
        if (relative.startsWith(QLatin1String("build")) || !relative.contains(QLatin1String("/tests/")))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains("\"servers\""))
            files << path;
    }
    return files;
}

} // namespace

TEST(ScenarioAddresses, TheScanFindsEveryKindOfOutsideAddress)
{
    struct Case {
        const char* json;
        QStringList outside;
    };
    const Case cases[] = {
        {R"({"address": "127.0.0.7", "workstation": {"address": "127.0.0.20"}})", {}},
        {R"({"address": "10.0.0.7"})", {"10.0.0.7"}},
        {R"(["TCP:192.0.2.1:524", "UDP:127.0.0.5:524"])", {"192.0.2.1"}},
        {R"(["URL:https://0.0.0.0:8009/portal", "URL:http://127.0.0.9:8008/portal"])", {}},
        {R"(["URL:https://portal.example.com:8009/portal"])", {"portal.example.com"}},
        {R"(["URL:http://localhost:8008/portal"])", {}},
        {R"(["HEX:9:0A000009", "HEX:9:7F000009"])", {"HEX:9:0A000009"}},
        {R"(["TCP6:[fd00::5]:524", "TCP6:[::1]:524"])", {"[fd00::5]"}},
        {R"({"files": {"ETC/HOSTS": ["127.0.0.1 localhost", "172.16.0.5 fs1"]}})", {"172.16.0.5"}},
        {R"({"0.0.0.0": 1, "version": "5.70.04.300"})", {"0.0.0.0"}},
    };
    for (const Case& c : cases) {
        QStringList found;
        for (const QString& line : OutsideAddressesOfJson(c.json, QStringLiteral("x")))
            found << line.section(QStringLiteral(": "), 1);
        EXPECT_EQ(found, c.outside) << c.json;
    }
}

TEST(ScenarioAddresses, EveryScenarioNamesOnlyThisMachine)
{
    const QStringList files = ScenarioFiles();
    // Guards against an empty pass: with a wrong source folder no file would be found, and so no
    // outside address either.
    ASSERT_GE(files.size(), 5) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral(KAL_SOURCE_DIR "/share/nwsim/demo.json")));
    QStringList outside;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        outside << OutsideAddressesOfJson(file.readAll(), QDir(QStringLiteral(KAL_SOURCE_DIR)).relativeFilePath(path));
    }
    // Checked after the loop, so one failure lists the findings of all files.
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QLatin1Char('\n')).toStdString();
}
