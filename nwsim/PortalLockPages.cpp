/*
 * Builds the lock page of one file and reads back the two kinds of release it offers, a link query
 * or a posted form. A portal path first becomes a server path, and namesFile then decides both
 * which connections are listed and which entries are closed, so the page and the release agree on
 * what counts as the file. Only releaseFile removes anything: it edits one connection's open files
 * and physical locks, then saves that connection.
 */
#include "nwsim/PortalLockPages.h"

#include "nwsim/ServerConnectionModel.h"
#include "nwsim/SimState.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace nwsim {

// Empty segments are dropped, so doubled slashes do not shift the volume. "/SYS" leaves a single
// part and gives an empty result. No percent-decoding happens here.
QString serverPathOfPortalPath(const QString& portalPath)
{
    const QStringList parts = portalPath.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return {};
    return parts[0] + u':' + parts.mid(1).join(u'\\');
}

QList<std::uint32_t> fileHolders(Server& server, const QString& serverPath)
{
    // Each connection is added once, however many of its open entries match. One without a file
    // list is passed over.
    QList<std::uint32_t> holders;
    for (std::uint32_t number : connectionNumbers(server)) {
        if (number == 0)
            continue;
        const QList<OpenFileEntry>* files = openFilesOf(server, number);
        if (files && std::any_of(files->begin(), files->end(),
                                 [&](const OpenFileEntry& f) { return namesFile(f, serverPath); }))
            holders << number;
    }
    return holders;
}

QByteArray lockPage(Server& server, const QString& portalPath, const QString& serverPath, const QString& linkBase)
{
    const QByteArray shown = serverPath.toHtmlEscaped().toUtf8();
    // Encodes everything but slashes and unreserved characters, so a quote cannot end the
    // attribute and a "?" in a file name cannot pass for the "?C_" mark.
    const QByteArray path = QUrl::toPercentEncoding(portalPath, "/");
    QByteArray body = "<HTML><HEAD><TITLE>File Open / Lock Activity</TITLE></HEAD><BODY>\n<H2>" + shown + "</H2>\n";
    const QList<std::uint32_t> holders = fileHolders(server, serverPath);
    const bool form = server.portal.lockForm == LockPageForm::Form;
    if (form)
        body += "<FORM METHOD=POST ACTION=\"/pzClearFileTag\">\n";
    body += "<TABLE><TR><TH>Connection</TH><TH>User</TH><TH></TH></TR>\n";
    for (std::uint32_t n : holders) {
        const QByteArray number = QByteArray::number(n);
        // Stays empty when the connection is not found; the row is still shown and can be
        // released.
        QString user;
        if (const ServerConnection* c = findServerConnection(server, n))
            user = c->user;
        body += "<TR><TD>" + number + "</TD><TD>" + user.toHtmlEscaped().toUtf8() + "</TD><TD>";
        if (form)
            body += "<INPUT TYPE=CHECKBOX NAME=\"SENTRY_NUMBER\" VALUE=\"" + path + "?C_" + number + "\">";
        else
            body += "<A HREF=\"" + linkBase.toUtf8() + path + "?LOCKCLEAR=" + number + ",1?C_" + number +
                    "\">Close file</A>";
        body += "</TD></TR>\n";
    }
    body += "</TABLE>\n";
    if (form)
        body += "<INPUT TYPE=SUBMIT VALUE=\"Close\"></FORM>\n";
    body += "</BODY></HTML>\n";
    return body;
}

bool lockClearConnection(const QString& query, std::uint32_t& connection)
{
    if (!query.startsWith(QLatin1String("LOCKCLEAR="), Qt::CaseInsensitive))
        return false;
    // 10 is the length of "LOCKCLEAR=". From "LOCKCLEAR=7,1?C_7" the part before the comma gives
    // 7. A value that is no number sets connection to 0 and returns false.
    const QString value = query.mid(10);
    const qsizetype comma = value.indexOf(u',');
    bool ok = false;
    connection = value.left(comma < 0 ? value.size() : comma).toUInt(&ok);
    return ok;
}

QList<std::pair<QString, std::uint32_t>> formReleases(const QByteArray& body)
{
    QList<std::pair<QString, std::uint32_t>> releases;
    for (const QByteArray& raw : body.split('\n')) {
        const QByteArray line = raw.trimmed();
        // In "SENTRY_NUMBER=/SYS/X.DBF?C_7" eq is 13 and mark is 24, so the path is the 10
        // characters from 14 on and the number follows the mark. The field name is not checked,
        // and lines that do not fit are skipped.
        const qsizetype eq = line.indexOf('=');
        const qsizetype mark = line.lastIndexOf("?C_");
        if (eq <= 0 || mark <= eq)
            continue;
        bool ok = false;
        const std::uint32_t n = line.mid(mark + 3).toUInt(&ok);
        if (ok)
            releases.append({QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(eq + 1, mark - eq - 1))), n});
    }
    return releases;
}

bool releaseFile(SimState& state, Server& server, const QString& serverPath, std::uint32_t connection)
{
    if (connection == 0)
        return false;
    QList<OpenFileEntry>* files = mutableOpenFilesOf(server, connection);
    if (!files)
        return false;
    // Collected before the entries are removed, since the lock records are matched by path
    // afterwards and may carry either the stored path or its DOS form.
    QStringList forms;
    for (const OpenFileEntry& f : *files)
        if (namesFile(f, serverPath))
            forms << f.path << dosFormOf(f).value_or(f.path);
    if (forms.isEmpty())
        return false;
    // Drops every matching entry, so a file the connection opened several times is closed
    // completely.
    files->removeIf([&](const OpenFileEntry& f) { return namesFile(f, serverPath); });
    if (ServerConnection* c = findServerConnection(server, connection))
        c->details.physicalLocks.removeIf([&](const PhysicalLockEntry& lock) {
            return forms.contains(lock.path, Qt::CaseInsensitive);
        });
    // Comes last, when both lists have been changed.
    state.saveConnection(server, connection);
    return true;
}

} // namespace nwsim
