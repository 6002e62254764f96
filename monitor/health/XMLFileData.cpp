/*
 * Reads one server XML file per job, keeps its parsed tree and fills the job's counters by walking
 * their tag paths through it. Execute is the entry for a run: ordinary files are reread every
 * time, while a volume inventory is reread when its time stamp changes and regenerated through the
 * server's portal when its schedule says so. lock_ guards the counters, the tree, the schedule and
 * the last start, since other threads add and remove counters during a run. Server reads and
 * portal requests are made outside it. busy_ keeps runs from overlapping, and stop_ is tested
 * between steps to end a run early.
 */
#include "monitor/health/XMLFileData.h"

#include "counters/HTMLPageImporter.h"
#include "counters/ServerXMLText.h"
#include "foundation/Diagnostics.h"
#include "foundation/MessageLog.h"
#include "netware/client/ServerFiles.h"

#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <stdexcept>

namespace {

const QString InventoryFileName = QStringLiteral("Volume_Inventory.xml");

QString baseName(const QString& uncName)
{
    return uncName.mid(uncName.lastIndexOf(u'\\') + 1);
}

// "\\FS1\VOL1\Volume_Inventory.xml" -> "\\FS1\VOL1\Volume_Inventory.old".
QString oldFileName(const QString& uncName)
{
    const qsizetype slash = uncName.lastIndexOf(u'\\');
    // The dot must follow the last backslash, or a dot in a folder name would be taken for the
    // start of the extension.
    const qsizetype dot = uncName.lastIndexOf(u'.');
    return (dot > slash ? uncName.left(dot) : uncName) + QStringLiteral(".old");
}

// The first child element that the step selects.
QDomElement step(const QDomElement& from, const TTagPathItem& item)
{
    // Both attribute parts must be given; otherwise the step falls back to matching the element's
    // name.
    const bool byAttribute = !item.attributeName.isEmpty() && !item.attributeValue.isEmpty();
    for (QDomElement child = from.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (byAttribute) {
            // The element's name is not compared: any element with the value.
            const QDomAttr attr = child.attributeNode(item.attributeName);
            if (!attr.isNull() && attr.value().compare(item.attributeValue, Qt::CaseInsensitive) == 0)
                return child;
        } else if (child.nodeName().compare(item.elementName, Qt::CaseInsensitive) == 0) {
            return child;
        }
    }
    return {};
}

} // namespace

TXMLFileData::TXMLFileData(const QString& fileName, std::shared_ptr<TNWXMLCollectionState> state)
    : fileName_(fileName),
      state_(std::move(state)),
      inventory_(baseName(fileName).compare(InventoryFileName, Qt::CaseInsensitive) == 0)
{
    if (inventory_)
        lastInventoryStart_ = LoadLastInventoryStart(ServerName(), VolumeName());
}

TXMLFileData::~TXMLFileData() = default;

QString TXMLFileData::VolumeName() const
{
    const QStringList parts = fileName_.split(u'\\', Qt::SkipEmptyParts);
    // "\\FS1\VOL1\Volume_Inventory.xml" splits into FS1, VOL1 and the file name, so the part
    // before the last is VOL1. Fewer than three parts give an empty name.
    return parts.size() >= 3 ? parts.at(parts.size() - 2) : QString();
}

QString TXMLFileData::ServerName() const
{
    return fileName_.split(u'\\', Qt::SkipEmptyParts).value(0);
}

int TXMLFileData::IntervalSeconds()
{
    const int interval = state_->intervalSeconds;
    // With an interval of 1 second an inventory job still runs only every 15 seconds; an interval
    // of 60 stays 60.
    return inventory_ ? std::max(15, interval) : interval;
}

quint8 TXMLFileData::Flags()
{
    quint8 flags = 0;
    if (state_->enabled)
        flags |= MonitoringJobFlags::Enabled;
    // AddCounter, RemoveCounter and CounterCount clear this flag before they wait for lock_ and
    // set it again after letting go.
    if (changeable_)
        flags |= MonitoringJobFlags::Killable;
    return flags;
}

void TXMLFileData::AddCounter(std::unique_ptr<TCounterData> counter)
{
    changeable_ = false;
    {
        TXLocker guard(lock_);
        // An inventory file is not reread until it changes, so a new counter takes its first value
        // from the tree already held. Counters of other files get theirs at the next run.
        if (inventory_)
            Update(*counter);
        counters_.push_back(std::move(counter));
    }
    changeable_ = true;
}

