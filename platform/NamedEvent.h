#pragma once
// A manual-reset event with a name, shared by the processes of one user
// ("KL6_Sync_Event": the monitor sets it when its start-up is complete,
// the programs that started it wait for it).
//
// The state is a small file in paths::runtimeFolder(), replaced as a whole
// (temporary file + rename) on every change. "Set" records the setter's
// pid, process start time and boot id, and counts only while that process
// lives: an owner that crashes or ends leaves the event unset, and a reused
// pid does not revive it. A reset by any process clears it.
//
// The file name is the event name with every character outside
// [A-Za-z0-9._-] written as %XX (UTF-8 bytes) plus ".event", so every
// name stays inside the folder and different names get different files.
// The file stays when the programs end; it holds no data beyond the state.
#include <QString>

#include <optional>
#include <stdexcept>

namespace platform {

class NamedEventError : public std::runtime_error {
public:
    explicit NamedEventError(const QString& message);
};

class NamedEvent {
public:
    // Creates the event unset when it does not exist, else opens it with
    // its state. Throws NamedEventError for an empty name or when the
    // runtime folder or the file cannot be made.
    static NamedEvent createOrOpen(const QString& name);
    // Opens an existing event; nullopt when there is none of that name.
    static std::optional<NamedEvent> open(const QString& name);
    // The state file of the event with that name (it need not exist).
    static QString filePathFor(const QString& name);

    const QString& name() const { return name_; }
    const QString& filePath() const { return filePath_; }

    // Both throw NamedEventError when the state cannot be written.
    void set();
    void reset();
    bool isSet() const;
    // True when the event is set or becomes set within timeoutMs
    // (0: just test; negative: no limit). Wakes as soon as another
    // process sets it.
    bool wait(int timeoutMs) const;

private:
    NamedEvent(QString name, QString filePath);

    QString name_;
    QString filePath_;
};

} // namespace platform
