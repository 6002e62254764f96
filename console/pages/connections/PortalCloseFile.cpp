/*
 * Releases an open file by driving the server's HTTPS lock page for it with one client: fetch,
 * act, fetch again. The path and base helpers build the address, and the page reader walks the
 * parsed HTML and keeps the entries that the text matcher accepts for the wanted connections.
 * Links are followed if there are some; otherwise the check box values are posted. The same reader
 * then judges the second fetch, so both looks at the page use the same test. Failures, including
 * standard exceptions, come back as false with a text.
 */
#include "console/pages/connections/PortalCloseFile.h"

#include "console/pages/connections/HTTPSClient.h"
#include "foundation/HTMLParser.h"

#include <QStringList>
#include <QUrl>

#include <functional>

namespace {

const QString LockSuffix = QStringLiteral("?LOCK");

// Attribute names are compared without case and the first match wins. A missing attribute gives an
// empty string, which callers can't tell from an empty value.
QString Attribute(const THierarchyNode& node, const char* name)
{
    const TParamList& attributes = node.Attributes();
    for (int i = 0; i < attributes.Count(); ++i)
        if (attributes.GetName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return attributes.GetValueAt(i);
    return {};
}

// Walks depth first, parent before children, so elements arrive in page order. The starting node
// itself is not reported, and nodes that aren't elements are still descended into.
void CollectElements(const THierarchyNode& node, const std::function<void(const THierarchyNode&)>& each)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const THierarchyNode* child = node.GetChild(i);
        if (child->Kind() == TagKind::Element)
            each(*child);
        CollectElements(*child, each);
    }
}

// What a lock page offers for the wanted connections.
struct LockPage {
    // Tells a reply without any markup from a page that merely lists none of the connections; the
    // two give different errors.
    bool hasElements = false;
    QStringList links; // HREFs, in page order
    QString boxName; // the name of the last check box taken
    QStringList boxValues;
};

LockPage ReadLockPage(const QString& html, const QList<int>& connections)
{
    LockPage page;
    THTMLParser parser;
    parser.Parse(html);
    CollectElements(parser.Root(), [&](const THierarchyNode& e) {
        page.hasElements = true;
        if (e.Name().compare(QLatin1String("A"), Qt::CaseInsensitive) == 0) {
            const QString href = Attribute(e, "HREF");
            // Both tests must hold: the link is a release link, and it names a wanted connection.
            if (href.contains(QLatin1String("?LOCKCLEAR"), Qt::CaseInsensitive) &&
                PortalTextMatches(href, connections, true))
                page.links << href;
        } else if (e.Name().compare(QLatin1String("INPUT"), Qt::CaseInsensitive) == 0 &&
                   Attribute(e, "TYPE").compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0) {
            const QString name = Attribute(e, "NAME");
            const QString value = Attribute(e, "VALUE");
            if ((name.compare(QLatin1String("SENTRY_NUMBER"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("CLOSEFILE"), Qt::CaseInsensitive) == 0) &&
                PortalTextMatches(value, connections, false)) {
                page.boxName = name;
                page.boxValues << value;
            }
        }
    });
    return page;
}

// Returns false so that a caller can set the reason and leave in one statement; a null reason is
// allowed.
bool Fail(QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return false;
}

bool SameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

} // namespace

QString PortalFilePath(const QString& serverPath)
{
    QString path = serverPath;
    path.replace(QLatin1Char(':'), QLatin1Char('/')).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList segments;
    // Splitting comes before encoding, so the separators stay "/" while a "?" or "#" inside a name
    // can't end the path early: "A#1 B" becomes "A%231%20B".
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        segments << QString::fromLatin1(QUrl::toPercentEncoding(segment));
    return QLatin1Char('/') + segments.join(QLatin1Char('/'));
}