bool TXMLFileData::RemoveCounter(TCounterData* counter)
{
    changeable_ = false;
    bool found = false;
    {
        TXLocker guard(lock_);
        for (auto it = counters_.begin(); it != counters_.end(); ++it)
            if (it->get() == counter) {
                // The list owns its counters, so this destroys the object and the caller's pointer
                // must not be used afterwards.
                counters_.erase(it);
                found = true;
                break;
            }
    }
    changeable_ = true;
    return found;
}

int TXMLFileData::CounterCount()
{
    changeable_ = false;
    int count = 0;
    {
        TXLocker guard(lock_);
        count = int(counters_.size());
    }
    changeable_ = true;
    return count;
}

void TXMLFileData::Execute()
{
    // A run that finds another still active leaves without touching busy_, which belongs to the
    // active one.
    if (busy_.exchange(true))
        return;
    try {
        if (!stop_) {
            if (inventory_)
                RunInventorySequence();
            else
                Refresh();
        }
    } catch (...) {
        // A failed run ends here; the next one starts afresh.
    }
    // Reached after an exception too, as the handler swallows it; a flag left set would turn away
    // every later run.
    busy_ = false;
}

bool TXMLFileData::FileExists(QDateTime* modified) const
{
    nwclient::ServerEntry entry;
    // A folder of that name counts as no file, and modified is left unchanged whenever the answer
    // is false.
    if (nwclient::StatServerEntry(fileName_, entry) != 0 || entry.isDirectory)
        return false;
    if (modified)
        *modified = entry.modified;
    return true;
}

bool TXMLFileData::ReadFile()
{
    // After a good read the next one asks for the largest size so far plus a twentieth: 100000
    // bytes become 105000, leaving room for growth. Otherwise the length is estimated.
    qint64 count = readBefore_ && largestRead_ > 0 ? largestRead_ + largestRead_ / 20 : EstimateUsedLength(fileName_);
    QString text;
    qint64 read = 0;
    if (!ReadServerXMLBytes(fileName_, count, text, read)) {
        readBefore_ = false;
        TXLocker guard(lock_);
        root_.clear();
        document_.clear();
        return false;
    }
    if (count != 0) {
        largestRead_ = std::max(largestRead_, read);
        // Remembers the stamp that RunInventorySequence compares to decide whether the file has
        // changed.
        FileExists(&fileAge_);
    }
    // The old tree stays in place here; Refresh sees stop_ as well and stores nothing from it.
    if (stop_)
        return true;
    text = CleanXMLText(text, inventory_);
    // Parsed here on the worker: the document model needs no main thread.
    QDomDocument document;
    const bool parsed = bool(document.setContent(text));
    // A text cut short (the file grew past the usual read) is estimated
    // afresh next time.
    readBefore_ = parsed;
    // Reading and parsing are done by now, so threads that want the counters wait only for this
    // exchange. Text that does not parse leaves a null root but still returns true, and Update
    // then stores -1.
    TXLocker guard(lock_);
    document_ = parsed ? document : QDomDocument();
    root_ = parsed ? document_.documentElement() : QDomElement();
    return true;
}

// Reads root_, so the caller must hold lock_, as AddCounter and Refresh do.
void TXMLFileData::Update(TCounterData& counter) const
{
    if (root_.isNull()) {
        counter.Store(-1);
        return;
    }
    const std::vector<TTagPathItem>& items = counter.TagPathItems();
    QDomElement node = root_;
    // Starts at 1 because the first item stands for the root element, whose name is not compared.
    // For "stats\queue[name=Disk]\waiting" the walk goes from the root to its first child with
    // name=Disk, then to "waiting".
    for (size_t i = 1; i < items.size(); ++i) {
        node = step(node, items[i]);
        if (node.isNull()) {
            counter.Store(-1);
            return;
        }
    }
    counter.StoreRaw(ParseCounterValueText(node.text()));
}

void TXMLFileData::Refresh()
{
    const bool ok = ReadFile();
    TXLocker guard(lock_);
    for (const auto& counter : counters_) {
        if (stop_)
            break;
        if (ok)
            Update(*counter);
        else
            counter->Store(-1);
    }
}

void TXMLFileData::RunInventorySequence()
{
    QDateTime modified;
    const bool exists = FileExists(&modified);
    bool rootHeld = false;
    {
        TXLocker guard(lock_);
        rootHeld = !root_.isNull();
    }
    // Rereads when no tree is held or the stamp differs in either direction, so an older file put
    // back is noticed too.
    if (exists && (!rootHeld || modified != fileAge_))
        Refresh();
    if (stop_)
        return;
    ReloadInventorySettings();
    if (!InventoryDue())
        return;
    // The present file is moved aside as "Volume_Inventory.old", so that it can be put back if the
    // portal request fails. The parsed tree is kept meanwhile, and counters hold their values.
    const QString old = oldFileName(fileName_);
    const QString oldName = baseName(old);
    nwclient::DeleteServerFile(old); // a leftover of an earlier run
    nwclient::RenameServerEntry(fileName_, oldName); // a missing file is no reason to stop
    if (RunInventory()) {
        nwclient::DeleteServerFile(old);
        if (!stop_)
            Refresh();
    } else {
        nwclient::RenameServerEntry(old, baseName(fileName_));
    }
}

