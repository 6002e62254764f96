/*
 * Fills one scrolling page of name and value rows about a NetWare server, plus a list of its
 * network addresses. The constructor lays out the rows through AddRow, which files each value
 * label under its object name; Build later writes to the labels by those same names, so the two
 * sets of names must match. Build asks several sources in turn, and a later answer overwrites an
 * earlier one for the same row. It remembers which connection the rows and the addresses belong
 * to, so that a change of server clears them while a repeat for the same server updates them in
 * place.
 */
#include "console/pages/config/SrvInfoForm.h"

#include "netware/Connections.h"
#include "netware/NDSAttributes.h"
#include "netware/NWStatistics.h"
#include "netware/ServerOperations.h"
#include "netware/TickUtils.h"
#include "netware/client/ServerInfoClient.h"
#include "platform/nwwire/StatsTables.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace stats = nwwire::stats;

namespace {

// The text of a row that no call has filled yet for the current server. An empty text is
// different: there Build has blanked the row on purpose, for example because a count was zero.
const QString NA = QStringLiteral("NA");

// "###,###,###,##0": digits grouped, zero shown.
QString Count(qint64 v)
{
    return QLocale().toString(v);
}

// "###,###,###,##": as Count, but zero shows as nothing.
QString CountOrEmpty(qint64 v)
{
    return v == 0 ? QString() : QLocale().toString(v);
}

// Reads four bytes, lowest first, so 34 12 00 00 gives 0x1234. There is no bounds check: the
// caller must have made sure that the record holds at least offset + 4 bytes.
std::uint32_t Get32(const QByteArray& b, int offset)
{
    std::uint32_t v = 0;
    // The cast to unsigned char matters: a plain char of 0x80 or above may be negative, and its
    // sign bits would then overwrite the higher bytes already gathered.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[offset + i]);
    return v;
}

// The cache record reaches at least the dirty count at byte 212.
constexpr int CacheRecordSize = 216;

// Looks a number up by its name in the record's table. An unknown name and a record shorter than
// the table expects both give 0, so the caller can't tell these from a real zero.
std::uint64_t Field(const QByteArray& record, const stats::Table& table, std::string_view name)
{
    const stats::Field* f = stats::findField(table, name);
    return f && record.size() >= table.recordSize ? stats::readUnsigned(record, *f) : 0;
}

// The used share of memory in percent; empty for a server reporting no
// pages (rather than a division by zero).
QString UsedMemory(std::uint64_t cacheBuffers, std::uint64_t pages)
{
    if (pages == 0)
        return QString();
    // Pages that are not cache buffers count as used: with 1000 pages and 250 cache buffers the
    // result is 75%.
    return Count(qint64(std::llround(100.0 - double(cacheBuffers) / double(pages) * 100.0))) + QLatin1Char('%');
}

} // namespace

