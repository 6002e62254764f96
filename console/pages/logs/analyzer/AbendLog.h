#pragma once
// The server's abend log (SYS:SYSTEM\ABEND.LOG): one report per abend,
// reports separated by a line of 57 or more asterisks. Each report is read
// into a TAbendData (server, time, number, processor, description,
// registers, instruction, thread, stack, loaded modules).
//
// Threads: ProcessRecord runs on the analysis thread and appends under a
// lock; the viewer reads the list on the main thread. An abend never
// changes once it is in the list.
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct TNlmAbendData {
    QString Name;
    QString Description;
    QString Version;
    QDateTime Date;
    std::uint32_t CodeAddress = 0;
    std::uint32_t CodeLength = 0;
    std::uint32_t DataAddress = 0;
    std::uint32_t DataLength = 0;
    std::uint32_t GlobalCodeAddress = 0;
    std::uint32_t GlobalCodeLength = 0;
    std::uint32_t GlobalDataAddress = 0;
    std::uint32_t GlobalDataLength = 0;
};

class TAbendData {
public:
    // Parses one report; throws ELogAnalyzer ("Unknown server name for
    // abend", "Invalid CPU number for abend") or Exception for a date that
    // does not exist.
    explicit TAbendData(const QString& text);

    QString Text;
    QString ServerName;
    QDateTime DateTime; // invalid when not recognised
    int AbendNumber = 0;
    int Cpu = 0;
    QString Description;
    QString Registers;
    QString Instruction;
    QString ThreadName;
    QString ThreadOwner;
    QString StackPointer;
    QString StackLimit;
    QString WaitState;
    int StackStart = 0;
    // Address and symbol per entry.
    QList<QPair<QString, QString>> Stack;
    QString AdditionalInfo;
    int ModulesStart = 0;
    std::vector<TNlmAbendData> Modules;
    QString RunningNlm;

    int ModuleCount() const { return int(Modules.size()); }
    const TNlmAbendData& Module(int index) const { return Modules.at(size_t(index)); }
};

// The dates of the abend log: "March 2, 2004 1:50:23.656 pm" or
// "2 March 2004 ..." with English month names; invalid when the text does
// not start that way; throws Exception for a date that does not exist.
QDateTime ParseAbendDate(const QString& text);

class TAbendLogAnalyzer : public TRecordLogAnalyzer {
public:
    static const QString Separator;
    static constexpr int BufferBytes = 153600;

    TAbendLogAnalyzer();
    const char* ClassName() const override { return "TAbendLogAnalyzer"; }

    void Clear();
    int AbendCount() const;
    // Null past the end.
    std::shared_ptr<const TAbendData> Abend(int index) const;

protected:
    void ProcessRecord(std::string_view record) override;

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<const TAbendData>> abends_;
};
