/*
 * Holds what the task kinds share: the base fields in the file, the abort flag, status lines and
 * the expansion of variables in texts. RunOnServer stores the executor first; after that, status
 * lines reach it and variables the kind does not know are asked of it. Expansion goes from
 * ExpandText through the text processor back into ResolveVariable.
 */
#include "tasks/TaskObject.h"

#include "tasks/TaskExecutor.h"
#include "tasks/TaskFields.h"
#include "tasks/TaskStream.h"

#include <QUuid>

TTaskObject::TTaskObject() : id_(QUuid::createUuid().toString(QUuid::WithBraces).toUpper()), kindCaption_("Base task")
{
    // Task names: letters, digits, '_' and the brackets and braces; '.' is
    // no part of a name here, so "$Server." expands.
    for (int c = 0; c < 256; ++c)
        expander_.SetIdentifierChar(QChar(c), false);
    for (int c = '0'; c <= '9'; ++c)
        expander_.SetIdentifierChar(QChar(c), true);
    // '[' directly follows 'Z' in the character table, so this range takes in the letters and the
    // opening bracket. The next loop does the same with 'z' and '{'.
    for (int c = 'A'; c <= '['; ++c)
        expander_.SetIdentifierChar(QChar(c), true);
    for (int c = 'a'; c <= '{'; ++c)
        expander_.SetIdentifierChar(QChar(c), true);
    for (char c : {']', '}', '_'})
        expander_.SetIdentifierChar(QChar(c), true);
    // The lambda holds this object's address, which is one reason the class must not be copied.
    expander_.Fallback = [this](TTextProcessor& processor, const QString& name, QString& value) {
        ResolveVariable(processor, name, value);
    };
}

TTaskObject::~TTaskObject() = default;

void TTaskObject::GetVariable(const QString&, QString& value)
{
    // Empty means "not known here" and sends ResolveVariable on to the executor.
    value.clear();
}

const TTaskFields<TTaskObject>& TTaskObject::BaseFields()
{
    static const auto fields = TTaskFields<TTaskObject>()
                                   .String("id", &TTaskObject::id_)
                                   .Strings("servers", &TTaskObject::Servers)
                                   .Flag("active server only", &TTaskObject::ActiveServerOnly)
                                   .Flag("one-time", &TTaskObject::OneTime)
                                   .Flag("close window after run", &TTaskObject::CloseWindowAfterRun)
                                   .Flag("confirm run", &TTaskObject::ConfirmRun)
                                   .Flag("confirm server list", &TTaskObject::ConfirmServerList)
                                   .Byte("server selection", &TTaskObject::ServerSelection, TaskSignatureB);
    return fields;
}

void TTaskObject::SaveToStream(TTaskWriter& stream) const
{
    BaseFields().Write(*this, stream);
}

void TTaskObject::LoadFromStream(TTaskReader& stream, std::uint32_t signature)
{
    // Base fields come first in the file, so a kind's own fields can be read only after this.
    BaseFields().Read(*this, stream, signature);
    // Files of the first signature choose by whether the task names servers.
    if (signature == TaskSignatureA)
        ServerSelection = Servers.isEmpty() ? TServerSelection::AllAttached : TServerSelection::TaskList;
}

void TTaskObject::Abort()
{
    // The flag is atomic, so another thread may set it during a run. Nothing in this class clears
    // it, so an aborted object stays aborted.
    aborted_ = true;
}

void TTaskObject::RunOnServer(const QString&, TTaskExecutor* executor)
{
    // The pointer is kept after the call and not owned; the executor must outlive later status
    // lines and expansions.
    executor_ = executor;
}

void TTaskObject::ReportStatus(const QString& text)
{
    if (executor_)
        executor_->SetStatus(text);
}

void TTaskObject::ResolveVariable(TTextProcessor&, const QString& name, QString& value)
{
    GetVariable(name, value);
    // A kind's variable that is known but has empty text is also asked of the executor.
    if (value.isEmpty() && executor_)
        executor_->GetVariable(name, value);
}

void TTaskObject::ExpandLines(QStringList& lines)
{
    expander_.ProcessLines(lines);
}

void TTaskObject::ExpandText(const QString& text, QString& result)
{
    QStringList lines = SplitTaskLines(text);
    ExpandLines(lines);
    // Joining ends the last line with CR LF too, and the trimming takes it off again: " a\nb "
    // becomes " a\r\nb \r\n" and then "a\r\nb". Breaks between lines stay, and text of blanks
    // alone gives an empty result.
    const QString joined = JoinTaskLines(lines);
    qsizetype start = 0;
    qsizetype end = joined.size();
    while (start < end && joined[start].unicode() <= ' ')
        ++start;
    while (end > start && joined[end - 1].unicode() <= ' ')
        --end;
    result = joined.mid(start, end - start);
}

QString TTaskObject::ExpandText(const QString& text)
{
    QString result;
    ExpandText(text, result);
    return result;
}
