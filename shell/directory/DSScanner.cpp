/*
 * Scans the entries below a directory context, or the users, groups and servers of a bindery, and
 * hands them to handlers in batches. The public Scan methods store the parameters in fields and
 * call start, which runs body in the scanner's thread or right on the caller's. From there
 * scanDirectory or scanBindery fills a batch that report delivers, while check turns a failing
 * directory call into OnError and an abort. The parameter fields have no lock, so they must not
 * change while the worker reads them. The stop flag is polled between entries, so a library call
 * under way finishes first.
 */
#include "shell/directory/DSScanner.h"

#include "foundation/EAbort.h"
#include "foundation/MainThreadDispatcher.h"
#include "netware/NDSContext.h"
#include "netware/RProcRequester.h"
#include "netware/client/DirectoryListing.h"
#include "netware/client/NWClient.h"
#include "netware/client/ServerMgmtClient.h"

#include <QCoreApplication>

namespace {

constexpr std::uint32_t ResultBufferSize = 4096;
constexpr std::int32_t ContextCreationFailed = -328;

struct BinderyType {
    const char* className;
    std::uint16_t type; // in the byte order the library expects
};
constexpr BinderyType BinderyTypes[] = {{"User", 0x0100}, {"Group", 0x0200}, {"Server", 0x0400}};

// Frees a directory context in every case.
struct ContextGuard {
    DSContext context = 0;
    ~ContextGuard()
    {
        if (context)
            nwclient::FreeContext(context);
    }
};

} // namespace

TDSScanner::TDSScanner() : TRestartableThread(QStringLiteral("NDS Scan Thread"))
{
    // A failed scan has reported itself; running it again would report again.
    SetRetryOnError(false);
}

TDSScanner::~TDSScanner() = default;

std::shared_ptr<TDSScanner> TDSScanner::Make()
{
    return TExThread::Create<TDSScanner>();
}

QString TDSScanner::NormalizeName(const QString& name)
{
    QString text = name.toLower();
    qsizetype first = text.startsWith(u'[') ? 1 : 0;
    // The size test covers "" and a lone "[", which have no letter to raise. "SALES.ACME" becomes
    // "Sales.acme" and "[ROOT]" becomes "[Root]".
    if (first < text.size())
        text[first] = text[first].toUpper();
    return text;
}

QString TDSScanner::PrepareContext(const QString& context)
{
    QString text = context.isEmpty() ? QStringLiteral("[Root]") : context;
    // One leading dot goes, and only after the test for an empty context: ".SALES.ACME" ends as
    // "Sales.acme", but "." ends as "", not as "[Root]".
    if (text.startsWith(u'.'))
        text = text.mid(1);
    return NormalizeName(text);
}

