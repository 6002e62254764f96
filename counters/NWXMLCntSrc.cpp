/*
 * Offers the counters that the XML definitions describe, as far as the current server has the
 * files for them. SetServerName picks server and connection, GetObjects scans the server into
 * cache_, and GetCounters only reads that cache, so it gives nothing until GetObjects has run for
 * the server. Help and instance levels come from the definitions; instance lists of the types
 * "default" and "XML" are looked up anew on each call.
 */
#include "counters/NWXMLCntSrc.h"

#include "counters/CounterPath.h"
#include "counters/CounterSourceHooks.h"
#include "counters/NWXMLCounterDefs.h"
#include "counters/ServerXMLText.h"
#include "foundation/HTMLParser.h"
#include "foundation/MessageLog.h"
#include "netware/BusyBracket.h"
#include "netware/Connections.h"
#include "netware/client/ServerFiles.h"

#include <QDomDocument>
#include <QDomElement>
#include <QThread>

#include <algorithm>
#include <stdexcept>

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Every part after the first (the document element) names a child to step into.
bool tagPathLeadsToElement(const QDomDocument& document, const QString& tagPath)
{
    const QStringList parts = tagPath.split(u'\\');
    QDomNode node = document.documentElement();
    if (node.isNull())
        return false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QDomNode next;
        // Only the first child of that name is followed; a later sibling of the same name is not
        // tried.
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            if (sameName(child.nodeName(), parts[i])) {
                next = child;
                break;
            }
        if (next.isNull())
            return false;
        node = next;
    }
    return true;
}

// What one Scan knows of a file, shared by the counters that name it: exists is settled by a
// single lookup, loaded is set once the text has parsed.
struct FileEntry {
    bool exists = false;
    bool loaded = false;
    QDomDocument document;
};

} // namespace

QString TNWXMLCntSrc::CantReadInstancesText()
{
    return QStringLiteral("Can't read instances at the moment. Please try again.");
}

TNWXMLCntSrc::TNWXMLCntSrc(std::shared_ptr<const TNWXMLCounterDefs> defs) : defs_(std::move(defs)) {}

std::shared_ptr<TNWXMLCntSrc> TNWXMLCntSrc::CreateLogged()
{
    return std::make_shared<TNWXMLCntSrc>(
        LoadNWXMLCounterDefsLogged(QStringLiteral("NetWare XML Counter Source"), tmsMessage));
}

void TNWXMLCntSrc::GetServerList(QStringList& list)
{
    list.clear();
}

void TNWXMLCntSrc::SetServerName(const QString& name)
{
    serverName_ = name;
    // A connRef_ of 0 makes GetObjects return nothing. The lookup is made when the name is set, so
    // a connection made later needs another call.
    connRef_ = FindConnRefByServer(name, false);
}

QString TNWXMLCntSrc::GetServerName()
{
    return serverName_;
}

QString TNWXMLCntSrc::UncPath(const QString& path) const
{
    return QStringLiteral("\\\\") + serverName_ + QLatin1Char('\\') + path;
}

// An empty condition holds. A named file must exist and be no directory; a named directory must
// hold at least one file, subdirectories alone are not enough.
bool TNWXMLCntSrc::AccessConditionHolds(const QString& fileExists, const QString& directoryExists) const
{
    if (!fileExists.isEmpty()) {
        nwclient::ServerEntry entry;
        if (nwclient::StatServerEntry(UncPath(fileExists), entry) != 0 || entry.isDirectory)
            return false;
    }
    if (directoryExists.isEmpty())
        return true;
    QList<nwclient::ServerEntry> entries;
    if (nwclient::ListServerDirectory(UncPath(directoryExists), QStringLiteral("*"), entries) != 0)
        return false;
    return std::any_of(entries.begin(), entries.end(), [](const nwclient::ServerEntry& e) { return !e.isDirectory; });
}

