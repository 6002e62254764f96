#pragma once
// The trend viewer's log of named operations. While an operation runs,
// every fatal error, error and warning that the calling thread logs
// (LogMessage) is recorded against that thread's innermost operation;
// when the operation ends the log works out the worst kind it received
// and hands the messages to the failure handler (the failure dialog).
// A fatal error aborts the running work at once and ends the program
// after the report.
//
// The program body makes one and installs it as the message sink and the
// operation runner of the foundation (Install), so that LogMessage and
// ExecuteOperation reach it.
#include "foundation/Exception.h"
#include "foundation/ListStorage.h"
#include "foundation/MessageLog.h"
#include "foundation/Operation.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

// Kinds of messages, worst first; also the index of the status picture.
enum TOperationKind : quint8 {
    okCritical = 0,
    okError = 1,
    okError2 = 2,
    okWarning = 3,
    okNoMessage = 4, // the worst kind of an operation without messages
    okStep = 5,      // a progress step, never stored
    okNotice = 6,    // a progress notice, never stored
};
// The kind of a message level; okNoMessage for levels that are not recorded.
TOperationKind OperationKindOfLevel(int level);
// "Critical Error", "Error", "Warning", "Message".
QString OperationKindName(quint8 kind);

// Raised to abort the running operation.
class EOperationAbort : public Exception {
public:
    using Exception::Exception;
};

// One recorded message.
class TOperationItem : public QObject {
    Q_OBJECT
public:
    TOperationItem(quint8 kind, const QString& source, const QString& text, quint32 operation, quintptr threadId)
        : Kind(kind), Text(text), Operation(operation), Source(source), ThreadId(threadId)
    {
    }
    quint8 Kind;
    QString Text;
    quint32 Operation; // the serial of the operation it belongs to
    QString Source;
    quintptr ThreadId;
};

// A plain copy handed to the failure handler.
struct TOperationMessage {
    quint8 kind = okError;
    QString source;
    QString text;
    bool operator==(const TOperationMessage&) const = default;
};

using TFailureHandler = std::function<bool(const QString& name, quint8 worstKind,
                                           const std::vector<TOperationMessage>& messages, bool askContinue)>;

class TOperationLog : public TListStorage {
public:
    TOperationLog();
    // Gives the sink and the runner back to the ones it replaced.
    ~TOperationLog() override;
    TOperationLog(const TOperationLog&) = delete;
    TOperationLog& operator=(const TOperationLog&) = delete;

    // Makes this log the message sink and the operation runner while it
    // lives; a log installed later takes over until it is destroyed.
    void Install();

    bool RunOperation(const TOperationParams& params, const OperationWork& work);
    // Records a message of the calling thread's innermost operation; a
    // fatal error raises EOperationAbort in that thread.
    void AddMessage(int level, const QString& source, const QString& text);
    void StepProgress(const QString& text, const QString& source);
    void ShowProgress(const QString& text, const QString& source);
    void RefreshProgress() {}

    // Shows the report of an operation; reports run on the main thread only.
    void SetFailureHandler(TFailureHandler handler) { failureHandler_ = std::move(handler); }
    // Ends the program after a critical message (FatalAppError without a
    // text unless replaced).
    void SetTerminate(std::function<void()> terminate) { terminate_ = std::move(terminate); }

    int RunningCount() const;
    int StepsDone(quint32 serial) const;
    // The serial of the calling thread's innermost operation; 0 when none.
    quint32 CurrentOperation() const;

private:
    struct Info {
        QString name;
        int steps = 0;
        int stepsDone = 0;
        quintptr threadId = 0;
        quint32 serial = 0;
    };
    // Under the lock.
    const Info* InnermostOf(quintptr threadId) const;
    bool IsRunning(quint32 serial) const;
    // The messages an ending operation reports and clears: its own and those
    // that ended operations opened after it left to it.
    bool BelongsTo(const TOperationItem& item, quint32 serial) const;
    bool Finish(const TOperationParams& params, quint32 serial);

    std::vector<Info> running_;
    quint32 serialCounter_ = 0;
    TFailureHandler failureHandler_;
    std::function<void()> terminate_;
    bool installed_ = false;
    MessageSink previousSink_;
    OperationRunner previousRunner_;
};
