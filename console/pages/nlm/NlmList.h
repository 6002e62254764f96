#pragma once
// The modules running on one server. Load reads them through the agent
// KLAGENT on NetWare 5.00 and later, through the client library's
// module calls from 4.10, and through the agent's module-by-index request
// before that; every module is classified and marked when it comes from
// Novell. UpdateUtilization merges each module's processor share from the
// server's web portal.
//
// A list belongs to one thread at a time: the page's job fills a new list
// and hands it to the main thread, which replaces the one it shows.
#include "console/pages/nlm/NlmObject.h"
#include "netware/Connections.h"

#include <QList>
#include <QString>

class TNlmProfiler;

class TNlmList {
public:
    enum Source : int { NotLoaded = -1, FromClient = 0, FromAgent = 2 };
    // The most modules read through the agent's request by index.
    static constexpr std::uint32_t MaxOldServerModules = 201;

    void SetServer(ConnRef ref) { server_ = ref; }
    ConnRef Server() const { return server_; }
    // Not owned; null: no profiling.
    void SetProfiler(TNlmProfiler* profiler) { profiler_ = profiler; }
    void SetPortalLogin(const QString& user, const QString& password);

    // Reads the whole list again (blocking; a worker thread).
    void Load();
    // False when profiling is not possible or failed; never throws.
    bool UpdateUtilization();

    TNlmObject* Find(const QString& name);
    const TNlmObject* Find(const QString& name) const;
    TNlmObject& FindOrAdd(const QString& name);

    void AssignModuleNumbers();
    void ClassifyTypes();
    void MarkNovell();

    // The module is a fix or patch by its upper-cased name and description.
    static bool IsPatch(const QString& upperName, const QString& upperDescription);
    // Novell's by its copyright, description or name (case counts).
    static bool IsNovellModule(const TNlmObject& module);

    const QList<TNlmObject>& Objects() const { return objects_; }
    QList<TNlmObject>& Objects() { return objects_; }
    qsizetype Count() const { return objects_.size(); }
    int SourceKind() const { return source_; }
    qint64 TotalMemory() const { return totalMemory_; }
    qint64 LargestMemory() const { return largestMemory_; }
    int LargestUtilization() const { return largestUtilization_; }

private:
    void LoadFromAgent();
    void LoadFromClient();
    void LoadFromOldAgent();
    void UpdateTotals();

    QList<TNlmObject> objects_;
    int source_ = NotLoaded;
    ConnRef server_ = 0;
    TNlmProfiler* profiler_ = nullptr;
    QString portalUser_, portalPassword_;
    qint64 totalMemory_ = 0;
    qint64 largestMemory_ = 0;
    int largestUtilization_ = 0;
};
