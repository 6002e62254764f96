#pragma once
// The questions, messages and pickers of the disk manager page, as
// replaceable calls: the page's defaults show message boxes and the
// dialogs, tests answer them in place.
#include "netware/Connections.h"

#include <QString>

#include <cstdint>
#include <functional>

class IKLShell;
class QObject;
class QWidget;

struct TOwnerRequest {
    ConnRef ref = 0;
    QString caption;
    bool directory = false; // offers "Set for all subdirectories and files"
    QString currentName;
    QString path;
};

struct TOwnerChoice {
    std::int64_t id = -1; // -1: cancelled
    bool subdirectories = false;
};

struct TDateRequest {
    QString caption;
    QString path;
    QObject* placeAt = nullptr; // the clicked control, or an action / null
    bool timeShown = true;
};

struct TDiskManHooks {
    // Yes / No; true for Yes.
    std::function<bool(const QString& text)> confirm;
    // A warning with OK.
    std::function<void(const QString& text)> warn;
    // An error with OK.
    std::function<void(const QString& text)> error;
    // An error with OK and Abort; true for OK (go on).
    std::function<bool(const QString& text)> errorOrAbort;

    std::function<TOwnerChoice(const TOwnerRequest& request)> pickOwner;
    // dateTime: packed DOS date and time; true when changed.
    std::function<bool(std::uint32_t& dateTime, const TDateRequest& request)> pickDate;
    // kb: the shown limit in, the chosen one out (-1, 0 or a size).
    std::function<bool(int& kb, int incrementKb)> pickMaxSize;
    // "" when cancelled.
    std::function<QString()> pickMountVolume;
    // A mask for "Select files" / "Unselect files"; "" when cancelled.
    std::function<QString(const QString& title)> pickMask;
    // The typed target of "Change directory to..."; "" when cancelled.
    std::function<QString(ConnRef ref, const QString& basePath, const QString& shown)> pickGotoDir;

    // Whether the page's server is a Linux one (the page asks the shell).
    std::function<bool()> isLinuxServer;

    // Message boxes and the real dialogs, owned by parent; the pickers'
    // browsers take the shell's pictures and options (shell may be null).
    static TDiskManHooks Dialogs(QWidget* parent, IKLShell* shell, const QString& registryKey);
};
