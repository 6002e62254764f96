/*
 * Merges the output of ps and top into one list of processes keyed by process number. ReadPs
 * decides which rows exist: it adds, updates and deletes them. ReadTop runs after it and only
 * overwrites the percentages and page faults of rows already there. Both find rows through index_,
 * which the item hooks keep matched to the list.
 */
#include "monitor/datalists/OESProcessList.h"

#include "monitor/datalists/LinuxOutputScanner.h"

#include <memory>

using namespace linuxoutput;

TOESProcessList::TOESProcessList()
    : TListStorage(StorageLockKind::CriticalSection, QStringLiteral("TOESProcessList"))
{
}

TOESProcessData* TOESProcessList::Find(qint32 processId) const { return index_.value(processId, nullptr); }

void TOESProcessList::ItemAdded(QObject* object, int)
{
    if (auto* process = dynamic_cast<TOESProcessData*>(object))
        index_.insert(process->ProcessID(), process);
}

void TOESProcessList::ItemRemoved(QObject* object, int)
{
    // The entry goes only if it still points to this object, not to another one with the same
    // number.
    if (auto* process = dynamic_cast<TOESProcessData*>(object); process && index_.value(process->ProcessID()) == process)
        index_.remove(process->ProcessID());
}

void TOESProcessList::ItemsCleared() { index_.clear(); }

void TOESProcessList::Update(const QString& psOutput, const QString& topOutput)
{
    // One lock spans both readings, so holders of the storage's lock do not see ps's values before
    // top's are merged in. Without top output the percentages from ps stand and the page faults
    // keep their earlier values.
    TStorageWriteLock lock(*this);
    ReadPs(psOutput);
    if (!topOutput.isEmpty())
        ReadTop(topOutput);
}

void TOESProcessList::ReadPs(const QString& output)
{
    ++generation_;
    for (const QString& line : Lines(output)) {
        const QList<Token> tokens = Tokens(line);
        // The title line starts with "PID", which Integer reads as 0, so it is skipped like any
        // other text.
        const qint32 pid = tokens.isEmpty() ? 0 : Integer(tokens.at(0).text);
        if (pid <= 0) // not a process line
            continue;
        std::unique_ptr<TOESProcessData> created;
        TOESProcessData* process = Find(pid);
        if (!process) {
            created = std::make_unique<TOESProcessData>(pid);
            process = created.get();
        }
        // Cleared before the setters run, so Changed reports only differences found by this
        // reading.
        process->ClearChanged();
        process->SetGeneration(generation_);

        // The command name may hold blanks: it runs up to the first ps
        // number, which is the processor percentage.
        qsizetype next = 1;
        // The first token is taken as it is, even if it looks like a number. In "12 Web Content
        // 0.3 1.2" the name becomes "Web Content" and next stops at 0.3. Runs of blanks inside a
        // name shrink to one.
        QString name;
        if (next < tokens.size())
            name = tokens.at(next++).text.toString();
        while (next < tokens.size() && !IsPsNumber(tokens.at(next).text))
            name += QLatin1Char(' ') + tokens.at(next++).text.toString();
        // Hands out the next token and moves on, so the calls below must keep the column order of
        // PsCommand. Past the end of a short line it gives empty text, which reads as 0.
        auto field = [&]() { return next < tokens.size() ? tokens.at(next++).text : QStringView(); };
        process->SetExecutable(name);
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
        process->SetCPUUtilization(RoundedNumber(field()));
        process->SetMemUtilization(RoundedNumber(field()));
        process->SetResidentMemSize(Integer(field()));
        process->SetVirtualMemSize(Integer(field()));
        process->SetCPUTime(PsTime(field()));
        process->SetThreadCount(Integer(field()));
        process->SetState(ProcessStateName(field().toString()));
        process->SetUser(field().toString());
        process->SetGroup(field().toString());
        // Takes the rest of the line from the token's start, not just one token.
        QString terminal = next < tokens.size() ? line.mid(tokens.at(next).start).trimmed() : QString();
        if (terminal == QLatin1String("?"))
            terminal = QStringLiteral("<none>");
        process->SetTerminal(terminal);

        if (created)
            Add(created.release()); // reported as added, with its values
        else if (process->Changed())
            Changed(process);
    }
    // Backwards, so a deletion does not shift rows still to be checked. Output without a process
    // line removes every row.
    for (int i = Count() - 1; i >= 0; --i) {
        const auto* process = ItemAs<TOESProcessData>(i);
        if (process && process->Generation() != generation_)
            Delete(i);
    }
}

void TOESProcessList::ReadTop(const QString& output)
{
    const QStringList lines = Lines(output);
    qsizetype row = 0;
    // The columns are found by their titles: top's layout depends on its
    // version and on the configuration it read.
    int pidColumn = -1, cpuColumn = -1, memColumn = -1, faultColumn = -1;
    // Passes over top's summary lines up to the titles and leaves row on the first process line.
    for (; row < lines.size(); ++row) {
        const QList<Token> titles = Tokens(lines.at(row));
        if (titles.isEmpty() || titles.at(0).text != QLatin1String("PID"))
            continue;
        for (int i = 0; i < titles.size(); ++i) {
            const QStringView title = titles.at(i).text;
            if (title == QLatin1String("PID"))
                pidColumn = i;
            else if (title == QLatin1String("%CPU"))
                cpuColumn = i;
            else if (title == QLatin1String("%MEM"))
                memColumn = i;
            else if (title == QLatin1String("nFLT") || title == QLatin1String("nMaj"))
                faultColumn = i;
        }
        ++row;
        break;
    }
    // Without a title line the columns are unknown, and the rows keep what ReadPs stored.
    if (pidColumn < 0)
        return;
    for (; row < lines.size(); ++row) {
        const QList<Token> tokens = Tokens(lines.at(row));
        // A column that was not found, or lies past the end of a short line, gives empty text.
        auto column = [&](int index) { return index >= 0 && index < tokens.size() ? tokens.at(index).text : QStringView(); };
        const qint32 pid = Integer(column(pidColumn));
        // A process that ps did not list is skipped; no rows are created here.
        TOESProcessData* process = pid > 0 ? Find(pid) : nullptr;
        if (!process)
            continue;
        // ReadPs has already reported its changes; clearing the flag keeps them from being
        // reported again here.
        process->ClearChanged();
        // A column missing from top's layout leaves the stored value alone instead of setting it
        // to 0.
        if (cpuColumn >= 0)
            process->SetCPUUtilization(RoundedNumber(column(cpuColumn)));
        if (memColumn >= 0)
            process->SetMemUtilization(RoundedNumber(column(memColumn)));
        if (faultColumn >= 0)
            process->SetPageFaultCount(Integer(column(faultColumn)));
        if (process->Changed())
            Changed(process);
    }
}
