#pragma once
// One process of a Linux server as the process list shows it, filled from
// the output of ps and top. A setter stores a value only when it differs
// from the stored one and then marks the record changed, so a parse pass
// reports just the processes that moved.
#include <QObject>
#include <QString>

class TOESProcessData : public QObject {
public:
    explicit TOESProcessData(qint32 processId = 0) : processId_(processId) {}

    qint32 ProcessID() const { return processId_; }
    const QString& Executable() const { return executable_; }
    qint32 CPUUtilization() const { return cpuUtilization_; }
    // Cumulative processor time as a fraction of a day.
    double CPUTime() const { return cpuTime_; }
    qint32 MemUtilization() const { return memUtilization_; }
    qint32 ResidentMemSize() const { return residentMemSize_; }
    qint32 VirtualMemSize() const { return virtualMemSize_; }
    qint32 ThreadCount() const { return threadCount_; }
    qint32 PageFaultCount() const { return pageFaultCount_; }
    const QString& State() const { return state_; }
    const QString& User() const { return user_; }
    const QString& Group() const { return group_; }
    const QString& Terminal() const { return terminal_; }

    void SetProcessID(qint32 value) { Store(processId_, value); }
    void SetExecutable(const QString& value) { Store(executable_, value); }
    void SetCPUUtilization(qint32 value) { Store(cpuUtilization_, value); }
    void SetCPUTime(double value) { Store(cpuTime_, value); }
    void SetMemUtilization(qint32 value) { Store(memUtilization_, value); }
    void SetResidentMemSize(qint32 value) { Store(residentMemSize_, value); }
    void SetVirtualMemSize(qint32 value) { Store(virtualMemSize_, value); }
    void SetThreadCount(qint32 value) { Store(threadCount_, value); }
    void SetPageFaultCount(qint32 value) { Store(pageFaultCount_, value); }
    void SetState(const QString& value) { Store(state_, value); }
    void SetUser(const QString& value) { Store(user_, value); }
    void SetGroup(const QString& value) { Store(group_, value); }
    void SetTerminal(const QString& value) { Store(terminal_, value); }

    // The parse pass that last saw the process.
    quint32 Generation() const { return generation_; }
    void SetGeneration(quint32 generation) { generation_ = generation; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }

private:
    template <class T>
    void Store(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        changed_ = true;
    }

    qint32 processId_ = 0;
    QString executable_;
    qint32 cpuUtilization_ = 0;
    double cpuTime_ = 0;
    qint32 memUtilization_ = 0;
    qint32 residentMemSize_ = 0;
    qint32 virtualMemSize_ = 0;
    qint32 threadCount_ = 0;
    qint32 pageFaultCount_ = 0;
    QString state_;
    QString user_;
    QString group_;
    QString terminal_;
    quint32 generation_ = 0;
    bool changed_ = false;
};

// The state name of ps's one-letter state: "Sleeping" for "S"; "Unknown"
// for a letter ps does not document, "Invalid" for anything but one letter.
QString ProcessStateName(const QString& state);
