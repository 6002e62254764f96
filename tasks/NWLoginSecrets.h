#pragma once
// A task's stored eDirectory login, read by the task executor before an
// unattended run: HKEY_LOCAL_MACHINE "SOFTWARE\Tovik\QuickTask", value
// <task id> + "0", the record "User|Password|Tree" sealed by the
// credential store.
//
// The record splits at its first and its last "|", so a password holding
// "|" comes back whole; user and tree must not hold one (the account
// dialog refuses it).
#include <QString>

struct TLoginRecord {
    QString User;
    QString Password;
    QString Tree;
};
QString EncodeLoginRecord(const TLoginRecord& record);
// False for a text with fewer than two "|".
bool DecodeLoginRecord(const QString& text, TLoginRecord& record);

class TNWLoginSecrets {
public:
    static QString KeyPath();

    const QString& TaskId() const { return taskId_; }
    void SetTaskId(const QString& id);
    bool Modified() const { return modified_; }

    QString Tree;
    QString User;
    QString Password;

    // True when the task's login was read: false without id, without a
    // value, or for a box that does not open or read (the fields then stay
    // as they were).
    bool Load();
    // False without an id; registry and credential failures throw.
    bool Save();
    // A missing value is no error.
    void Delete();

private:
    QString ValueName() const { return taskId_ + QLatin1Char('0'); }

    QString taskId_;
    bool modified_ = true;
};
