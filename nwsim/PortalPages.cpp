/*
 * Renders the portal's health, detail and module pages as HTML and turns the layout, fault and
 * lock-page settings into and out of their text names. No figure is stored: moving computes each
 * one from the server name, a row name and the given second, so the table and a detail page asked
 * for the same second agree. healthChecks supplies the rows to both of them, and page wraps each
 * finished body. The parsers change their output arguments only when they return true.
 */
#include "nwsim/PortalPages.h"

#include <QCryptographicHash>

namespace nwsim {

namespace {

// A value between low and high that moves with the time and differs per
// server and name.
int moving(const QString& server, const QString& name, qint64 seconds, int low, int high)
{
    // Only the first byte of the hash is used, as a fixed offset of 0 to 255 seconds. MD5 serves
    // to spread the names, and gives the same offset in every run.
    const QByteArray seed = QCryptographicHash::hash((server + name).toUtf8(), QCryptographicHash::Md5);
    const int phase = static_cast<unsigned char>(seed[0]);
    // Counts both ends. With low 2, high 6 and phase 3, second 1000 gives 1003 % 5 = 3 and so the
    // value 5. It climbs by one each second and drops from high back to low; equal bounds give a
    // constant.
    const int span = high - low + 1;
    return low + int((seconds + phase) % span);
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString statusCell(const HealthCheck& c)
{
    // arg() fills both places marked %1, so the image name can be read from the file name or from
    // the ALT text.
    return QStringLiteral("<TD><IMG SRC=\"/images/%1.gif\" ALT=\"%1\"></TD>").arg(c.image);
}

QString currentCell(const HealthCheck& c)
{
    if (c.colour.isEmpty())
        return QStringLiteral("<TD>%1</TD>").arg(escaped(c.current));
    // The two-argument arg() replaces in a single pass, so a percent sign in the first value is
    // not taken for a placeholder.
    return QStringLiteral("<TD><FONT COLOR=\"%1\">%2</FONT></TD>").arg(c.colour, escaped(c.current));
}

QString infoCell(const HealthCheck& c)
{
    // The key in this link is the one healthDetailPage looks up, so it has to stay the same in
    // both.
    return QStringLiteral("<TD><A HREF=\"javascript:newWindow('health/%1.html')\"><IMG SRC=\"/images/info.gif\" "
                          "ALT=\"\"></A></TD>")
        .arg(c.key);
}

QString healthTable(const QString& server, HealthLayout layout, qint64 seconds)
{
    // Fetched once, so all cells of the table belong to the same second. Headers and row cells are
    // written separately below and must be changed together.
    const QList<HealthCheck> checks = healthChecks(server, seconds);
    QString t = QStringLiteral("<TABLE BORDER=1>\n");
    if (layout == HealthLayout::Standard) {
        // Not the fixed order: a reader must go by the headers.
        t += QStringLiteral("<TR><TH>Info</TH><TH>Status</TH><TH>Description</TH><TH>Current</TH><TH>Max</TH>"
                            "<TH>Peak</TH></TR>\n");
        // Max comes before Peak here; the other layouts put Peak first.
        for (const HealthCheck& c : checks)
            t += QStringLiteral("<TR>") + infoCell(c) + statusCell(c) +
                 QStringLiteral("<TD>%1</TD>").arg(escaped(c.description)) + currentCell(c) +
                 QStringLiteral("<TD>%1</TD><TD>%2</TD></TR>\n").arg(c.max, c.peak);
        // A footer row that is no check: one empty cell and one spanning 5 fill the six columns.
        t += QStringLiteral("<TR><TD></TD><TD COLSPAN=5>%1 checks</TD></TR>\n").arg(checks.size());
    } else {
        // The fixed order; the last header is not "Max".
        const bool box = layout == HealthLayout::CheckBox;
        // NoMax and Services share these headers; only CheckBox adds a seventh column in front,
        // which moves every position by one.
        t += QStringLiteral("<TR>") + (box ? QStringLiteral("<TH>Select</TH>") : QString()) +
             QStringLiteral("<TH>Info</TH><TH>Description</TH><TH>Status</TH><TH>Current</TH><TH>Peak</TH>"
                            "<TH>Maximum</TH></TR>\n");
        int n = 0;
        for (const HealthCheck& c : checks) {
            t += QStringLiteral("<TR>");
            // Rows with an even index, thus the first, third and fifth, come ticked.
            if (box)
                t += QStringLiteral("<TD><INPUT TYPE=\"CHECKBOX\" NAME=\"c%1\"%2></TD>")
                         .arg(n)
                         .arg(n % 2 ? QString() : QStringLiteral(" CHECKED"));
            t += infoCell(c) + QStringLiteral("<TD>%1</TD>").arg(escaped(c.description)) + statusCell(c) +
                 currentCell(c) + QStringLiteral("<TD>%1</TD><TD>%2</TD></TR>\n").arg(c.peak, c.max);
            ++n;
        }
        // The span follows the column count: 1 + 6 with check boxes, 1 + 5 without.
        t += QStringLiteral("<TR><TD></TD><TD COLSPAN=%1>%2 checks</TD></TR>\n").arg(box ? 6 : 5).arg(checks.size());
    }
    t += QStringLiteral("</TABLE>\n");
    return t;
}

// The title is escaped here, so callers pass it plain, while the body must already be finished
// HTML. The body is appended after arg() has run, so percent signs in it stay as they are.
QByteArray page(const QString& title, const QString& body)
{
    return (QStringLiteral("<HTML><HEAD><TITLE>%1</TITLE></HEAD>\n<BODY>\n").arg(escaped(title)) + body +
            QStringLiteral("</BODY></HTML>\n"))
        .toUtf8();
}

} // namespace

bool parseHealthLayout(const QString& text, HealthLayout& layout)
{
    // Letter case does not matter, as in parsePortalFault below.
    const QString t = text.toLower();
    if (t == QLatin1String("standard"))
        layout = HealthLayout::Standard;
    else if (t == QLatin1String("nomax"))
        layout = HealthLayout::NoMax;
    else if (t == QLatin1String("checkbox"))
        layout = HealthLayout::CheckBox;
    else if (t == QLatin1String("services"))
        layout = HealthLayout::Services;
    else
        return false;
    return true;
}

QString healthLayoutName(HealthLayout layout)
{
    // Returns the spellings parseHealthLayout accepts, so a layout survives being written and read
    // again. With no default label, a compiler can warn when a new layout is not handled.
    switch (layout) {
    case HealthLayout::NoMax: return QStringLiteral("nomax");
    case HealthLayout::CheckBox: return QStringLiteral("checkbox");
    case HealthLayout::Services: return QStringLiteral("services");
    case HealthLayout::Standard: break;
    }
    return QStringLiteral("standard");
}

bool parsePortalFault(const QString& text, PortalFault& fault)
{
    const QString t = text.toLower();
    if (t == QLatin1String("none"))
        fault = PortalFault::None;
    else if (t == QLatin1String("slow"))
        fault = PortalFault::Slow;
    else if (t == QLatin1String("500"))
        fault = PortalFault::ServerError;
    else if (t == QLatin1String("empty"))
        fault = PortalFault::EmptyBody;
    else if (t == QLatin1String("notable"))
        fault = PortalFault::NoTable;
    else
        return false;
    return true;
}

QList<HealthCheck> healthChecks(const QString& server, qint64 seconds)
{
    // The upper bound doubles as the peak, so a moving value never exceeds its own peak:
    // "workToDo" runs from 1 to 20, with peak 20 and max 100.
    auto check = [&](const char* key, const char* description, const char* colour, const char* image, int low,
                     int high, int max) {
        HealthCheck c;
        c.key = QLatin1String(key);
        c.description = QLatin1String(description);
        c.colour = QLatin1String(colour);
        c.image = QLatin1String(image);
        const int now = moving(server, c.key, seconds, low, high);
        c.current = QString::number(now);
        c.peak = QString::number(high);
        c.max = QString::number(max);
        return c;
    };
    QList<HealthCheck> checks{
        check("workToDo", "Work To Do Response Time", "GREEN", "green", 1, 20, 100),
        check("connections", "Connection Usage", "GREEN", "green", 10, 60, 250),
        check("cacheBuffers", "Available Cache Buffers", "BLUE", "blue", 30, 45, 100),
        check("memory", "Available Memory", "RED", "red", 2, 6, 100),
        check("backup", "Backup Agent", "", "lost", 0, 0, 0),
        check("license", "License Check", "", "unknown", 1, 1, 1),
    };
    // Index 4 is the backup row, so this must follow any change in the order above. Its peak and
    // max remain "0".
    checks[4].current = QStringLiteral("N/A");
    return checks;
}

QByteArray healthPage(const QString& server, HealthLayout layout, qint64 seconds)
{
    QString body = QStringLiteral("<H2>Health Monitor for %1</H2>\n").arg(escaped(server));
    body += healthTable(server, layout, seconds);
    // The second table follows the health table, so a reader that takes rows from the whole page
    // would also pick up the services.
    if (layout == HealthLayout::Services)
        body += QStringLiteral("<H2>Services</H2>\n<TABLE><TR><TH>Service</TH><TH>State</TH></TR>\n"
                               "<TR><TD>NCP</TD><TD>Running</TD></TR>\n<TR><TD>HTTP</TD><TD>Running</TD></TR>\n"
                               "</TABLE>\n");
    // The server name goes in unescaped because page escapes the title; the heading above had to
    // escape it itself.
    return page(QStringLiteral("%1 Health").arg(server), body);
}

QByteArray healthDetailPage(const QString& server, const QString& key, qint64 seconds)
{
    // Computes all checks again for this second and takes the one whose key matches exactly,
    // including case. An unknown key ends in an empty array, which no real page can be.
    for (const HealthCheck& c : healthChecks(server, seconds)) {
        if (c.key != key)
            continue;
        QString body = QStringLiteral("<H3>%1</H3>\n").arg(escaped(c.description));
        body += QStringLiteral("Server: %1\n<BR>State: %2\n<BR>Peak %3 of %4\n")
                    .arg(escaped(server), c.image, c.peak, c.max);
        return page(c.description, body);
    }
    return {};
}

QByteArray executedNlmPage(const QString& server, const QStringList& modules, qint64 seconds)
{
    QString t = QStringLiteral("<TABLE>\n<TR><TH>Module</TH><TH>Load</TH></TR>\n");
    for (const QString& m : modules) {
        // Tenths of a percent, 0 to 250: 137 is shown as "13.7". Each module moves on its own, so
        // the shares need not add up to 100.
        const int tenths = moving(server, m, seconds, 0, 250);
        t += QStringLiteral("<TR><TD>%1</TD><TD>%2.%3</TD></TR>\n").arg(escaped(m)).arg(tenths / 10).arg(tenths % 10);
    }
    t += QStringLiteral("</TABLE>\n");
    return page(QStringLiteral("%1 Executed NLMs").arg(server), t);
}

QByteArray pageWithoutTable()
{
    return page(QStringLiteral("Portal"), QStringLiteral("<P>The page is not available.</P>\n"));
}

bool parseLockPageForm(const QString& text, LockPageForm& form)
{
    if (text.compare(QLatin1String("links"), Qt::CaseInsensitive) == 0)
        form = LockPageForm::Links;
    else if (text.compare(QLatin1String("form"), Qt::CaseInsensitive) == 0)
        form = LockPageForm::Form;
    else
        return false;
    return true;
}

QString lockPageFormName(LockPageForm form)
{
    // Any value other than Form is written as "links", the default setting.
    return form == LockPageForm::Form ? QStringLiteral("form") : QStringLiteral("links");
}

bool parseLockFault(const QString& text, LockFault& fault, quint16& foreignPort)
{
    // Case matters here, unlike in the other parsers of this file.
    if (text == QLatin1String("none")) {
        fault = LockFault::None;
    } else if (text == QLatin1String("keep")) {
        fault = LockFault::Keep;
    } else if (text == QLatin1String("401")) {
        fault = LockFault::Unauthorized;
    } else if (text.startsWith(QLatin1String("foreign:"))) {
        bool ok = false;
        // 8 is the length of "foreign:". The port is read into a wider type first, so
        // "foreign:70000" is refused instead of wrapping round in 16 bits; "foreign:8080" gives
        // 8080. Only this fault sets foreignPort.
        const uint port = text.mid(8).toUInt(&ok);
        if (!ok || port == 0 || port > 65535)
            return false;
        fault = LockFault::Foreign;
        foreignPort = quint16(port);
    } else {
        return false;
    }
    return true;
}

} // namespace nwsim