// Builds the widgets only and asks the server nothing; the rows read "NA" until Build runs.
TSrvInfoForm::TSrvInfoForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("SrvInfoForm"));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);

    auto* system = new QGroupBox(QStringLiteral(" System "), content);
    // Passing the box as parent installs the layout on it. This has to come before the first
    // AddRow for the box, which takes the layout from there.
    new QFormLayout(system);
    AddRow(system, QStringLiteral("Name:"), QStringLiteral("lbl_ServerName"));
    AddRow(system, QStringLiteral("OS Version:"), QStringLiteral("lbl_ServerVersion"));
    AddRow(system, QStringLiteral("Serial Number:"), QStringLiteral("lbl_SerialNo"));
    AddRow(system, QStringLiteral("Up Time:"), QStringLiteral("lbl_ServerUpTime"), QStringLiteral("lblServerUpTime"));
    AddRow(system, QStringLiteral("Server Time:"), QStringLiteral("lbl_ServerTime"));
    AddRow(system, QStringLiteral("Login Status:"), QStringLiteral("lbl_LoginStatus"));
    AddRow(system, QStringLiteral("TTS Level:"), QStringLiteral("lbl_TTSLevel"));
    AddRow(system, QStringLiteral("SFT Level:"), QStringLiteral("lbl_SFTLevel"));
    AddRow(system, QStringLiteral("Service processes:"), QStringLiteral("lbl_ServiceProcesses"),
           QStringLiteral("lblServiceProcesses"));
    AddRow(system, QStringLiteral("Packet receive buffers:"), QStringLiteral("lbl_ReceiveBuffers"),
           QStringLiteral("lblReceiveBuffers"));

    auto* hardware = new QGroupBox(QStringLiteral("Hardware "), content);
    new QFormLayout(hardware);
    AddRow(hardware, QStringLiteral("Total memory:"), QStringLiteral("lbl_TotalMemory"), QStringLiteral("lblTotalMemory"));
    AddRow(hardware, QStringLiteral("Processor:"), QStringLiteral("lbl_CPU"));
    AddRow(hardware, QStringLiteral("Number of processors:"), QStringLiteral("lbl_ProcNum"));
    AddRow(hardware, QStringLiteral("Used memory:"), QStringLiteral("lbl_UsedMem"));

    auto* cache = new QGroupBox(QStringLiteral(" Cache Buffers "), content);
    new QFormLayout(cache);
    AddRow(cache, QStringLiteral("Directory cache buffers:"), QStringLiteral("lbl_DirCache"));
    AddRow(cache, QStringLiteral("Cache buffers:"), QStringLiteral("lbl_CacheBuffers"));
    AddRow(cache, QStringLiteral("Dirty cache buffers:"), QStringLiteral("lbl_DirtyCache"));
    AddRow(cache, QStringLiteral("Long term cache hits:"), QStringLiteral("lbl_LongTermCacheHits"));

    auto* network = new QGroupBox(QStringLiteral(" Network Address "), content);
    auto* networkLayout = new QVBoxLayout(network);
    addresses_ = new QListWidget(network);
    addresses_->setObjectName(QStringLiteral("AddressList"));
    networkLayout->addWidget(addresses_);

    for (QGroupBox* box : {system, hardware, cache, network})
        column->addWidget(box);
    column->addStretch();
    scroll->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

// Adds a caption and its value to the box. The value is filed under name, and a caption given a
// captionName is filed under the value's name too, so that both can be hidden together. Without a
// captionName the caption can't be reached later and stays visible.
QLabel* TSrvInfoForm::AddRow(QGroupBox* box, const QString& caption, const QString& name, const QString& captionName)
{
    auto* label = new QLabel(caption, box);
    if (!captionName.isEmpty()) {
        label->setObjectName(captionName);
        captions_.insert(name, label);
    }
    auto* value = new QLabel(NA, box);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The unchecked cast relies on the box having been given a QFormLayout.
    static_cast<QFormLayout*>(box->layout())->addRow(label, value);
    values_.insert(name, value);
    return value;
}

// Puts the value rows back to "NA" and shows the rows that an earlier server may have had hidden.
// The address list is left alone, since Build tracks its server separately.
void TSrvInfoForm::ResetValues()
{
    for (QLabel* l : values_)
        l->setText(NA);
    SetAgentLabelsVisible(true);
}

// Shows or hides four rows, captions included, according to whether the agent answered. A row
// added here needs a captionName in its AddRow call, or its caption would remain beside a hidden
// value.
void TSrvInfoForm::SetAgentLabelsVisible(bool visible)
{
    for (const char* name : {"lbl_TotalMemory", "lbl_ReceiveBuffers", "lbl_ServiceProcesses", "lbl_ServerUpTime"}) {
        values_.value(QLatin1String(name))->setVisible(visible);
        if (QLabel* c = captions_.value(QLatin1String(name)))
            c->setVisible(visible);
    }
}

