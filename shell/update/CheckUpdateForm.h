#pragma once
// "Updates...": fetches the edition's update file from the maker's site and
// tells whether a newer version exists; "Update" then opens the download
// page (nothing of the file is run or opened). A manual check shows the
// window at once; an automatic one stays hidden, shows the window only
// when there is news, and otherwise frees itself.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;
class TAsyncGetPage;
class TGoToWeb;

class TCheckUpdateForm : public QDialog {
    Q_OBJECT
public:
    // key: the console's registry store, whose "Updates" settings say
    // where the files and the download page are.
    explicit TCheckUpdateForm(QString key, QWidget* parent = nullptr);
    ~TCheckUpdateForm() override;

    void SetAutoCheck(bool on);
    // Called when the user clicks the automatic-check box.
    std::function<void(bool on)> OnAutoCheckChange;
    // The installed version (the program's own by default).
    void SetInstalledVersion(const QString& version) { installed_ = version; }
    QString InstalledVersion() const { return installed_; }
    // Further trusted roots for the fetch (tests bring their own CA).
    void SetCAFile(const QString& path);

    bool AutoMode() const { return autoMode_; }
    bool Finished() const { return finished_; }
    QLabel* TopLabel() const { return topLabel_; }
    QLabel* CenterLabel() const { return centerLabel_; }
    QPushButton* UpdateButton() const { return update_; }
    QCheckBox* AutoCheckBox() const { return autoCheck_; }
    TGoToWeb* GoToWeb() const { return web_; }
    QTimer* CloseTimer() const { return closeTimer_; }

    // Opens the download page and closes the window.
    void UpdateClicked();
    // How the download page is opened (the desktop's browser by default).
    std::function<bool(const QString& url)> OpenUrl;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    friend void StartUpdateCheck(TCheckUpdateForm* form, const QString& edition, bool automatic);
    void Fetch();
    void FetchEnded();
    void CloseTimerTick();

    QString key_;
    QString installed_;
    QString edition_;
    QString caFile_;
    bool fetchOnShow_ = false;
    bool autoMode_ = false;
    bool finished_ = false;
    bool fetchStarted_ = false;
    QLabel* topLabel_;
    QLabel* centerLabel_;
    QCheckBox* autoCheck_;
    QPushButton* update_;
    TGoToWeb* web_;
    QTimer* closeTimer_;
    std::shared_ptr<TAsyncGetPage> thread_;
};

// Manual: shows the window modally, its showing starts the fetch. Automatic:
// starts the fetch with the window hidden; the form then frees itself when
// the check ends without news (it must be made with new, and is not the
// caller's to delete any more).
void StartUpdateCheck(TCheckUpdateForm* form, const QString& edition, bool automatic);

// The main window's first activation: when the options ask for it and the
// check is due, starts an automatic check (parent owns the window until it
// frees itself) and stores today as "Last Checked". Returns the form, null
// when no check was due.
TCheckUpdateForm* RunFirstActivationCheck(const QString& key, bool enabled, int everyDays, QWidget* parent,
                                          const std::function<void(TCheckUpdateForm&)>& prepare = {});
