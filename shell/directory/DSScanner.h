#pragma once
// Reads entries of a server's directory tree or of a bindery server for the
// directory browsing controls, one scan at a time: the immediate
// subordinates of a context (all, or containers only), those of them whose
// class is in a list, or the users, groups and file servers of a bindery.
//
// A scan runs in the scanner's own thread ("NDS Scan Thread") or at once on
// the caller's thread. OnScanEnd and OnError always run on the main thread;
// OnObject too while the synchronise flag is on (several objects per
// main-thread call, in order). A failing directory call fires OnError with
// "NDS: <label> code <8 hex digits>\rCX=<context>" and abandons the scan
// with a silent abort (EAbort), which reaches the caller of a scan on its
// own thread.
#include "foundation/RestartableThread.h"
#include "netware/Connections.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TDSScanner : public TRestartableThread {
public:
    using ObjectHandler = std::function<void(TDSScanner& sender, std::uint32_t entryFlags,
                                             std::uint32_t subordinates, const QString& name,
                                             const QString& className)>;
    using ScanEndHandler = std::function<void(TDSScanner& sender)>;
    using ErrorHandler = std::function<void(TDSScanner& sender, std::int32_t code, const QString& message)>;

    // Use Make (the thread must be held by a shared_ptr).
    TDSScanner();
    ~TDSScanner() override;
    static std::shared_ptr<TDSScanner> Make();

    bool ScanContainers(const QString& treeName, const QString& context, bool inBackground);
    // classes nullptr or empty: no class filter.
    bool ScanObjects(const QString& treeName, const QString& context, const QStringList* classes,
                     bool inBackground);
    bool ScanBindery(ConnRef ref, bool inBackground, const QStringList* classes);
    // Breaks a background scan and waits until it has ended.
    void StopScan();
    bool IsBinderyScan() const { return binderyRef_ != 0; }

    void SetOnObject(ObjectHandler handler) { onObject_ = std::move(handler); }
    void SetOnScanEnd(ScanEndHandler handler) { onScanEnd_ = std::move(handler); }
    void SetOnError(ErrorHandler handler) { onError_ = std::move(handler); }
    void SetSynchronize(bool on) { synchronize_ = on; }
    void SetDereference(bool on) { dereference_ = on; }
    bool Dereference() const { return dereference_; }

    // The context of the scan as prepared ("Sales.acme", "[Root]").
    QString Context() const { return preparedContext_; }
    QString TreeName() const { return treeName_; }
    QString ErrorText() const { return errorText_; }
    std::int32_t LastError() const { return lastError_; }
    // The object being reported, while OnObject runs.
    QString ObjectName() const { return objName_; }
    QString ObjectClass() const { return objClass_; }

    // Lower case, then the first letter up (the second after "[").
    static QString NormalizeName(const QString& name);
    // "" becomes "[Root]", a leading "." goes, then NormalizeName.
    static QString PrepareContext(const QString& context);
    // "NDS: <label> code <code as 8 hex digits>\rCX=<context>".
    static QString ErrorMessage(const QString& label, std::int32_t code, const QString& context);

    // The tokens of a class filter: for each class "Object Class" = class,
    // joined by OR, then END.
    enum class FilterToken { AttributeName, Equal, AttributeValue, Or, End };
    struct FilterItem {
        FilterToken token;
        QString value;
    };
    static QList<FilterItem> BuildClassFilter(const QStringList& classes);

    // The number of objects reported in one main-thread call at most.
    static constexpr int BatchSize = 64;

    // Sets the break flag only: the scan stops between entries.
    void BreakRun(bool keepPending) override;
    // The break flag: set by BreakRun or StopScan, cleared when a scan
    // starts; after a scan it tells that the scan was cut short.
    bool StopRequested() const { return stop_; }

protected:
    void Run() override;

private:
    struct Found {
        std::uint32_t flags;
        std::uint32_t subordinates;
        QString name;
        QString className;
    };

    bool start(bool inBackground);
    void body();
    void scanDirectory();
    void scanBindery();
    bool stopRequested() const;
    void report(QList<Found>& batch);
    void check(const char* label, std::int32_t code);
    void onMainThread(const std::function<void()>& call);

    std::atomic<ConnRef> binderyRef_{0};
    QString treeName_;
    QString context_;
    QString preparedContext_;
    QStringList classFilter_;
    bool containersOnly_ = false;
    QString objName_;
    QString objClass_;
    QString errorText_;
    std::int32_t lastError_ = 0;
    ObjectHandler onObject_;
    ScanEndHandler onScanEnd_;
    ErrorHandler onError_;
    std::atomic<bool> synchronize_{true};
    std::atomic<bool> dereference_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> inlineRun_{false};
};
