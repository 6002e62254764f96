// Every help context the programs give their windows and controls has a
// topic in the help file the program ships.
#include "helpviewer/chm/ChmFile.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <memory>

namespace {

QString shippedHelpFile(const QString& name)
{
    return platform::paths::programDataFolder() + QStringLiteral("/help/") + name + QStringLiteral(".chm");
}

// The help file whose topics a source folder's windows show: the reporter
// and the trend viewer have their own, the console, the monitor and the
// task windows they share share the console's.
QString helpFileOfSource(const QString& relativePath)
{
    if (relativePath.startsWith(QStringLiteral("reporter/")))
        return QStringLiteral("pgview");
    if (relativePath.startsWith(QStringLiteral("trendviewer/")) || relativePath.startsWith(QStringLiteral("trendcommon/")))
        return QStringLiteral("Trendbook");
    return QStringLiteral("kl7");
}

struct Declared {
    QString helpFile;
    quint32 context;
    QString where;
};

// The contexts the sources give: setProperty("helpContext", 62358) and the
// constants such as "HelpContext = 62358" that those calls name.
QList<Declared> declaredInSources()
{
    static const QRegularExpression literal(QStringLiteral(R"re(setProperty\("helpContext",\s*(\d+)\))re"));
    static const QRegularExpression constant(QStringLiteral(R"re(\b\w*HelpContext\s*=\s*(\d+)\b)re"));
    const QString root = QStringLiteral(KAL_SOURCE_DIR);
    QList<Declared> found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(root.size() + 1);
        // Tests give made-up contexts; the build folders hold no sources of ours.
        if (relative.contains(QStringLiteral("/tests/")) || relative.startsWith(QStringLiteral("build")) || relative.startsWith(QStringLiteral("ui/Help")))
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (const QRegularExpression* pattern : {&literal, &constant}) {
            auto match = pattern->globalMatch(text);
            while (match.hasNext()) {
                const auto m = match.next();
                found.append({helpFileOfSource(relative), m.captured(1).toUInt(), relative});
            }
        }
    }
    return found;
}

class HelpContextsTest : public ::testing::Test {
protected:
    // The topic of the context in the shipped help file, checked to be in
    // the file; empty when it is not there.
    QString topicOf(const QString& helpFile, quint32 context)
    {
        std::unique_ptr<ChmFile>& file = m_files[helpFile];
        if (!file)
            file = std::make_unique<ChmFile>(shippedHelpFile(helpFile));
        const QString topic = file->topicForContext(context);
        return !topic.isEmpty() && file->contains(topic) ? topic : QString();
    }

    std::map<QString, std::unique_ptr<ChmFile>> m_files;
};

} // namespace

TEST_F(HelpContextsTest, EveryContextTheSourcesDeclareHasATopic)
{
    const QList<Declared> declared = declaredInSources();
    // The scan finds the windows it must: the console's options, the
    // trustees window, the performance page, the reporter's dialogs.
    QSet<quint32> contexts;
    for (const Declared& d : declared)
        contexts.insert(d.context);
    for (quint32 known : {1000u, 64910u, 50000u, 3u, 100062u})
        EXPECT_TRUE(contexts.contains(known)) << "the scan missed " << known;

    for (const Declared& d : declared)
        EXPECT_FALSE(topicOf(d.helpFile, d.context).isEmpty())
            << d.helpFile.toStdString() << ".chm has no topic for " << d.context << " (" << d.where.toStdString() << ")";
}

TEST_F(HelpContextsTest, ProgramDefaultsAndTheWindowsContextsHaveTheirTopics)
{
    const struct {
        const char* helpFile;
        quint32 context;
        const char* topic;
    } cases[] = {
        // What F1 shows where a control and its form have no context.
        {"kl7", 25000, "/console.htm"},
        {"kl7", 99999, "/start.htm"},
        {"kl7", 100, "/klmon.htm"},
        {"Trendbook", 25000, "/trendbook.htm"},
        {"pgview", 100, "/main.htm"},
        // Windows of the console.
        {"kl7", 20000, "/navigator.htm"},
        {"kl7", 1000, "/options.htm"},
        {"kl7", 2200, "/sendmessage.htm"},
        {"kl7", 2300, "/sendmessage.htm"},
        {"kl7", 20110, "/reportpreview.htm"},
        {"kl7", 62359, "/context.htm"},
        {"kl7", 62361, "/context.htm"},
        {"kl7", 100069, "/agent.htm"},
        {"kl7", 24000, "/statistics.htm"},
        {"kl7", 50000, "/performance.htm"},
        {"kl7", 13311, "/modules.htm"},
        {"kl7", 13321, "/modules.htm"},
        {"kl7", 13322, "/modules.htm"},
        {"kl7", 13323, "/modules.htm"},
        {"kl7", 62355, "/modules.htm"},
        {"kl7", 63700, "/fileeditor.htm"},
        {"kl7", 100077, "/searchpath.htm"},
        {"kl7", 100068, "/searchpath.htm"},
        {"kl7", 102000, "/scheduledcommands.htm"},
        {"kl7", 62358, "/gotodir.htm"},
        {"kl7", 63910, "/filemask.htm"},
        {"kl7", 40100, "/openfilesfilter.htm"},
        {"kl7", 62020, "/volumeinfo.htm"},
        {"kl7", 100001, "/restrictions.htm"},
        {"kl7", 100074, "/restrictions.htm"},
        {"kl7", 100075, "/restrictions.htm"},
        {"kl7", 100073, "/restrictions.htm"},
        {"kl7", 62800, "/restrictions.htm"},
        {"kl7", 64910, "/trustees.htm"},
        {"kl7", 64920, "/trustees.htm"},
        {"kl7", 64020, "/trustees.htm"},
        {"kl7", 100065, "/diskprint.htm"},
        {"kl7", 62700, "/selectuser.htm"},
        {"kl7", 100062, "/quicktasks.htm"},
        // The reporter's wizard and counter dialog.
        {"pgview", 1, "/wizard.htm"},
        {"pgview", 3, "/templates.htm"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(topicOf(QString::fromLatin1(c.helpFile), c.context), QString::fromLatin1(c.topic))
            << c.helpFile << " " << c.context;
    // A context nobody declared has no topic.
    EXPECT_TRUE(topicOf(QStringLiteral("kl7"), 4711).isEmpty());
}
