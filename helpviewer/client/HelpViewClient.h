#pragma once
// The caller's side of a HelpView object: one Vuedoc process of its own,
// reached over the session bus.
#include <QString>
#include <QVariant>

#include <memory>
#include <stdexcept>

namespace helpview {

class HelpViewError : public std::runtime_error {
public:
    enum class Kind {
        NoBus,          // no session bus to talk on
        NotRegistered,  // no service file names Vuedoc
        CannotStart,    // the registered program did not start or serve its object
        CallFailed,     // the object answered a call with an error
    };
    HelpViewError(Kind kind, const QString& message);
    Kind kind() const { return m_kind; }
    // The failures that registering Vuedoc again may cure.
    bool isServerError() const { return m_kind == Kind::NotRegistered || m_kind == Kind::CannotStart; }

private:
    Kind m_kind;
};

class HelpViewObject {
public:
    // Starts a Vuedoc process as registered and waits until it serves its
    // object (at most timeoutMs); throws HelpViewError.
    static std::unique_ptr<HelpViewObject> create(int timeoutMs = 10000);

    // Releases the object; the Vuedoc process then ends.
    ~HelpViewObject();
    HelpViewObject(const HelpViewObject&) = delete;
    HelpViewObject& operator=(const HelpViewObject&) = delete;

    // Shows help: the window's number for display commands, 0 when the
    // viewer could not display it, kNoHelp (-1) when the help file cannot
    // be shown, kServerUnavailable when the process has gone. Data is a
    // number, or text for the commands that take text. Caller is passed on
    // unused. Throws HelpViewError (CallFailed) for other bus failures.
    qint32 HHelpA(quint32 caller, const QString& file, qint32 command, const QVariant& data = 0);

    // "<help file>::/<topic>" of the help window shown last; empty when none.
    QString currentTopic();

    qint64 processId() const { return m_pid; }
    QString service() const { return m_service; }

private:
    HelpViewObject(QString service, qint64 pid);

    QString m_service;
    qint64 m_pid;
};

} // namespace helpview
