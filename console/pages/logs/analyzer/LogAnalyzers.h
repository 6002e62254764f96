#pragma once
// The log analysers: a log is read as a stream, cut into records at the
// matches of a separator and, for grid analysers, each record cut into
// typed column values. An analyser knows no forms: it fires OnRecord per
// accepted record and OnError per failed one, and its Progress, State and
// Cancelled are read by the viewer and the job that run it.
//
// Threads: Analyze runs on the calling thread (an analysis job's worker);
// OnRecord, OnError and the first state change fire there. Progress and
// Cancelled are atomics that the main thread reads and sets at any time.
// The final state (1 cancelled, 2 finished) is set on the main thread.
#include "console/pages/logs/analyzer/LogColumns.h"
#include "console/pages/logs/analyzer/LogRegex.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

class TCommonLogAnalyzer {
public:
    enum State { Running = 0, Cancelled = 1, Idle = 2 };
    using Event = std::function<void(TCommonLogAnalyzer& sender)>;
    using ErrorEvent = std::function<void(TCommonLogAnalyzer& sender, const QString& message)>;

    TCommonLogAnalyzer();
    virtual ~TCommonLogAnalyzer();
    TCommonLogAnalyzer(const TCommonLogAnalyzer&) = delete;
    TCommonLogAnalyzer& operator=(const TCommonLogAnalyzer&) = delete;

    // One analysis of the whole stream. An exception of the analysis goes
    // on to the caller after Progress 100 and the final state are set.
    void Analyze(QIODevice& stream);
    // The running analysis stops after the record in hand.
    void Cancel() { cancelled_ = true; }

    int Progress() const { return progress_; }
    bool IsCancelled() const { return cancelled_; }
    int GetState() const { return state_; }
    // The exact class, for messages.
    virtual const char* ClassName() const = 0;

    ErrorEvent OnError;
    Event OnStateChange;

protected:
    virtual void DoAnalyze() = 0;
    void SetProgress(int percent) { progress_ = static_cast<std::uint8_t>(percent); }
    void SetState(int state);

    QIODevice* Stream = nullptr;

private:
    std::atomic<std::uint8_t> progress_{0};
    std::atomic<bool> cancelled_{false};
    std::atomic<int> state_{Idle};
};

class TRecordLogAnalyzer : public TCommonLogAnalyzer {
public:
    static constexpr int DefaultBufferLength = 4096;
    // A record longer than the buffer grows it up to this size; a record
    // longer still goes out cut at this length.
    static constexpr int MaxBufferLength = 16 * 1024 * 1024;

    void SetSeparator(const QString& text) { separator_.SetExpression(text); }
    QString GetSeparator() const { return separator_.Expression(); }
    // Values below 1024 leave the length as it is.
    void SetBufferLength(int bytes);
    int BufferLength() const { return bufferLength_; }
    const char* ClassName() const override { return "TRecordLogAnalyzer"; }

    Event OnRecord;

protected:
    void DoAnalyze() override;
    // Fires OnRecord; the record's bytes are valid during the call only.
    virtual void ProcessRecord(std::string_view record);
    // False when the split knows the record in hand holds no NUL byte (a
    // NUL ends a record, so only a record cut at the buffer's limit may).
    bool RecordMayHoldNul() const { return recordMayHoldNul_; }
    // Fires OnError with the message as it is.
    void DoError(const QString& message);
    // Fires OnError with "Error: " and the message, as for a failed record.
    void ReportError(const QString& message);

private:
    struct Boundary {
        size_t start = 0;
        size_t end = 0;
        bool separator = false;
    };
    bool FindBoundary(const char* text, size_t length, size_t from, Boundary& boundary);
    void ProcessText(const char* text, size_t length, bool mayHoldNul = true);

    TLogRegex separator_;
    int bufferLength_ = DefaultBufferLength;
    size_t nulAt_ = size_t(-1); // the first NUL at or after the search start
    bool recordMayHoldNul_ = true;
};

class TGridLogAnalyzer : public TRecordLogAnalyzer {
public:
    // The analyser owns the column.
    template <class Column>
    Column* AddColumn(std::unique_ptr<Column> column)
    {
        Column* raw = column.get();
        columns_.push_back(std::move(column));
        return raw;
    }
    TCustomLogColumn* Column(int index) const { return columns_.at(size_t(index)).get(); }
    int ColumnCount() const { return int(columns_.size()); }
    const char* ClassName() const override { return "TGridLogAnalyzer"; }

private:
    std::vector<std::unique_ptr<TCustomLogColumn>> columns_;
};

class TExprLogAnalyzer : public TGridLogAnalyzer {
public:
    const char* ClassName() const override { return "TExprLogAnalyzer"; }

protected:
    // Matches the columns in order, each from the end of the previous
    // match; a mandatory column without a match rejects the record.
    void ProcessRecord(std::string_view record) override;

private:
    // The expression columns in order, gathered again when columns were
    // added (they are never taken away).
    const std::vector<TExprLogColumn*>& ExprColumns();

    // The record the columns' values are views of; it outlives the split's
    // buffer, so that the values can be read after the analysis too.
    std::string record_;
    std::vector<TExprLogColumn*> exprColumns_;
    int columnsGathered_ = -1;
};

// The server's system error log (SYS$LOG.ERR).
class TSysErrorLogAnalyzer : public TExprLogAnalyzer {
public:
    TSysErrorLogAnalyzer();
    const char* ClassName() const override { return "TSysErrorLogAnalyzer"; }
};

// An expression analyser configured from "loganalyzer.xml".
class TXmlExprLogAnalyzer : public TExprLogAnalyzer {
public:
    const char* ClassName() const override { return "TXmlExprLogAnalyzer"; }
};