void TXMLFileData::ReloadInventorySettings()
{
    const QString fileName = VolumeInventorySettingsFileName();
    const QFileInfo info(fileName);
    if (!info.exists())
        return;
    const QDateTime stamp = info.lastModified();
    if (stamp == settingsStamp_)
        return;
    // Noted before loading, so a broken file is logged once per change and not at every run. Its
    // schedule then falls back to the defaults set below.
    settingsStamp_ = stamp;
    TInventorySchedule schedule;
    try {
        const QDomDocument settings = LoadVolumeInventorySettings();
        if (!stop_)
            schedule = ChooseInventorySchedule(settings, ServerName(), VolumeName());
    } catch (const std::exception& e) {
        LogMessage(tmsError, QStringLiteral("NetWare Monitor"),
                   QStringLiteral("Cannot load configuration file \"%1\". %2").arg(fileName, QString::fromUtf8(e.what())));
    }
    TXLocker guard(lock_);
    schedule_ = schedule;
}

TInventorySchedule TXMLFileData::Schedule()
{
    TXLocker guard(lock_);
    return schedule_;
}

QDateTime TXMLFileData::LastInventoryStart()
{
    TXLocker guard(lock_);
    return lastInventoryStart_;
}

bool TXMLFileData::InventoryDue()
{
    bool rootHeld = false;
    TInventorySchedule schedule;
    QDateTime lastStart;
    {
        TXLocker guard(lock_);
        rootHeld = !root_.isNull();
        schedule = schedule_;
        lastStart = lastInventoryStart_;
    }
    // Called with copies after lock_ is released, because FileExists asks the server and may take
    // time.
    return ::InventoryDue(schedule, lastStart, InventoryNow(), inventoryStarted_, rootHeld, FileExists());
}

bool TXMLFileData::RunInventory()
{
    THTMLPageImporter importer;
    QString url, user, password;
    bool allowPlain = false;
    // Waits for a portal address to be set, with up to ten checks 500 ms apart, about 5 seconds.
    // Address, user and password are copied under one lock so that they belong together.
    for (int check = 0; check < 10 && !stop_; ++check) {
        {
            std::lock_guard access(state_->accessLock);
            if (!state_->portalURL.isEmpty()) {
                url = state_->portalURL;
                user = state_->portalUser;
                password = state_->portalPassword;
                allowPlain = state_->portalAllowPlainLogin;
                break;
            }
        }
        QThread::msleep(500);
    }
    importer.SetHost(url);
    importer.SetCredentials(user, password);
    importer.SetAllowPlainLogin(allowPlain);
    importer.SetServerName(ServerName());

    const QDateTime start = InventoryNow();
    // The start is recorded before the request and whatever its outcome. A failed attempt
    // therefore waits for the schedule, and a missing file no longer makes the inventory due at
    // once.
    inventoryStarted_ = true;
    {
        TXLocker guard(lock_);
        lastInventoryStart_ = start;
    }
    try {
        StoreLastInventoryStart(ServerName(), VolumeName(), start);
    } catch (const std::exception& e) {
        // A storage error is only logged: the start held in memory still drives the schedule in
        // this process.
        LogMessage(tmsError, QStringLiteral("NetWare Monitor"), QString::fromUtf8(e.what()));
    }
    if (stop_)
        return false;
    const QString server = ServerName(), volume = VolumeName();
    DebugOutput(QStringLiteral("Starting server \"%1\" volume \"%2\" inventory.").arg(server, volume));
    bool ok = false;
    // An exception must become false here; if it escaped to Execute, the caller would never rename
    // the old file back.
    try {
        // The volume name becomes part of a URL path, so "VOL#1" is sent as "VOL%231".
        const QString path = QStringLiteral("/VolumeStatus/%1/INVENTORY1")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(volume)));
        ok = importer.GetPage(path);
    } catch (...) {
        ok = false;
    }
    if (stop_)
        return ok;
    if (ok)
        DebugOutput(QStringLiteral("Server \"%1\" volume \"%2\" inventory finished after %3 seconds.")
                        .arg(server, volume)
                        .arg(start.secsTo(InventoryNow())));
    else
        DebugOutput(QStringLiteral("Server \"%1\" volume \"%2\" inventory failed.").arg(server, volume));
    return ok;
}
