#pragma once
// The Configuration page's "Search Path" sub-page: the server's search
// paths as the agent reports them, added and removed on the running server
// and, when asked, kept in step in SYS:SYSTEM\AUTOEXEC.NCF as
// "SEARCH ADD " lines.
#include "shell/ConfigSubPage.h"

#include <QDialog>
#include <QMessageBox>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QTreeWidget;

class TAddSearchPathDlg : public QDialog {
    Q_OBJECT
public:
    // connRef: the server whose folders the path box completes.
    explicit TAddSearchPathDlg(QWidget* parent = nullptr, int connRef = 0);
    QComboBox* PathBox() const { return pathBox_; }
    QCheckBox* AddToAutoexec() const { return addToAutoexec_; }
    // What OK does: a "\" at the end, the text into the history.
    void Confirm();

private:
    QComboBox* pathBox_;
    QCheckBox* addToAutoexec_;
};

class TSearchPathForm : public TConfigSubPage {
    Q_OBJECT
public:
    static constexpr int MaxPathLength = 79;

    explicit TSearchPathForm(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                             std::shared_ptr<IKLConnection> connection = {});
    QString Kind() const override { return subpage::SearchPath; }
    void Show(const TConfigNode& node) override { Load(node.connRef); }
    void Load(int connRef);

    void AddPath();
    void DeleteSelected();
    QTreeWidget* PathView() const { return pathView_; }
    QStringList Rows() const; // "No|Type|Path"

    // The dialog, shown until it is confirmed with a path that may be sent
    // or cancelled (tests fill it instead).
    std::function<bool(TAddSearchPathDlg& dialog)> RunDialog;
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> Ask;
    std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)> Warn;

private:
    void AddRow(int number, const QString& path, bool dos);
    void UpdateActions();

    QTreeWidget* pathView_;
    QAction* aAddPath_;
    QAction* aDelSearchPath_;
    int connRef_ = 0;
    bool loaded_ = false;
};
