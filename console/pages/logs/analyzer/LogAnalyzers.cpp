#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "console/pages/logs/analyzer/LogReadAhead.h"
#include "foundation/Exception.h"
#include "foundation/MainThreadDispatcher.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

// --- TCommonLogAnalyzer

TCommonLogAnalyzer::TCommonLogAnalyzer() = default;

TCommonLogAnalyzer::~TCommonLogAnalyzer() = default;

void TCommonLogAnalyzer::SetState(int state)
{
    if (state_.exchange(state) != state && OnStateChange)
        OnStateChange(*this);
}

void TCommonLogAnalyzer::Analyze(QIODevice& stream)
{
    Stream = &stream;
    progress_ = 0;
    cancelled_ = false;
    SetState(Running);
    auto finish = [this] {
        progress_ = 100;
        MainThreadDispatcher::Call([this] { SetState(cancelled_ ? Cancelled : Idle); });
        Stream = nullptr;
    };
    try {
        DoAnalyze();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// --- TRecordLogAnalyzer

void TRecordLogAnalyzer::SetBufferLength(int bytes)
{
    if (bytes >= 1024)
        bufferLength_ = std::min(bytes, MaxBufferLength);
}

void TRecordLogAnalyzer::ProcessRecord(std::string_view)
{
    if (OnRecord)
        OnRecord(*this);
}

void TRecordLogAnalyzer::ReportError(const QString& message)
{
    DoError(QStringLiteral("Error: %1").arg(message));
}

void TRecordLogAnalyzer::DoError(const QString& message)
{
    if (OnError)
        OnError(*this, message);
}

void TRecordLogAnalyzer::ProcessText(const char* text, size_t length, bool mayHoldNul)
{
    if (length == 0)
        return;
    recordMayHoldNul_ = mayHoldNul;
    try {
        ProcessRecord(std::string_view(text, length));
    } catch (const std::exception& e) {
        ReportError(ExceptionMessage(e));
    }
}

bool TRecordLogAnalyzer::FindBoundary(const char* text, size_t length, size_t from, Boundary& boundary)
{
    if (from > length)
        return false;
    // The first NUL at or after from, found once per stretch of text.
    if (nulAt_ < from || nulAt_ > length) {
        const void* nul = std::memchr(text + from, 0, length - from);
        nulAt_ = nul ? size_t(static_cast<const char*>(nul) - text) : length;
    }
    size_t start = 0, end = 0;
    if (separator_.SearchBefore(text, length, from, nulAt_, start, end)) {
        boundary = {start, end, true};
        return true;
    }
    if (nulAt_ >= length)
        return false;
    boundary = {nulAt_, nulAt_ + 1, false};
    return true;
}

void TRecordLogAnalyzer::DoAnalyze()
{
    QIODevice& stream = *Stream;
    const qint64 size = stream.size();
    qint64 passed = stream.pos(); // the bytes the passes have taken
    TLogReadAhead input(stream, size - passed);
    size_t capacity = size_t(bufferLength_);
    size_t carried = 0;
    for (;;) {
        const qint64 remaining = size - passed;
        if (remaining <= 0) {
            SetProgress(100);
            ProcessText(input.Text(), carried);
            return;
        }
        SetProgress(int(std::lround(double(size - remaining) / double(size) * 100.0)));
        // A pass sees the carried text and as many bytes after it as the
        // buffer holds.
        const size_t wanted = size_t(std::min<qint64>(qint64(capacity - carried), remaining));
        const size_t staged = input.Stage(carried + wanted);
        if (staged <= carried)
            throw ELogAnalyzer(QStringLiteral("Can't read the log: %1").arg(stream.errorString()));
        const size_t got = std::min(staged - carried, wanted);
        passed += qint64(got);
        const size_t length = carried + got;
        const bool lastPass = qint64(got) == remaining;
        const char* text = input.Text();
        nulAt_ = size_t(-1);

        size_t position = 0;
        size_t from = 0;
        Boundary boundary;
        while (FindBoundary(text, length, from, boundary)) {
            // A match that reaches the end of what has been read might go on
            // in the next block: it waits for the next pass.
            if (boundary.separator && boundary.end == length && !lastPass)
                break;
            // The text before a boundary holds no NUL: the first one is a
            // boundary itself, and separator matches start before it.
            ProcessText(text + position, boundary.start - position, false);
            if (IsCancelled())
                return;
            if (boundary.end == boundary.start) {
                // An empty separator ends the record where it stands; the
                // next search begins one character further on.
                position = boundary.start;
                from = boundary.start + 1;
            } else {
                position = from = boundary.end;
            }
        }
        carried = length - position;
        input.Take(position);
        if (IsCancelled())
            return;
        if (carried == capacity) {
            // A full buffer without a boundary: a longer record than the
            // buffer holds.
            if (capacity < size_t(MaxBufferLength)) {
                capacity = std::min(capacity * 2, size_t(MaxBufferLength));
            } else {
                ProcessText(input.Text(), carried);
                ReportError(QStringLiteral("Record longer than %1 bytes; its first %1 bytes were taken as one record")
                                .arg(MaxBufferLength));
                input.Take(carried);
                carried = 0;
                if (IsCancelled())
                    return;
            }
        }
    }
}

// --- TExprLogAnalyzer

const std::vector<TExprLogColumn*>& TExprLogAnalyzer::ExprColumns()
{
    if (columnsGathered_ != ColumnCount()) {
        exprColumns_.clear();
        for (int i = 0; i < ColumnCount(); ++i)
            if (TExprLogColumn* column = Column(i)->AsExprColumn())
                exprColumns_.push_back(column);
        columnsGathered_ = ColumnCount();
    }
    return exprColumns_;
}

void TExprLogAnalyzer::ProcessRecord(std::string_view text)
{
    const std::vector<TExprLogColumn*>& columns = ExprColumns();
    // No column keeps a match of an earlier record: the copy changes.
    for (TExprLogColumn* column : columns)
        column->ResetMatch();
    record_.assign(text);
    // The room of a long record is not kept for the short ones after it.
    constexpr size_t keptRoom = 64 * 1024;
    if (record_.capacity() > keptRoom && text.size() <= keptRoom)
        record_.shrink_to_fit();
    const std::string_view record(record_);
    size_t nulAt = record.size();
    if (RecordMayHoldNul()) {
        const size_t found = record.find('\0');
        nulAt = found == std::string_view::npos ? record.size() : found;
    }
    size_t position = 0;
    for (TExprLogColumn* column : columns) {
        size_t start = 0, end = 0;
        if (column->Expression().SearchBefore(record.data(), record.size(), position, nulAt, start, end)
            && column->TakeMatch(record.substr(start, end - start), record, nulAt < record.size())) {
            position = end;
        } else if (column->Mandatory) {
            // The usual reject: reported here, as a thrown failure would be,
            // without the cost of unwinding once per rejected record.
            ReportError(InvalidRecordText(column->Name, record));
            return;
        }
    }
    TRecordLogAnalyzer::ProcessRecord(record);
}

// --- TSysErrorLogAnalyzer

TSysErrorLogAnalyzer::TSysErrorLogAnalyzer()
{
    SetSeparator(QStringLiteral("\r\n\r\n"));

    auto* time = AddColumn(std::make_unique<TDateTimeLogColumn>(QStringLiteral("Time")));
    time->SetExpression(QStringLiteral(
        "[0-9]?[0-9]-[0-9]?[0-9]-[0-9][0-9][0-9][0-9] *[0-9]?[0-9]:[0-9][0-9]:[0-9][0-9] [ap][m]?"));
    time->FormatSettings.DateSeparator = QLatin1Char('-');
    time->FormatSettings.ShortDateFormat = QStringLiteral("m-d-yyyy");
    time->FormatSettings.TimeSeparator = QLatin1Char(':');
    time->FormatSettings.TimeAMString = QStringLiteral("am");
    time->FormatSettings.TimePMString = QStringLiteral("pm");
    time->FormatSettings.ShortTimeFormat = QStringLiteral("h:mm:ss AMPM");
    time->FormatSettings.DecimalSeparator = QLatin1Char('.');

    // The module name after the colon. An empty match of "[^: ]*" at the
    // colon would leave every Id empty, so the value takes one character
    // at least.
    auto* id = AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Id")));
    id->SetExpression(QStringLiteral(":[^\r\n]*"));
    id->SetSubExpression(QStringLiteral("[^: ]+"));

    struct Number {
        const char* name;
        const char* expression;
        bool mandatory;
    };
    for (const Number& n : {Number{"Severity", "Severity = [0-9]+", true}, Number{"Locus", "Locus = [0-9]+", false},
                            Number{"Class", "Class = [0-9]+", false}}) {
        auto* column = AddColumn(std::make_unique<TIntegerLogColumn>(QString::fromLatin1(n.name)));
        column->SetExpression(QString::fromLatin1(n.expression));
        column->SetSubExpression(QStringLiteral("[0-9]+"));
        column->Mandatory = n.mandatory;
    }

    // The message: the first line that is not empty after the numbers (an
    // expression that admits an empty match would find the empty text at
    // the line break that always follows them).
    auto* info = AddColumn(std::make_unique<TStringLogColumn>(QStringLiteral("Info")));
    info->SetExpression(QStringLiteral("[^\r\n]+"));
}