QString TDSScanner::ErrorMessage(const QString& label, std::int32_t code, const QString& context)
{
    // The cast makes a negative code a 32-bit pattern of eight digits: -601 is shown as FFFFFDA7.
    QString hex = QStringLiteral("%1").arg(static_cast<std::uint32_t>(code), 8, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("NDS: %1 code %2\rCX=%3").arg(label, hex, context);
}

QList<TDSScanner::FilterItem> TDSScanner::BuildClassFilter(const QStringList& classes)
{
    QList<FilterItem> items;
    for (qsizetype i = 0; i < classes.size(); ++i) {
        items << FilterItem{FilterToken::AttributeName, QStringLiteral("Object Class")}
              << FilterItem{FilterToken::Equal, {}} << FilterItem{FilterToken::AttributeValue, classes[i]};
        // OR stands between classes, not after the last. Two classes give 3 + 1 + 3 tokens and
        // END, eight in all; an empty list gives END alone.
        if (i + 1 < classes.size())
            items << FilterItem{FilterToken::Or, {}};
    }
    items << FilterItem{FilterToken::End, {}};
    return items;
}

bool TDSScanner::start(bool inBackground)
{
    // Cleared after the callers' StopScan, which sets it; otherwise the new scan would end at its
    // first poll.
    stop_ = false;
    if (inBackground)
        return Restart() && Active();
    // Marks a run on the caller's thread, for which body and stopRequested ignore the thread's own
    // flags. The guard below resets it even when check leaves by an exception.
    inlineRun_ = true;
    struct Reset {
        std::atomic<bool>& flag;
        ~Reset() { flag = false; }
    } reset{inlineRun_};
    body();
    return true;
}

bool TDSScanner::ScanContainers(const QString& treeName, const QString& context, bool inBackground)
{
    // Must precede the assignments: the old run reads these fields from its own thread.
    StopScan();
    binderyRef_ = 0;
    treeName_ = treeName;
    context_ = context;
    containersOnly_ = true;
    classFilter_.clear();
    return start(inBackground);
}

bool TDSScanner::ScanObjects(const QString& treeName, const QString& context, const QStringList* classes,
                             bool inBackground)
{
    // A handler of this scanner may start the next scan from inside the
    // scanner's own main-thread call: waiting for the run would dead-lock.
    if (!InSynchronize())
        StopScan();
    binderyRef_ = 0;
    treeName_ = treeName;
    context_ = context;
    containersOnly_ = false;
    classFilter_ = classes ? *classes : QStringList();
    return start(inBackground);
}

bool TDSScanner::ScanBindery(ConnRef ref, bool inBackground, const QStringList* classes)
{
    StopScan();
    binderyRef_ = ref;
    classFilter_ = classes ? *classes : QStringList();
    return start(inBackground);
}

void TDSScanner::StopScan()
{
    // Without an active run stop_ keeps its value, so StopRequested still tells how the last scan
    // ended.
    if (!Active())
        return;
    stop_ = true;
    TRestartableThread::BreakRun(true);
    if (IsMainThread())
        WaitWhileActive();
    else
        WaitActive(0);
}

// Sets the flags and returns without waiting, unlike StopScan. The argument is ignored: the base
// class is passed true in either case.
void TDSScanner::BreakRun(bool)
{
    stop_ = true;
    TRestartableThread::BreakRun(true);
}

bool TDSScanner::stopRequested() const
{
    if (stop_ || QCoreApplication::closingDown())
        return true;
    // The thread's own flags only speak for a background run.
    return !inlineRun_ && (Terminated() || BreakRequested());
}

void TDSScanner::Run()
{
    body();
}

void TDSScanner::onMainThread(const std::function<void()>& call)
{
    if (IsMainThread())
        call();
    else
        Synchronize(call);
}

// Brackets a scan with the network activity notice and the scan end event. Both closing steps sit
// in a destructor, so they also run after an early return or the abort thrown by check; OnError
// therefore comes before OnScanEnd. A thread already terminated leaves before either notice.
void TDSScanner::body()
{
    if (!inlineRun_ && Terminated())
        return;
    PostNetworkActivity(1);
    struct End {
        TDSScanner& scanner;
        ~End()
        {
            scanner.onMainThread([this] {
                if (scanner.onScanEnd_)
                    scanner.onScanEnd_(scanner);
            });
            PostNetworkActivity(0);
        }
    } end{*this};
    if (binderyRef_ != 0)
        scanBindery();
    else
        scanDirectory();
}

void TDSScanner::report(QList<Found>& batch)
{
    if (batch.isEmpty())
        return;
    // The batch is captured by reference and cleared after delivery, so this relies on Synchronize
    // returning only once the call has run.
    auto deliver = [this, &batch] {
        for (const Found& f : batch) {
            objName_ = f.name;
            objClass_ = f.className;
            if (onObject_)
                onObject_(*this, f.flags, f.subordinates, f.name, f.className);
            objName_.clear();
            objClass_.clear();
        }
    };
    if (synchronize_)
        onMainThread(deliver);
    else
        deliver();
    batch.clear();
}

void TDSScanner::check(const char* label, std::int32_t code)
{
    if (code == 0)
        return;
    // Stored before the handler runs, so it can also read LastError and ErrorText. A later scan
    // without errors leaves both as they are.
    lastError_ = code;
    errorText_ = ErrorMessage(QString::fromLatin1(label), code, preparedContext_);
    onMainThread([this] {
        if (onError_)
            onError_(*this, lastError_, errorText_);
    });
    // Throws EAbort, so code after a check call can count on a code of zero.
    Abort();
}

void TDSScanner::scanDirectory()
{
    preparedContext_ = PrepareContext(context_);
    ContextGuard guard;
    if (CreateNDSContext(guard.context, treeName_, QStringLiteral("[Root]")) != 0)
        return; // no context (ERR_CONTEXT_CREATION and the like): quietly
    nwclient::SetContext(guard.context, nwclient::dscontext::Confidence, nwclient::dsconfidence::Low);
    if (dereference_)
        ModifyNDSContextFlags(guard.context, nwclient::dsflags::DerefBaseClass, 0);

    // Containers only wins over a class filter. Listing also returns entry details, which the
    // alias test below needs.
    bool listing = classFilter_.isEmpty() || containersOnly_;
    QStringList classes;
    if (!listing) {
        // The filter as it is put into its buffer: the values of its tokens.
        for (const FilterItem& item : BuildClassFilter(classFilter_)) {
            if (stopRequested())
                return;
            if (item.token == FilterToken::AttributeValue)
                classes << item.value;
        }
    }
    const char* listLabel = !listing ? "NWDSSearch" : containersOnly_ ? "NWDSListContainers" : "NWDSLIst";
    const char* nameLabel = listing ? "NWDSGetObjNameAndInfo" : "NWDSGetObjName";

    // The same value means "not started" and "finished", so the loop must test it at the end; a
    // while loop would never make the first call.
    std::uint32_t iteration = nwclient::NoMoreIterations;
    QList<Found> batch;
    do {
        if (stopRequested())
            return;
        nwclient::DSResultBuffer result;
        std::int32_t code =
            listing ? nwclient::ListSubordinates(guard.context, preparedContext_, containersOnly_, iteration,
                                                 ResultBufferSize, result)
                    : nwclient::SearchSubordinates(guard.context, preparedContext_, classes, iteration,
                                                   ResultBufferSize, result);
        check(listLabel, code);
        std::uint32_t count = 0;
        check("NWDSgetObjectCount", nwclient::GetObjectCount(result, count));
        for (std::uint32_t i = 0; i < count; ++i) {
            // Breaks instead of returning, so that the entries already gathered still go out
            // through the report call below the loop.
            if (stopRequested())
                break;
            QString name;
            nwclient::DSEntryInfo info;
            check(nameLabel, nwclient::GetObjectName(result, i, name, info));
            std::uint32_t subordinates = info.subordinateCount;
            // An alias opens onto the object it names: offer to expand it.
            if (listing && QString::localeAwareCompare(info.baseClass.toLower(), QStringLiteral("alias")) == 0)
                ++subordinates;
            batch << Found{info.entryFlags, subordinates, NormalizeName(name.section(u'.', 0, 0)), info.baseClass};
            // With 150 entries in one result buffer, the handlers get 64, 64 and, from the call
            // after the loop, 22.
            if (batch.size() >= BatchSize)
                report(batch);
        }
        report(batch);
    } while (iteration != nwclient::NoMoreIterations && !stopRequested());
}

void TDSScanner::scanBindery()
{
    preparedContext_.clear();
    ConnHandle handle = 0;
    // Unlike directory calls, bindery calls do not go through check: a failure ends the scan
    // without OnError, and OnScanEnd still follows.
    if (nwclient::OpenConnByReference(binderyRef_, 1, 0, handle) != 0)
        return;
    struct Close {
        ConnHandle h;
        ~Close() { nwclient::CloseConn(h); }
    } close{handle};
    char server[51] = {};
    if (nwclient::GetConnInfo(handle, nwclient::conninfo::ServerName, sizeof server, server) != 0)
        return;
    QList<Found> batch;
    for (const BinderyType& t : BinderyTypes) {
        QString className = QString::fromLatin1(t.className);
        if (!classFilter_.isEmpty() && !classFilter_.contains(className, Qt::CaseInsensitive))
            continue;
        // The start value asks for the first object; the library then moves id on with each object
        // found. An id that stays put ends the loop, which could otherwise run forever.
        std::uint32_t id = 0xFFFFFFFFu;
        while (!stopRequested()) {
            QString name;
            std::uint32_t before = id;
            if (nwclient::ScanBinderyObject(handle, QStringLiteral("*"), t.type, id, name) != 0 || id == before)
                break;
            // The bindery flags byte is not on this wire: objects are static.
            batch << Found{0, 0, NormalizeName(name.section(u'.', 0, 0)), className};
            if (batch.size() >= BatchSize)
                report(batch);
        }
        // Sends the rest of this type before the next begins, so batches never mix types.
        report(batch);
    }
}
