/*
 * Loads the agent on a server and, when asked, brings the start file to the full load line. The
 * load comes first, so an exception from it leaves AUTOEXEC.NCF untouched.
 */
#include "shell/selection/AgentInstaller.h"

#include "netware/NlmMgr.h"
#include "netware/setparams/NcfSetLines.h"
#include "platform/CodePages.h"
#include "netware/client/ServerFiles.h"

#include <QRegularExpression>

namespace {

bool AnyLineMatches(const QStringList& lines, const QString& key)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return LineMatchesKey(line, key); });
}

} // namespace

void InstallAgentOnServer(ConnRef ref, bool addToAutoexec)
{
    const QString name = QString::fromLatin1(AgentNlmName);
    NlmMgr().LoadNlm(ref, name, true, false);
    if (!addToAutoexec)
        return;
    const TNlmDescPtr desc = NlmMgr().FindNlm(name, 0);
    // Without a description from the manager the file name falls back to KLAGENT.NLM.
    const QString loadLine = QStringLiteral("LOAD ") + (desc ? desc->FileName : name + QStringLiteral(".NLM"));
    const QString path = AutoexecNcfPath(ref);
    // An earlier LOAD line of the agent without its extension counts as
    // the same line: a second one would load the agent twice at start.
    const QString plainLine = QStringLiteral("LOAD ") + name;
    QByteArray contents;
    nwclient::ReadServerFile(path, contents, ref);
    // "\r\n" stands first in the pattern, or each such line end would split twice and yield an
    // empty line.
    const QStringList lines =
        platform::codepages::fromAnsi(contents).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const bool plain = AnyLineMatches(lines, plainLine);
    if (plain && AnyLineMatches(lines, loadLine))
        RemoveFileLine(path, plainLine);
    // Still judged by the lines read before the removal. If only the plain line matched, it is the
    // one to replace; if both matched, it has just been removed and no old line is named.
    ReplaceFileLine(path, plain && !AnyLineMatches(lines, loadLine) ? plainLine : QString(), loadLine);
}
