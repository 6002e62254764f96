#pragma once
// The open dialog with notifications: the file type, folder and selection
// changing, the file being confirmed, and the dialog being shown (placed
// centred horizontally, at one third of the screen's free height). Qt's
// own file dialog is used so the notifications and placement work the
// same on every desktop.
#include <QFileDialog>
#include <QStringList>

class TCustomOpenDialog : public QFileDialog {
    Q_OBJECT
public:
    explicit TCustomOpenDialog(QWidget* parent = nullptr);

    // 1-based index of the file type chosen before the dialog runs.
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index);
    // 1-based index of the file type shown now; starts at FilterIndex.
    int CurFilterIndex() const { return curFilterIndex_; }
    // Place the dialog when it is shown (on by default).
    bool Center() const { return center_; }
    void SetCenter(bool on) { center_ = on; }

    // Sets the text of one of the dialog's labels or buttons.
    void SetControlText(QFileDialog::DialogLabel control, const QString& text);

    int exec() override;
    void open() override;

Q_SIGNALS:
    // CurFilterIndex changed (a different file type was picked).
    void typeChanged(int curFilterIndex);
    void folderChanged(const QString& folder);
    void selectionChanged(const QString& path);
    // The user confirmed these files.
    void fileOK(const QStringList& files);
    // The dialog has been placed and shown.
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Prepare();
    void OnFilterSelected(const QString& filter);

    int filterIndex_ = 1;
    int curFilterIndex_ = 1;
    bool center_ = true;
};