// Works in three steps: note the admitted objects and the files they need, load those files, then
// keep the counters whose path leads to an element and drop objects left without counters. defs_
// must be set, which GetObjects checks.
void TNWXMLCntSrc::Scan(ServerData& data)
{
    TBusyBracket busy;
    data.objects.clear();
    QMap<QString, FileEntry> files; // by lower-case "filepath"
    for (const TNWXMLCounterObject& object : defs_->Objects()) {
        const TNWXMLCounterObjectAccessCondition& condition = object.Get_Accesscondition();
        if (!AccessConditionHolds(condition.Get_Fileexists(), condition.Get_Directoryexists()))
            continue;
        data.objects.insert(object.Get_Name().toLower(), {object.Get_Name(), {}});
        // Objects with instance levels load no file here, and their counters are offered unchecked
        // below.
        if (!object.Instances().isEmpty())
            continue;
        for (const TNWXMLCounter& counter : object.Counters()) {
            // Counters may name the same file; the lower-case path makes them share one lookup and
            // one load.
            const QString key = counter.Get_Filepath().toLower();
            if (files.contains(key))
                continue;
            FileEntry entry;
            nwclient::ServerEntry stat;
            entry.exists = nwclient::StatServerEntry(UncPath(counter.Get_Filepath()), stat) == 0 && !stat.isDirectory;
            files.insert(key, entry);
        }
    }
    // Servers rewrite their files in place: a file caught half-written is
    // tried again.
    for (int pass = 0; pass < 5; ++pass) {
        // Up to five passes, with a pause after each of the first four that failed. A pass takes
        // only files not yet loaded, and a file that does not exist is no failure, so it causes no
        // waiting.
        bool failed = false;
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (!it->exists || it->loaded)
                continue;
            const QString text = CleanXMLText(ReadServerXMLText(UncPath(it.key())), true);
            QDomDocument document;
            if (text.isEmpty() || !document.setContent(text)) {
                failed = true;
                continue;
            }
            it->document = document;
            it->loaded = true;
        }
        if (!failed)
            break;
        if (pass < 4)
            QThread::msleep(std::uint32_t(retryPauseMs_));
    }
    for (auto it = data.objects.begin(); it != data.objects.end();) {
        // The map's value is a pair, so first is the name as defined, not the lower-case key.
        const TNWXMLCounterObject* object = defs_->FindObject(it->first);
        QStringList& offered = it->second;
        if (object) {
            const bool levels = !object->Instances().isEmpty();
            for (const TNWXMLCounter& counter : object->Counters()) {
                if (!levels) {
                    const auto file = files.constFind(counter.Get_Filepath().toLower());
                    if (file == files.constEnd() || !file->exists || !file->loaded ||
                        !tagPathLeadsToElement(file->document, counter.Get_Tagpath()))
                        continue;
                }
                offered << AppendPerSec(counter.Get_Name(), counter.Get_Persec());
            }
        }
        if (offered.isEmpty())
            it = data.objects.erase(it);
        else
            ++it;
    }
}

void TNWXMLCntSrc::GetObjects(QStringList& list, bool)
{
    list.clear();
    if (!defs_ || connRef_ == 0)
        return;
    const QString key = serverName_.toLower();
    // A server is scanned once per connection: the kept result serves until connRef_ differs, so
    // files that change under the same connection are not noticed.
    auto it = cache_.find(key);
    if (it == cache_.end()) {
        it = cache_.insert(key, ServerData{});
        it->connRef = connRef_;
        Scan(*it);
    } else if (it->connRef != connRef_) {
        it->connRef = connRef_;
        Scan(*it);
    }
    for (const auto& object : it->objects)
        list << object.first;
}

void TNWXMLCntSrc::GetCounters(const QString& object, QStringList& list, bool)
{
    list.clear();
    const auto server = cache_.constFind(serverName_.toLower());
    if (server == cache_.constEnd())
        return;
    const auto found = server->objects.constFind(object.toLower());
    if (found != server->objects.constEnd())
        list = found->second;
}

