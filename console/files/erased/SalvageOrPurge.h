#pragma once
// Salvage or purge of the selected entries of an erased-files list through
// the client library, entry by entry, with progress in a label and a bar.
// A salvaged file whose name is in use asks for another name (TRenDlg)
// until the name is free, Skip or Cancel; a failed call asks OK or Abort.
#include "netware/Connections.h"

#include <QString>
#include <functional>

class QLabel;
class QProgressBar;
class TNWErasedListView;

// The questions the operation asks; empty members ask with the message box
// and the rename dialog (tests answer them instead of a user).
struct TSalvageQuestions {
    // The error text; true for OK (go on), false for Abort.
    std::function<bool(const QString& message)> error;
    // The name in use; the answer (TRenDlg::Result) and the new name.
    std::function<int(const QString& name, QString& newName)> rename;
    // A Yes/No question of the "Deleted" tab; true for Yes.
    std::function<bool(const QString& question)> confirm;
};
// The question through questions.confirm, or a message box.
bool AskErasedConfirmation(const TSalvageQuestions& questions, const QString& question);

// False when at least one error was answered with OK; true otherwise (also
// after Abort or Cancel, or when the operation could not start). A salvaged
// file gets its creator and dates back when restoreCreator is set.
bool SalvageOrPurgeFiles(ConnRef connRef, const QString& dirPath, TNWErasedListView& view, bool purge,
                         bool restoreCreator, QProgressBar* progressBar, QLabel* infoLabel,
                         const TSalvageQuestions& questions);
