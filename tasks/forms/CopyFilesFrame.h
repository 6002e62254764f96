#pragma once
// The Software page: the copy direction, the source and destination
// folders (one on the workstation, one on the servers), masks, copy
// options and the console commands run before and after the copy.
#include "tasks/forms/TaskOptionsForm.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TTaskEditMenu;
class TTaskSoftware;

class TfrmCopyFiles : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmCopyFiles(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskSoftware& task);
    void SaveTo(TTaskSoftware& task) const;

    // The browse buttons: the local folder browser for the workstation's
    // side, the server directory chooser for the server's.
    void BrowseSource();
    void BrowseDestination();
    // The source or destination field when it names a server folder.
    bool SourceIsOnServer() const;

    QRadioButton* ToServerButton() const { return toServer_; }
    QRadioButton* FromServerButton() const { return fromServer_; }
    QLabel* InfoLabel() const { return info_; }
    QLineEdit* SourceEdit() const { return source_; }
    QLineEdit* DestinationEdit() const { return destination_; }
    QComboBox* MasksBox() const { return masks_; }
    QCheckBox* SubdirsBox() const { return subdirs_; }
    QCheckBox* ConvertNamesBox() const { return convert_; }
    QCheckBox* CreateDestinationBox() const { return create_; }
    QCheckBox* ShellBox() const { return shell_; }
    QPlainTextEdit* CommandsBeforeEdit() const { return before_; }
    QPlainTextEdit* CommandsAfterEdit() const { return after_; }
    TTaskEditMenu* EditMenu() const { return editMenu_; }

    // Asks for a workstation folder; the folder dialog unless replaced.
    std::function<QString(const QString& start, QWidget* parent)> ChooseLocalFolder;

protected:
    void changeEvent(QEvent* event) override;

private:
    void DirectionChanged();
    QWidget* EditInUse() const;
    void Browse(QLineEdit* field, bool serverSide);

    QRadioButton* toServer_;
    QRadioButton* fromServer_;
    QLabel* info_;
    QLineEdit* source_;
    QLineEdit* destination_;
    QComboBox* masks_;
    QCheckBox* subdirs_;
    QCheckBox* convert_;
    QCheckBox* create_;
    QCheckBox* shell_;
    QTabWidget* tabs_;
    QPlainTextEdit* before_;
    QPlainTextEdit* after_;
    TTaskEditMenu* editMenu_;
    bool fromServerShown_ = false;
};
