#pragma once
// The report kinds only kltsk runs: 1000 the overall disk space of every
// volume, 1002 the users' disk space per volume, 1003 and 1004 (no step of
// their own: their files hold empty date blocks).
#include "tasks/DescribedTask.h"
#include "tasks/NDSUsers.h"
#include "tasks/TaskReport.h"

#include <QStringList>

constexpr std::int32_t OverallSpaceReportId = 1000;
constexpr std::int32_t UserSpaceReportId = 1002;
constexpr std::int32_t ConfigurationReportId = 1003;
constexpr std::int32_t TrusteeRightsReportId = 1004;

// A report step over one server: the server element, the kind's content,
// then every open element closed and the text so far in the temporary
// file; a failure (an abort: "User abort") goes to the report's line
// callback and the run goes on with the next server.
class TServerReport : public TNWTaskReport {
public:
    TServerReport();
    void Execute(ConnRef connection) override;

protected:
    virtual void WriteServer(ConnRef connection) = 0;
    // Raises "User abort" once the task was aborted.
    void CheckAbort() const;
};

class TReportOveralSpace : public TServerReport {
public:
    TReportOveralSpace();
    std::int32_t TaskTypeId() const override { return OverallSpaceReportId; }

protected:
    void WriteServer(ConnRef connection) override;
};

// Its file holds the report's fields, then both lists as texts with 32-bit
// lengths.
class TReportUserSpace : public TDescribedTask<TReportUserSpace, TServerReport> {
public:
    static constexpr std::int32_t TypeId = UserSpaceReportId;
    static const TTaskFields<TReportUserSpace>& Fields();

    TReportUserSpace();

    // User names, or "*." + a container for its users and those below it.
    QStringList Include;
    QStringList Exclude;
    // The users of the last server's run, in order.
    const QStringList& Users() const { return users_; }
    // The user list of one server (empty include: every user of its tree).
    void BuildUserList(ConnRef connection);

protected:
    void WriteServer(ConnRef connection) override;

private:
    QStringList Resolve(const QString& entry);

    QStringList users_;
    TNDSUsers collector_;
};

// Kinds whose step writes nothing.
class TEmptyReport : public TNWTaskReport {
public:
    TEmptyReport(std::int32_t typeId, const QString& caption);
    std::int32_t TaskTypeId() const override { return typeId_; }
    void Execute(ConnRef) override {}

private:
    std::int32_t typeId_;
};

// Registers 1000, 1002, 1003 and 1004 (once), after the shared kinds.
void RegisterExecutorReportKinds();
