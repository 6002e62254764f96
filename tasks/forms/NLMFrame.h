#pragma once
// The NLM Update page: the module to copy (a workstation path), the server
// folder it goes to, and whether it is reloaded, loaded and added to
// AUTOEXEC.NCF.
#include "tasks/forms/TaskOptionsForm.h"

class QCheckBox;
class QLineEdit;
class QToolButton;
class TNWPathComboBox;
class TTaskNLM;

class TfrmNLM : public TTaskOptionsForm {
    Q_OBJECT
public:
    explicit TfrmNLM(QWidget* parent = nullptr);

    bool IsValid() const override;
    void LoadFrom(const TTaskNLM& task);
    void SaveTo(TTaskNLM& task) const;

    // A module chosen by the file dialog: the text, first in the list.
    void TakeSourceFile(const QString& path);
    // The server folder through the directory chooser.
    void BrowseDestination();

    TNWPathComboBox* SourceBox() const { return source_; }
    QLineEdit* DestinationEdit() const { return destination_; }
    QToolButton* SourceButton() const { return sourceButton_; }
    QToolButton* DestinationButton() const { return destinationButton_; }
    QCheckBox* ReloadBox() const { return reload_; }
    QCheckBox* LoadBox() const { return load_; }
    QCheckBox* AutoexecBox() const { return autoexec_; }

private:
    void BrowseSource();

    TNWPathComboBox* source_;
    QLineEdit* destination_;
    QToolButton* sourceButton_;
    QToolButton* destinationButton_;
    QCheckBox* reload_;
    QCheckBox* load_;
    QCheckBox* autoexec_;
};