QString TSrvInfoForm::ProcessorText(std::uint32_t type)
{
    // From 0x50 up, the high four bits of the low byte are the family and the low four the model:
    // 0x68 is family 6, model 8, a "Pentium III", while 0x6A matches no case and reads "x86 Family
    // 6 Model 10".
    if (type >= 0x50) {
        int family = int((type & 0xF0) >> 4);
        int model = int(type & 0x0F);
        if (family == 5)
            return QStringLiteral("Pentium");
        if (family == 6 && model <= 5)
            return QStringLiteral("Pentium II/Pro");
        if (family == 6 && model == 6)
            return QStringLiteral("Celeron");
        if (family == 6 && (model == 7 || model == 8))
            return QStringLiteral("Pentium III");
        return QStringLiteral("x86 Family %1 Model %2").arg(family).arg(model);
    }
    static const char* const names[] = {"8086", "80186", "80286", "80386", "80486", "Pentium"};
    // Small codes index the list directly, so 3 is "80386". Codes from 6 to 0x4F have no name and
    // give an empty text.
    return type < 6 ? QString::fromLatin1(names[type]) : QString();
}

// May be called repeatedly. For the same server a failed call generally leaves the row's last
// value in place, so a refresh doesn't fall back to "NA".
void TSrvInfoForm::Build(int connRef)
{
    // Without an open handle nothing changes, not even builtRef_, so a switch to a new server
    // still triggers the reset at the next Build that succeeds.
    ConnHandleScope scope(static_cast<ConnRef>(connRef));
    if (!scope.isOpen())
        return;
    // A new server starts from "NA": a call that fails for it must not
    // leave the previous server's value on show.
    if (connRef != builtRef_) {
        ResetValues();
        builtRef_ = connRef;
    }
    const ConnHandle h = scope.handle();
    // The name must be one that AddRow filed; for any other the lookup gives a null label, which
    // is dereferenced here.
    auto set = [this](const char* name, const QString& text) { values_.value(QLatin1String(name))->setText(text); };

    nwclient::FileServerDescription description;
    if (nwclient::GetFileServerDescription(h, description) == 0) {
        set("lbl_ServerName", description.serverName);
        set("lbl_ServerVersion",
            QStringLiteral("%1.%2 rev %3").arg(description.major).arg(description.minor).arg(description.revision));
        set("lbl_TTSLevel", QString::number(description.ttsLevel));
        set("lbl_SFTLevel", QString::number(description.sftLevel));
    }
    std::uint32_t serial = 0;
    std::uint16_t application = 0;
    // Shown as eight hexadecimal digits with leading zeros: 0x1A2B becomes "00001A2B".
    if (nwclient::GetNetworkSerialNumber(h, serial, application) == 0)
        set("lbl_SerialNo", QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper());
    bool loginEnabled = false;
    if (nwclient::GetLoginStatus(h, loginEnabled) == 0)
        set("lbl_LoginStatus", loginEnabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled"));

    QByteArray agent;
    // The last field read below starts at byte 52 and is four bytes long, hence 56. A shorter
    // answer is treated like a failed call.
    if (AgentGetServerInfo(static_cast<ConnRef>(connRef), agent) != 0 || agent.size() < 56) {
        SetAgentLabelsVisible(false);
        // The processor text is blanked rather than set to "NA", because the CPU query below fills
        // it only when it finds it empty.
        values_.value(QStringLiteral("lbl_CPU"))->setVisible(true);
        set("lbl_CPU", QString());
    } else {
        // Pages are widened to 64 bits before the multiplication by 4096; 1,048,576 pages already
        // make 4,294,967,296 bytes, one more than 32 bits can hold.
        const std::uint32_t pages = Get32(agent, 12), cacheBuffers = Get32(agent, 16);
        set("lbl_TotalMemory", Count(qint64(pages) * 4096));
        set("lbl_CacheBuffers", Count(cacheBuffers));
        set("lbl_UsedMem", UsedMemory(cacheBuffers, pages));
        set("lbl_DirtyCache", Count(Get32(agent, 36)));
        set("lbl_DirCache", CountOrEmpty(Get32(agent, 20)));
        set("lbl_ServerUpTime", FormatTicks(qint32(Get32(agent, 52)), false));
        set("lbl_CPU", ProcessorText(Get32(agent, 0)) + QStringLiteral(" (Speed: %1)").arg(Get32(agent, 4)));
        set("lbl_ProcNum", QStringLiteral("1"));
        set("lbl_ReceiveBuffers", CountOrEmpty(Get32(agent, 24)));
        set("lbl_ServiceProcesses", Count(Get32(agent, 40)));
        SetAgentLabelsVisible(true);
    }

    QByteArray cpu;
    QStringList cpuTexts;
    if (NWGetCPUInfo(h, 0, cpu, cpuTexts) == 0) {
        // After an agent answer the text holds at least the speed, so it is kept; the server's own
        // description is used only where the agent gave none.
        if (values_.value(QStringLiteral("lbl_CPU"))->text().isEmpty())
            set("lbl_CPU", cpuTexts.value(0));
        set("lbl_ProcNum", QString::number(Field(cpu, stats::cpuTable(), "Number of processors")));
    }

    // The cache record: up time at 0, memory pages at 116, cache buffers at
    // 120, checks at 156, hits at 160, dirty buffers at 212.
    QByteArray cache;
    // These figures replace the agent's where both exist. If the call fails or the record is
    // short, the agent's stay.
    if (NWGetCacheInfo(h, cache) == 0 && cache.size() >= CacheRecordSize) {
        const std::uint64_t pages = Get32(cache, 116);
        const std::uint64_t buffers = Get32(cache, 120);
        // Hits are shown as a share of checks, so 950 hits in 1000 checks read 95%. With no checks
        // yet the row is blank, which avoids a division by zero.
        const std::uint64_t checks = Get32(cache, 156);
        const std::uint64_t hits = Get32(cache, 160);
        set("lbl_ServerUpTime", FormatTicks(qint32(stats::readTime(cache)), false));
        set("lbl_TotalMemory", Count(qint64(pages) * 4096));
        set("lbl_CacheBuffers", Count(qint64(buffers)));
        set("lbl_UsedMem", UsedMemory(buffers, pages));
        set("lbl_DirtyCache", Count(qint64(Get32(cache, 212))));
        set("lbl_LongTermCacheHits",
            checks == 0 ? QString()
                        : Count(qint64(std::llround(double(hits) / double(checks) * 100.0))) + QLatin1Char('%'));
        // Both rows now have values from the cache record, so they are shown again even if the
        // missing agent had hidden them. The receive buffer and service process rows have no other
        // source and stay hidden.
        for (const char* name : {"lbl_ServerUpTime", "lbl_TotalMemory"}) {
            values_.value(QLatin1String(name))->show();
            if (QLabel* c = captions_.value(QLatin1String(name)))
                c->show();
        }
    }

    QByteArray dirCache;
    if (NWGetDirCacheInfo(h, dirCache) == 0 && dirCache.size() >= 32) // the count at byte 28
        set("lbl_DirCache", CountOrEmpty(qint64(Get32(dirCache, 28))));

    nwclient::ServerDateTimeRecord clock;
    if (nwclient::GetServerDateTime(h, clock) == 0) {
        // The year counts from 1900, so 124 means 2024.
        QDateTime when(QDate(1900 + clock.year, clock.month, clock.day), QTime(clock.hour, clock.minute, clock.second));
        set("lbl_ServerTime", QLocale().toString(when, QLocale::ShortFormat));
    }

    // The addresses are read once per server (again while the list stays
    // empty).
    if (addressRef_ < 0 || addressRef_ != connRef) {
        // Dropping the mark together with the entries means that a failure below leaves the list
        // empty and unclaimed, and the next Build tries again.
        addresses_->clear();
        addressRef_ = -1;
    }
    char tree[64] = {};
    if (addresses_->count() == 0 &&
        nwclient::GetConnRefInfo(static_cast<ConnRef>(connRef), nwclient::conninfo::TreeName, sizeof tree, tree) == 0) {
        // The array starts zeroed, and the text ends at the first zero byte. Underscores padding
        // the end of the tree name are then stripped, so "LAB_TREE____" becomes "LAB_TREE"; those
        // inside the name stay.
        QString treeName = QString::fromLatin1(tree);
        while (treeName.endsWith(QLatin1Char('_')))
            treeName.chop(1);
        if (!treeName.isEmpty()) {
            addresses_->addItems(GetServerNetAddresses(treeName, h));
            // Set only once a tree name was found. If the lookup returned no addresses, the count
            // of zero still makes the next Build ask again.
            addressRef_ = connRef;
        }
    }
}
