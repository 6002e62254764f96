#pragma once
// A saved administrative task: one kind with its parameters, the servers it
// is meant for and its run options. Kinds derive from TTaskObject, write
// their fields after the base fields and run once per server through
// RunOnServer. Texts of a task may hold variables ("$Server"), which the
// executor of the run resolves.
#include "foundation/TextProcessor.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>

class TTaskExecutor;
template <class Record>
class TTaskFields;
class TTaskReader;
class TTaskWriter;

// First bytes of a task file; files are written with the newest.
inline constexpr std::uint32_t TaskSignatureA = 0x5671123A; // no server-selection mode
inline constexpr std::uint32_t TaskSignatureB = 0x5671123B; // no SSH bytes
inline constexpr std::uint32_t TaskSignatureC = 0x5671123C;

enum class TServerSelection : std::uint8_t {
    AllAttached = 0,
    TaskList = 1,
    GivenAtStart = 2,
};

class TTaskObject {
public:
    TTaskObject();
    TTaskObject(const TTaskObject&) = delete;
    TTaskObject& operator=(const TTaskObject&) = delete;
    virtual ~TTaskObject();

    // A kind's own variables; none by default.
    virtual void GetVariable(const QString& name, QString& value);
    virtual void SaveToStream(TTaskWriter& stream) const;
    virtual void LoadFromStream(TTaskReader& stream, std::uint32_t signature);
    virtual std::int32_t TaskTypeId() const = 0;
    // Asks a run to stop; the kinds' loops look at Aborted().
    virtual void Abort();
    // The kind's run on one server; the base remembers the executor.
    virtual void RunOnServer(const QString& serverName, TTaskExecutor* executor);

    // The line goes to the executor's status, when there is one.
    void ReportStatus(const QString& text);
    // The expander's fallback: the kind's variable, else the executor's.
    void ResolveVariable(TTextProcessor& processor, const QString& name, QString& value);
    void ExpandLines(QStringList& lines);
    // Expanded line by line, joined with CR LF and trimmed of blanks and
    // control characters at both ends.
    void ExpandText(const QString& text, QString& result);
    QString ExpandText(const QString& text);

    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }
    const QString& Id() const { return id_; }
    // A copied task keeps its original's id (and so its stored login).
    void SetId(const QString& id) { id_ = id; }
    const QString& KindCaption() const { return kindCaption_; }
    TTaskExecutor* Executor() const { return executor_; }
    bool Aborted() const { return aborted_; }

    QStringList Servers;
    TServerSelection ServerSelection = TServerSelection::AllAttached;
    bool ActiveServerOnly = true;
    bool OneTime = false;
    bool CloseWindowAfterRun = false;
    bool ConfirmRun = false;
    bool ConfirmServerList = false;

protected:
    void SetKindCaption(const QString& caption) { kindCaption_ = caption; }

private:
    // The base fields in file order; files of the first signature lack
    // the server-selection byte.
    static const TTaskFields<TTaskObject>& BaseFields();

    TTaskExecutor* executor_ = nullptr;
    TTextProcessor expander_;
    QString id_;
    QString kindCaption_;
    QString name_;
    std::atomic<bool> aborted_{false};
};