void TNWXMLCntSrc::GetInstances(const QString& object, QStringList& list, int level)
{
    list.clear();
    if (!defs_)
        return;
    const TNWXMLCounterObject* found = defs_->FindObject(object);
    // level counts from 1; an unknown object or a level out of range leaves the list empty without
    // an error.
    if (!found || level < 1 || level > found->Instances().size())
        return;
    const TNWXMLInstance& instance = found->Instances().at(level - 1);
    const QString type = instance.Get_Type();
    if (sameName(type, QStringLiteral("default"))) {
        // Without a hook the list just stays empty, but a hook that finds nothing raises the
        // error, whose text asks for another try.
        const TInstanceLookup lookup = InstanceLookupHook();
        if (!lookup)
            return;
        lookup(instance.Get_Handlername(), connRef_, list);
        if (list.isEmpty())
            throw std::runtime_error(CantReadInstancesText().toStdString());
    } else if (sameName(type, QStringLiteral("static"))) {
        list = instance.Get_Staticnames();
    } else if (sameName(type, QStringLiteral("XML"))) {
        XmlInstances(instance.Get_Filepath(), instance.Get_Tagpath(), instance.Get_Sort(), list);
    }
}

// Tries up to ten times, with a pause before each try but the first, and throws when none gives a
// name. list must come in empty, as the loop runs only while it is.
void TNWXMLCntSrc::XmlInstances(const QString& filePath, const QString& tagPath, bool sort, QStringList& list)
{
    TBusyBracket busy;
    for (int attempt = 0; attempt < 10 && list.isEmpty(); ++attempt) {
        if (attempt > 0)
            QThread::msleep(std::uint32_t(retryPauseMs_));
        const QString text = CleanXMLText(ReadServerXMLText(UncPath(filePath)), true);
        QStringList names;
        if (!WalkInstanceTagPath(text, tagPath, names))
            continue;
        if (sort)
            std::sort(names.begin(), names.end(),
                      [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        list = names;
    }
    if (list.isEmpty())
        throw std::runtime_error(CantReadInstancesText().toStdString());
}

// Follows the path from the parser's root, so its first part names the document element, until a
// part with an attribute in brackets ends the walk. "Servers\Volume[Name]" steps into Servers and
// takes Name from each of its element children; the word before the bracket is not compared.
bool WalkInstanceTagPath(const QString& text, const QString& tagPath, QStringList& list)
{
    THTMLParser parser;
    parser.Parse(text);
    THierarchyNode* node = &parser.Root();
    for (const QString& part : tagPath.split(u'\\')) {
        const qsizetype open = part.indexOf(u'[');
        if (open >= 0) {
            const qsizetype close = part.indexOf(u']', open);
            // Without a closing bracket the rest of the part is the attribute; empty brackets make
            // the part a plain step.
            const QString attribute = part.mid(open + 1, close < 0 ? -1 : close - open - 1);
            if (!attribute.isEmpty()) {
                for (int i = 0; i < node->ChildCount(); ++i) {
                    THierarchyNode* child = node->GetChild(i);
                    if (child->Kind() == TagKind::Element)
                        list << child->Attributes().GetValue(attribute);
                }
                return !list.isEmpty();
            }
        }
        const QString name = open >= 0 ? part.left(open) : part;
        THierarchyNode* next = nullptr;
        for (int i = 0; i < node->ChildCount() && !next; ++i) {
            THierarchyNode* child = node->GetChild(i);
            if (child->Kind() == TagKind::Element && sameName(child->Name(), name))
                next = child;
        }
        if (!next)
            return false;
        node = next;
    }
    // A path that names no attribute collects nothing.
    return false;
}

int TNWXMLCntSrc::GetCounterHelp(const QString& object, const QString& counter, QString& text)
{
    text.clear();
    if (!defs_)
        return 0;
    QString plain = counter; // a rate is offered as "name/sec"
    // "Reads/sec" is looked up as "Reads". The result is 0 whether or not the counter was found;
    // text stays empty if it was not.
    SplitPerSec(counter, &plain);
    if (const TNWXMLCounter* found = defs_->FindCounter(object, plain))
        text = found->Get_Description();
    return 0;
}

int TNWXMLCntSrc::GetObjectInstanceCount(const QString& object)
{
    if (!defs_)
        return -1;
    const TNWXMLCounterObject* found = defs_->FindObject(object);
    // -1 means an unknown object, 0 one without instances; a positive count is the highest level
    // GetInstances accepts.
    return found ? int(found->Instances().size()) : -1;
}

bool TNWXMLCntSrc::HasInstances(const QString& object, const QString&)
{
    if (!defs_)
        return false;
    const TNWXMLCounterObject* found = defs_->FindObject(object);
    return found && !found->Instances().isEmpty();
}
