#pragma once
// "Keyboard Scripts" under Configuration > Tovik Tools: the scripts of the
// console-automation module TAVOR on the selected server (".ACE" files in
// SYS:SYSTEM). Installs and loads the module; lists, creates, renames and
// removes scripts; edits their steps; and has the module play, encode and
// decode a script through console commands beginning with "!".
#include "shell/ConfigSubPage.h"
#include "netware/Connections.h"

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QStackedWidget;
class TScrList;

class TTavorPage : public TConfigSubPage {
    Q_OBJECT
public:
    enum class Sheet { Install, Ctrl, ToOld };
    static const QString InfoText;

    explicit TTavorPage(QWidget* owner = nullptr, std::shared_ptr<IKLShell> shell = {},
                        std::shared_ptr<IKLConnection> connection = {});
    ~TTavorPage() override;

    QString Kind() const override { return subpage::Scripts; }
    // A new reference reloads the page; the same one again does nothing.
    void Show(const TConfigNode& node) override { SetConnRef(node.connRef); }
    void SetConnRef(int connRef);
    bool CanPrint() const override { return false; }
    void Print() override {}

    void Reload();
    void Install();
    void LoadModule();
    void UnloadModule();
    void NewScript();
    void RemoveScript();
    void PlayScript();
    // Encode (true) or decode the selected script.
    void SetEncoded(bool encoded);
    void Unlock();
    // Renames the selected script; the list keeps the old name when the
    // server refuses.
    void RenameSelected(const QString& newName);
    void SaveScript();
    void InsertStep(int kind);
    void DeleteStep();

    // A name that can go into a console line: no blanks, ";" or control
    // characters, not empty.
    static bool IsPlainScriptName(const QString& name);

    Sheet CurrentSheet() const;
    QListWidget* Scripts() const { return scripts_; }
    TScrList* Steps() const { return steps_; }
    QWidget* EditorPanel() const { return macroPanel_; }
    QWidget* DownPanel() const { return downPanel_; }
    QPushButton* UnlockButton() const { return btnUnlock_; }
    QLabel* ScriptLabel() const { return scriptLabel_; }
    QCheckBox* AddToAutoexec() const { return cbAutoexec_; }
    QCheckBox* LoadAfterInstall() const { return cbLoad_; }
    QAction* Action(const QString& name) const;
    QString SelectedScript() const;
    bool SelectScript(const QString& name);

    // Seams for tests: questions, error texts, the console lines sent.
    std::function<bool(const QString& question)> Confirm;
    std::function<void(const QString& text)> ShowError;
    std::function<void(const QStringList& lines)> SendCommands;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillScripts();
    void UpdateLoadActions();
    void UpdateActions();
    void ScriptSelected();
    // False (after "Cant write script %s") when the steps could not be saved.
    bool SaveIfModified();
    void ScriptRenamed(QListWidgetItem* item);
    QListWidgetItem* ItemNamed(const QString& name) const;
    void UpdateItemImage(QListWidgetItem* item);

    int ref_ = 0;
    bool filling_ = false;
    QString shownScript_; // whose steps the step list holds
    QStackedWidget* pages_;
    QWidget* installSheet_;
    QWidget* ctrlSheet_;
    QWidget* toOldSheet_;
    QWidget* downPanel_;
    QListWidget* scripts_;
    QLabel* infoLabel_;
    QWidget* macroPanel_;
    QLabel* scriptLabel_;
    QLabel* encryptedLabel_;
    QPushButton* btnUnlock_;
    TScrList* steps_;
    QCheckBox* cbAutoexec_;
    QCheckBox* cbLoad_;
    QMenu* insertMenu_;
    QList<QAction*> actions_;
};

// Registers the sub-page kind (the program body, once).
void RegisterScriptsPage(TConfigSubPages& subPages);
