#pragma once
// TInstallNLMForm: the page shown in place of a server page when the
// selected NetWare server runs no agent. It explains why the console needs
// KLAGENT and offers to load it now (optionally adding it to AUTOEXEC.NCF)
// or never on this server.
#include <QWidget>

#include <memory>

class IKLShell;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

class TInstallNLMForm : public QWidget {
    Q_OBJECT
public:
    static const char* const LibInfoText;

    // shell: where the agent is installed and the server refreshed.
    explicit TInstallNLMForm(std::shared_ptr<IKLShell> shell, QWidget* parent = nullptr);

    // Makes the sheet the active one and updates the header.
    void ShowPage(QWidget* sheet);
    QWidget* InstallSheet() const { return installSheet_; }
    // "Continue...": loads the agent or refreshes the server, then writes
    // the server's never-load setting; a failed load's error passes on
    // after the setting was written.
    void Continue();

    QLabel* Header() const { return header_; }
    QRadioButton* LoadButton() const { return load_; }
    QRadioButton* NeverButton() const { return never_; }
    QCheckBox* AutoexecBox() const { return autoexec_; }
    QPushButton* ContinueButton() const { return continue_; }

private:
    void PageChanged();

    std::shared_ptr<IKLShell> shell_;
    QStackedWidget* pages_;
    QWidget* installSheet_;
    QLabel* header_;
    QLabel* logo_;
    QRadioButton* load_;
    QCheckBox* autoexec_;
    QRadioButton* never_;
    QPushButton* continue_;
};