QString PortalBase(const QString& portalURL)
{
    QString base = portalURL.trimmed();
    // The paths appended later begin with "/", so a slash kept here would double it.
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

bool PortalTextMatches(const QString& text, const QList<int>& connections, bool linkForms)
{
    if (connections.isEmpty())
        return true;
    for (int n : connections) {
        // "=" and "," fence the number on both sides: connection 1 matches "=1," but not "=11,".
        if (linkForms && text.contains(QStringLiteral("=%1,").arg(n), Qt::CaseInsensitive))
            return true;
        const QString form = QStringLiteral("?C_%1").arg(n);
        // A hit followed by a digit belongs to a longer number, so the search goes on. For
        // connection 1 in "?C_12?C_1" the first hit is followed by "2" and is passed over; the
        // second ends the text and matches.
        for (qsizetype at = text.indexOf(form, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(form, at + 1, Qt::CaseInsensitive)) {
            const qsizetype next = at + form.size();
            if (next >= text.size() || !text.at(next).isDigit())
                return true;
        }
    }
    return false;
}

QByteArray PortalCheckBoxBody(const QString& name, const QStringList& values)
{
    // A line break inside a name or value would add lines of its own to this line-based body, so
    // the whole body is refused.
    auto bad = [](const QString& s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); };
    if (bad(name))
        return {};
    QByteArray body;
    for (const QString& value : values) {
        if (bad(value))
            return {};
        body += name.toUtf8() + '=' + value.toUtf8() + "\r\n";
    }
    return body;
}

bool PortalCloseFile(TPortalCloseRequest request, QString* reason)
{
    struct WipeOnExit {
        TPortalCloseRequest& r;
        ~WipeOnExit()
        {
            r.password.fill(QChar(0));
            r.password.clear();
        }
    } wipe{request};
    try {
        const QString base = PortalBase(request.portalURL);
        const QUrl baseUrl(base, QUrl::StrictMode);
        // Checked before the client is given the login. An address carrying its own user info is
        // refused too; the login comes from the request's fields.
        if (!baseUrl.isValid() || baseUrl.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
            baseUrl.host().isEmpty() || !baseUrl.userInfo().isEmpty())
            return Fail(reason, QStringLiteral("The portal address is not an HTTPS address: %1").arg(base));
        const QString lockUrl = base + PortalFilePath(request.filePath) + LockSuffix;

        // One client serves every request below, so time-out, trust settings and login are set
        // before the first fetch.
        THTTPSClient client;
        client.SetTimeout(request.timeoutSeconds);
        client.SetCAFile(request.caFile);
        client.SetPinnedPublicKey(request.pinnedKey);
        client.SetServerName(request.server);
        client.SetCredentials(request.user, request.password);

        if (!client.Get(lockUrl))
            return Fail(reason, client.ErrorText());
        const LockPage page = ReadLockPage(client.Response(), request.connections);
        if (!page.hasElements)
            return Fail(reason, QStringLiteral("The lock page is empty"));
        if (!page.links.isEmpty()) {
            // Every link is checked before any is followed: the login goes
            // to the portal only.
            const QUrl lockPage(lockUrl);
            QStringList targets;
            for (const QString& href : page.links) {
                // Relative links are resolved against the lock page's own address, so the origin
                // test sees the full target.
                const QUrl target = lockPage.resolved(QUrl(href));
                if (!target.isValid() || !SameOrigin(target, lockPage))
                    return Fail(reason, QStringLiteral("The lock page links to another server: %1").arg(href));
                targets << target.toString(QUrl::FullyEncoded);
            }
            // Stops at the first failure; links already followed are not taken back.
            for (const QString& target : targets)
                if (!client.Get(target))
                    return Fail(reason, client.ErrorText());
        } else if (!page.boxValues.isEmpty()) {
            const QByteArray body = PortalCheckBoxBody(page.boxName, page.boxValues);
            // There is at least one value here, so an empty body can only mean a refused line
            // break.
            if (body.isEmpty())
                return Fail(reason, QStringLiteral("The lock page holds a line break in a check box"));
            if (!client.Post(base + QStringLiteral("/pzClearFileTag"), body, "text/plain"))
                return Fail(reason, client.ErrorText());
        } else {
            return Fail(reason, QStringLiteral("The lock page lists none of the connections"));
        }
        // The portal said yes; the page read again tells whether it did it.
        if (!client.Get(lockUrl))
            return Fail(reason, client.ErrorText());
        // With an empty connection list any entry still offered counts as failure, even one for a
        // connection that opened the file in between.
        const LockPage after = ReadLockPage(client.Response(), request.connections);
        if (!after.links.isEmpty() || !after.boxValues.isEmpty())
            return Fail(reason, QStringLiteral("The portal still lists the file as open"));
        return true;
    } catch (const std::exception& e) {
        return Fail(reason, QString::fromUtf8(e.what()));
    }
}
