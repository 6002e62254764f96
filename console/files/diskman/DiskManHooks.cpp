/*
 * Fills the page's hooks with real message boxes and dialogs. Each call builds its dialog on the
 * stack, runs it modally and turns the outcome into the hook's return value, with an empty string,
 * false or an id for a cancelled picker. isLinuxServer is left unset here, since its answer comes
 * from the page, which sets it afterwards.
 */
#include "console/files/diskman/DiskManHooks.h"

#include "console/files/diskman/ChangeDateDlg.h"
#include "console/files/diskman/MaxDirSizeDlg.h"
#include "console/files/diskman/MountVolDlg.h"
#include "console/widgets/GetOwnerDlg.h"

#include "shell/files/views/FileMaskDlg.h"
#include "shell/files/views/GotoDirDlg.h"
#include "shell/files/views/NWPathComboBox.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>

namespace {
const QString Title = QStringLiteral("Disk Manager");

// Message texts of the page separate lines with a carriage return: "Directory no longer
// exists\rSYS:OLD" is shown on two lines.
QString Lines(const QString& text)
{
    return QString(text).replace(u'\r', u'\n');
}
} // namespace

TDiskManHooks TDiskManHooks::Dialogs(QWidget* parent, IKLShell* shell, const QString& registryKey)
{
    // The lambdas hold a copy of this guarded pointer, so a hook called after the parent is gone
    // sees null instead of a dangling widget.
    QPointer<QWidget> owner(parent);
    TDiskManHooks h;
    h.confirm = [owner](const QString& text) {
        return QMessageBox::question(owner, Title, Lines(text)) == QMessageBox::Yes;
    };
    h.warn = [owner](const QString& text) { QMessageBox::warning(owner, Title, Lines(text)); };
    h.error = [owner](const QString& text) { QMessageBox::critical(owner, Title, Lines(text)); };
    h.errorOrAbort = [owner](const QString& text) {
        return QMessageBox::critical(owner, Title, Lines(text), QMessageBox::Ok | QMessageBox::Abort) ==
               QMessageBox::Ok;
    };
    h.pickOwner = [owner, shell](const TOwnerRequest& r) {
        TGetOwnerDlg dialog(shell, owner);
        TOwnerChoice choice;
        // The dialog's third argument is the reverse of the directory flag, hence the negation.
        choice.id = dialog.Show(r.ref, r.caption, !r.directory, r.currentName, r.path);
        choice.subdirectories = dialog.ForSubdirectories();
        return choice;
    };
    h.pickDate = [owner](std::uint32_t& dateTime, const TDateRequest& r) {
        TChangeDateDlg dialog(owner ? owner->window() : nullptr);
        dialog.SetTimeShown(r.timeShown);
        dialog.PlaceAt(r.placeAt);
        return dialog.Execute(dateTime, r.caption, r.path);
    };
    h.pickMaxSize = [owner](int& kb, int incrementKb) {
        TMaxDirSizeDlg dialog(owner);
        dialog.SetIncrement(incrementKb);
        dialog.SetValue(kb);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        // Written back only after acceptance, so a cancelled dialog leaves the caller's value as
        // it was.
        kb = dialog.Value();
        return true;
    };
    h.pickMountVolume = [owner, registryKey] {
        TMountVolDlg dialog(registryKey, owner);
        return dialog.exec() == QDialog::Accepted ? dialog.VolumeName() : QString();
    };
    h.pickMask = [owner](const QString& title) {
        TFileMaskDlg dialog(owner ? owner->window() : nullptr);
        dialog.setWindowTitle(title);
        return dialog.exec() == QDialog::Accepted ? dialog.Mask() : QString();
    };
    h.pickGotoDir = [owner](ConnRef ref, const QString& basePath, const QString& shown) {
        TGotoDirDlg dialog(owner);
        dialog.EdPath()->SetConnRef(ref);
        dialog.EdPath()->SetBaseDir(basePath);
        return dialog.Execute(shown);
    };
    return h;
}
