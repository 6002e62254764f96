/*
 * Drives the page on which a server's keyboard scripts are listed, edited, renamed, encoded and
 * played. A new connection runs Reload, which picks one of three sheets by server version and by
 * whether TAVOR.NLM is in SYS:SYSTEM, then refills the script list. Selecting a row runs
 * ScriptSelected, which saves the previous script before it loads the next into the step list.
 * filling_ mutes the list's signals while the code itself changes rows, and shownScript_ names the
 * script whose steps are in view. Playing and encoding are done on the server through console
 * commands, so edits are written to the file before either starts.
 */
#include "console/pages/scripts/TavorPage.h"

#include "console/pages/scripts/ScrList.h"
#include "console/pages/scripts/ScriptFiles.h"
#include "console/pages/scripts/ToolModules.h"
#include "console/pages/scripts/ToolSheets.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DirectoryListing.h"
#include "netware/NlmMgr.h"
#include "netware/RefHandle.h"
#include "netware/ServerOperations.h"
#include "netware/Volumes.h"
#include "netware/client/ServerFiles.h"
#include "ui/BusyCursor.h"
#include "ui/WidgetActions.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString ModuleName = QStringLiteral("TAVOR");
// The result of the last IsScriptEncoded call for the row, kept so that selecting a script needs
// no further read of its first byte.
constexpr int EncodedRole = Qt::UserRole + 1;
// The file's name on the server. It stays the old name while the row's text is being edited, which
// is how ScriptRenamed knows what to rename.
constexpr int NameRole = Qt::UserRole + 2;
constexpr int EncodeWaitMs = 3000;

} // namespace

const QString TTavorPage::InfoText = QStringLiteral(
    "Keyboard scripter (tavor.nlm) allows to create and play simple scripts allowing automating some modules. The "
    "script consist of sequence of keys to be played on specific NetWare screens. The NLM also adds set of new console "
    "commands begin with '!'. Type !help on console to see list of all tavor.nlm commands.");

TTavorPage::TTavorPage(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    // The module table outlives the page, so the entry is added only when it isn't there yet; a
    // second page finds the first one's entry.
    if (!NlmMgr().FindNlm(ModuleName, 0))
        NlmMgr().AddNlm(ModuleName, QStringLiteral("TAVOR.NLM"), QString(), 3.12);
    Confirm = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ShowError = [this](const QString& t) { QMessageBox::critical(this, QStringLiteral("Error"), t); };
    // The lambda reads ref_ when it is called, not here, so commands go to the server the page
    // shows at that moment.
    SendCommands = [this](const QStringList& lines) { ExecuteConsoleCommands(ConnRef(ref_), lines); };

    auto* load = AddWidgetAction(this, "ALoad", QStringLiteral("Load TAVOR.NLM"));
    auto* unload = AddWidgetAction(this, "AUnload", QStringLiteral("Unload TAVOR.NLM"));
    auto* create = AddWidgetAction(this, "ANew", QStringLiteral("New"));
    create->setToolTip(QStringLiteral("Create new keyboard script"));
    auto* remove = AddWidgetAction(this, "ARemove", QStringLiteral("Remove"));
    remove->setToolTip(QStringLiteral("Remove keyboard script"));
    auto* play = AddWidgetAction(this, "aPlay", QStringLiteral("Play"));
    play->setToolTip(QStringLiteral("Play script"));
    auto* save = AddWidgetAction(this, "ASave", QStringLiteral("Save"));
    save->setToolTip(QStringLiteral("Save script"));
    auto* del = AddWidgetAction(this, "ADel", QStringLiteral("Delete"));
    del->setToolTip(QStringLiteral("Delete line"));
    auto* addText = AddWidgetAction(this, "AAddTxt", QStringLiteral("&Text"));
    addText->setToolTip(QStringLiteral("Add plain text"));
    auto* addKey = AddWidgetAction(this, "AAddKey", QStringLiteral("&Function Key"));
    addKey->setToolTip(QStringLiteral("Add function key"));
    auto* addDelay = AddWidgetAction(this, "AAddDelay", QStringLiteral("&Delay"));
    addDelay->setToolTip(QStringLiteral("Add delay in seconds"));
    auto* addScreen = AddWidgetAction(this, "AAddScreen", QStringLiteral("&Screen"));
    addScreen->setToolTip(QStringLiteral("Add screen name"));
    auto* lock = AddWidgetAction(this, "btnLockUnlock", QStringLiteral("Encrypted"));
    lock->setCheckable(true);
    // Action() finds actions by name in this list, and the Update methods use what it returns
    // without a null check. An action enabled or checked by name must therefore be listed here.
    actions_ = {load, unload, create, remove, play, save, del, addText, addKey, addDelay, addScreen, lock};
    connect(load, &QAction::triggered, this, &TTavorPage::LoadModule);
    connect(unload, &QAction::triggered, this, &TTavorPage::UnloadModule);
    connect(create, &QAction::triggered, this, &TTavorPage::NewScript);
    connect(remove, &QAction::triggered, this, &TTavorPage::RemoveScript);
    connect(play, &QAction::triggered, this, &TTavorPage::PlayScript);
    connect(save, &QAction::triggered, this, &TTavorPage::SaveScript);
    connect(del, &QAction::triggered, this, &TTavorPage::DeleteStep);
    connect(addText, &QAction::triggered, this, [this] { InsertStep(TSCItem::Text); });
    connect(addKey, &QAction::triggered, this, [this] { InsertStep(TSCItem::Key); });
    connect(addDelay, &QAction::triggered, this, [this] { InsertStep(TSCItem::Delay); });
    connect(addScreen, &QAction::triggered, this, [this] { InsertStep(TSCItem::Screen); });
    // triggered comes from the user's click and not from setChecked, so the page can set the check
    // mark to match a script without sending a console command.
    connect(lock, &QAction::triggered, this, &TTavorPage::SetEncoded);

    insertMenu_ = new QMenu(QStringLiteral("Insert"), this);
    insertMenu_->addActions({addText, addScreen, addKey, addDelay});
    auto* bar = new QToolBar;
    bar->addActions({create, save, remove});
    bar->addSeparator();
    bar->addAction(play);
    bar->addSeparator();
    auto* insertButton = new QToolButton;
    insertButton->setText(QStringLiteral("Insert"));
    insertButton->setMenu(insertMenu_);
    insertButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(insertButton);
    bar->addActions({del, lock});
    bar->addSeparator();
    bar->addActions({load, unload});

    installSheet_ = ToolInstallSheet(QStringLiteral("TAVOR.NLM"), cbAutoexec_, cbLoad_, [this] { Install(); });
    toOldSheet_ = ToolTextSheet(QStringLiteral("This tool can be run only on NetWare 3.2 or later servers."));

    downPanel_ = NotLoadedPanel(QStringLiteral("TAVOR.NLM"), [this] { LoadModule(); });

    scripts_ = new QListWidget;
    scripts_->setSortingEnabled(true);
    scripts_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    scripts_->setContextMenuPolicy(Qt::ActionsContextMenu);
    scripts_->addActions({create, remove, play});
    scripts_->installEventFilter(this);
    // Rows changed by the code also move the current item. With filling_ set, those moves don't
    // save or load a script halfway through an update.
    connect(scripts_, &QListWidget::currentItemChanged, this, [this] {
        if (!filling_)
            ScriptSelected();
    });
    // itemChanged is emitted for a new icon or data role as well as for an edited caption, so code
    // that sets these on a listed row has to hold filling_ or ScriptRenamed would run.
    connect(scripts_, &QListWidget::itemChanged, this, &TTavorPage::ScriptRenamed);

    macroPanel_ = new QWidget;
    auto* macroBox = new QVBoxLayout(macroPanel_);
    macroBox->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    scriptLabel_ = new QLabel;
    QFont bold = scriptLabel_->font();
    bold.setBold(true);
    scriptLabel_->setFont(bold);
    btnUnlock_ = new QPushButton(QStringLiteral("Unlock Script"));
    connect(btnUnlock_, &QPushButton::clicked, this, &TTavorPage::Unlock);
    header->addWidget(scriptLabel_);
    header->addStretch();
    header->addWidget(btnUnlock_);
    encryptedLabel_ = new QLabel(QStringLiteral("The script is encrypted!"));
    encryptedLabel_->setAlignment(Qt::AlignCenter);
    steps_ = new TScrList;
    steps_->setContextMenuPolicy(Qt::ActionsContextMenu);
    steps_->addActions({addText, addScreen, addKey, addDelay, del});
    steps_->installEventFilter(this);
    connect(steps_, &TScrList::editingChanged, this, &TTavorPage::UpdateActions);
    connect(steps_, &TScrList::stepRefused, this, [this](const QString& reason) { ShowError(reason); });
    macroBox->addLayout(header);
    macroBox->addWidget(encryptedLabel_);
    macroBox->addWidget(steps_, 1);
    infoLabel_ = new QLabel(InfoText);
    infoLabel_->setWordWrap(true);

    auto* right = new QWidget;
    auto* rightBox = new QVBoxLayout(right);
    rightBox->setContentsMargins(0, 0, 0, 0);
    rightBox->addWidget(macroPanel_, 1);
    rightBox->addWidget(infoLabel_);
    auto* split = new QSplitter;
    split->addWidget(scripts_);
    split->addWidget(right);
    split->setStretchFactor(1, 3);
    ctrlSheet_ = new QWidget;
    auto* ctrlBox = new QVBoxLayout(ctrlSheet_);
    ctrlBox->setContentsMargins(0, 0, 0, 0);
    ctrlBox->addWidget(downPanel_);
    ctrlBox->addWidget(split, 1);

    pages_ = new QStackedWidget;
    pages_->addWidget(installSheet_);
    pages_->addWidget(ctrlSheet_);
    pages_->addWidget(toOldSheet_);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(bar);
    main->addWidget(pages_);
    macroPanel_->hide();
    // Has to come after the widgets are built: it reaches downPanel_, and through UpdateActions
    // also scripts_, steps_ and pages_.
    UpdateLoadActions();
}

TTavorPage::~TTavorPage()
{
    // The child widgets still exist here, since QWidget deletes them in its own destructor later.
    // SaveIfModified catches the write error and shows it, so that error doesn't leave the
    // destructor.
    SaveIfModified();
}

QAction* TTavorPage::Action(const QString& name) const
{
    return ActionNamed(actions_, name);
}

TTavorPage::Sheet TTavorPage::CurrentSheet() const
{
    if (pages_->currentWidget() == installSheet_)
        return Sheet::Install;
    return pages_->currentWidget() == toOldSheet_ ? Sheet::ToOld : Sheet::Ctrl;
}

bool TTavorPage::IsPlainScriptName(const QString& name)
{
    // The name is put unquoted into console commands, where a blank would end it early. NEW(1).ACE
    // passes; "MY RUN.ACE" and "A;B.ACE" don't, nor does an empty name.
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c.isSpace() || c == QLatin1Char(';') || c.unicode() < 32 || c.unicode() == 127)
            return false;
    return true;
}

void TTavorPage::SetConnRef(int connRef)
{
    // Setting the same connection again does nothing, so the selection and unsaved steps stay as
    // they are.
    if (connRef == ref_)
        return;
    ref_ = connRef;
    Reload();
}

void TTavorPage::Reload()
{
    BusyCursor busy;
    const ConnRef ref = ConnRef(ref_);
    if (ref) {
        // The step list keeps the connection its script was loaded with, so this save still goes
        // to the old server although ref_ is already the new one. After a failure the flag must be
        // cleared, because ClearScript saves changed steps first and would raise the same error
        // again, uncaught.
        if (!SaveIfModified())
            steps_->SetModified(false); // reported; a new server cannot take them
        steps_->ClearScript();
        shownScript_.clear();
        macroPanel_->hide();
        infoLabel_->show();
        if (IsServerVersionAtLeast(ref, 3, 12)) {
            nwclient::ServerEntry entry;
            // ScriptFilePath serves for the module too, as it lies in the same directory as the
            // scripts. Status 0 means the file is there, which says nothing about whether it is
            // loaded; UpdateLoadActions finds that out.
            pages_->setCurrentWidget(nwclient::StatServerEntry(ScriptFilePath(ref, QStringLiteral("TAVOR.NLM")), entry) == 0
                                         ? ctrlSheet_
                                         : installSheet_);
        } else {
            pages_->setCurrentWidget(toOldSheet_);
        }
    }
    FillScripts();
    // Runs last because it reads the sheet and the selection settled above.
    UpdateLoadActions();
}

void TTavorPage::FillScripts()
{
    // Held for the whole refill: clear(), the new rows and the reset of the current item would
    // otherwise start ScriptSelected or ScriptRenamed.
    filling_ = true;
    scripts_->clear();
    const ConnRef ref = ConnRef(ref_);
    QStringList names;
    if (ref) {
        RefHandle handle(ref);
        if (handle) {
            try {
                ListDirectory(handle.get(), QStringLiteral("*.ACE"), QStringLiteral("SYS:SYSTEM"), false, names);
            } catch (const std::exception& e) {
                // A failed listing is shown and the method goes on with the names it has, so
                // filling_ is still released at the end.
                ShowError(QString::fromUtf8(e.what()));
            }
        }
    }
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setData(NameRole, name);
        scripts_->addItem(item);
        // Opens the file on the server to read its first byte, so filling the list costs one such
        // probe per script.
        UpdateItemImage(item);
    }
    // A refill ends with no selection. Callers that want one back, such as LoadModule and
    // NewScript, select by name afterwards.
    scripts_->setCurrentItem(nullptr);
    filling_ = false;
}

void TTavorPage::UpdateItemImage(QListWidgetItem* item)
{
    const bool encoded = IsScriptEncoded(ConnRef(ref_), item->text());
    // The old value is put back rather than false, because FillScripts calls this with the guard
    // already on and still needs it for the next rows.
    const bool wasFilling = filling_;
    filling_ = true;
    item->setData(EncodedRole, encoded);
    item->setIcon(style()->standardIcon(encoded ? QStyle::SP_DialogNoButton : QStyle::SP_FileIcon));
    filling_ = wasFilling;
}

void TTavorPage::UpdateLoadActions()
{
    const ConnRef ref = ConnRef(ref_);
    if (ref && IsServerVersionAtLeast(ref, 3, 12)) {
        // On a suitable server exactly one of the two actions is enabled; without a connection or
        // on an older server neither is. Other code reads them as state: ALoad enabled means the
        // module can be loaded and isn't, AUnload enabled means it is running.
        const bool loaded = IsNLMLoaded(ref, ModuleName);
        Action(QStringLiteral("AUnload"))->setEnabled(loaded);
        Action(QStringLiteral("ALoad"))->setEnabled(!loaded);
    } else {
        Action(QStringLiteral("AUnload"))->setEnabled(false);
        Action(QStringLiteral("ALoad"))->setEnabled(false);
    }
    downPanel_->setVisible(Action(QStringLiteral("ALoad"))->isEnabled());
    UpdateActions();
}

void TTavorPage::UpdateActions()
{
    const bool selected = scripts_->currentItem() != nullptr;
    const bool editing = steps_->Editing();
    const bool moduleActions = ref_ && CurrentSheet() != Sheet::ToOld;
    Action(QStringLiteral("ARemove"))->setEnabled(selected);
    Action(QStringLiteral("aPlay"))->setEnabled(selected && moduleActions);
    Action(QStringLiteral("ASave"))->setEnabled(selected && steps_->Modified());
    Action(QStringLiteral("ADel"))->setEnabled(selected && steps_->StepCount() > 0 && !editing);
    // An encoded script has its step list hidden by ScriptSelected, so isVisible() also keeps
    // steps from being added to a script that can't be shown.
    for (const char* name : {"AAddTxt", "AAddKey", "AAddDelay", "AAddScreen"})
        Action(QLatin1String(name))->setEnabled(selected && !editing && steps_->isVisible());
    // Encoding and decoding are commands of the module itself, so the lock needs it loaded, which
    // the state of AUnload tells.
    Action(QStringLiteral("btnLockUnlock"))
        ->setEnabled(selected && !editing && moduleActions && Action(QStringLiteral("AUnload"))->isEnabled());
    Action(QStringLiteral("ANew"))->setEnabled(ref_ != 0);
}

QString TTavorPage::SelectedScript() const
{
    return scripts_->currentItem() ? scripts_->currentItem()->text() : QString();
}

QListWidgetItem* TTavorPage::ItemNamed(const QString& name) const
{
    // Case is ignored, so "new.ace" finds NEW.ACE. The result is null when no row matches.
    for (int i = 0; i < scripts_->count(); ++i)
        if (scripts_->item(i)->text().compare(name, Qt::CaseInsensitive) == 0)
            return scripts_->item(i);
    return nullptr;
}

bool TTavorPage::SelectScript(const QString& name)
{
    QListWidgetItem* item = ItemNamed(name);
    if (item)
        scripts_->setCurrentItem(item);
    return item != nullptr;
}

bool TTavorPage::SaveIfModified()
{
    // True also when there was nothing to save. After a failure the steps stay marked as changed,
    // so a later call tries again.
    try {
        steps_->SaveIfModified();
        return true;
    } catch (const std::exception&) {
        ShowError(QStringLiteral("Cant write script %1").arg(steps_->FileName()));
        return false;
    }
}

void TTavorPage::ScriptSelected()
{
    QListWidgetItem* item = scripts_->currentItem();
    // The step list still holds the previous script here, so it must be saved before anything
    // below clears or replaces it.
    if (!SaveIfModified()) {
        // The edits stay in view with their script until they are saved.
        filling_ = true;
        // Moves the selection back to the script that couldn't be saved. filling_ keeps this from
        // entering ScriptSelected again and repeating the failed save.
        scripts_->setCurrentItem(ItemNamed(shownScript_));
        filling_ = false;
        return;
    }
    if (!item) {
        steps_->ClearScript();
        shownScript_.clear();
        macroPanel_->hide();
        infoLabel_->show();
        UpdateActions();
        return;
    }
    const bool encoded = item->data(EncodedRole).toBool();
    macroPanel_->show();
    infoLabel_->hide();
    scriptLabel_->setText(item->text());
    Action(QStringLiteral("btnLockUnlock"))->setChecked(encoded);
    steps_->setVisible(!encoded);
    encryptedLabel_->setVisible(encoded);
    btnUnlock_->setVisible(encoded);
    steps_->ClearScript();
    // Stays empty for an encoded script or a failed load; it is set again only after LoadScript
    // has returned.
    shownScript_.clear();
    if (!encoded) {
        try {
            steps_->LoadScript(ConnRef(ref_), item->text());
            shownScript_ = item->text();
            if (steps_->count() > 0)
                steps_->setCurrentRow(0);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
    }
    UpdateActions();
}

void TTavorPage::Install()
{
    const ConnRef ref = ConnRef(ref_);
    // An empty string means the copy succeeded. DOWN.ACE is handed over as an extra file next to
    // the module.
    const QString error = CopyModuleToServer(ref, ModuleName, {QStringLiteral("DOWN.ACE")});
    if (!error.isEmpty()) {
        ShowError(error);
        Reload();
        return;
    }
    if (cbAutoexec_->isChecked())
        ReplaceFileLine(AutoexecNcfPath(ref), QString(), QStringLiteral("Load ") + NlmMgr().FindNlm(ModuleName, 0)->FileName);
    // LoadModule ends with its own Reload, so both branches refresh the page once and move it off
    // the install sheet when the module file is found.
    if (cbLoad_->isChecked())
        LoadModule();
    else
        Reload();
}

void TTavorPage::LoadModule()
{
    {
        BusyCursor busy;
        try {
            NlmMgr().LoadNlm(ConnRef(ref_), ModuleName);
        } catch (const std::exception& e) {
            ShowError(QString::fromUtf8(e.what()));
        }
        // The load may finish after the call returns. The wait ends as soon as the server lists
        // the module, or after 1000 ms, so that the Reload below sees the new state.
        WaitProcessingEventsUntil([this] { return IsNLMLoaded(ConnRef(ref_), ModuleName); }, 1000);
    }
    // Kept as text, not as an item pointer, since Reload deletes the rows.
    const QString keep = SelectedScript();
    Reload();
    if (!keep.isEmpty())
        SelectScript(keep);
}

void TTavorPage::UnloadModule()
{
    NlmMgr().UnloadNlm(ConnRef(ref_), ModuleName);
    Reload();
}

void TTavorPage::NewScript()
{
    // An empty name means no file was created; ItemNamed then finds no row and the list is just
    // refreshed. Otherwise the caption editor opens at once, and what is typed there reaches the
    // server through ScriptRenamed.
    const QString name = NewScriptFile(ConnRef(ref_));
    Reload();
    if (QListWidgetItem* item = ItemNamed(name)) {
        scripts_->setCurrentItem(item);
        scripts_->setFocus();
        scripts_->editItem(item);
    }
}

void TTavorPage::ScriptRenamed(QListWidgetItem* item)
{
    if (filling_ || !item)
        return;
    const QString oldName = item->data(NameRole).toString();
    QString newName = item->text().trimmed();
    if (newName == oldName)
        return;
    const ConnRef ref = ConnRef(ref_);
    // Without this name space on SYS: the name is made upper case, so "daily.ace" becomes
    // DAILY.ACE before it is compared and sent.
    if (!IsNameSpaceLoadedByRef(ref, QStringLiteral("SYS:"), 4))
        newName = newName.toUpper();
    if (newName.isEmpty())
        newName = oldName;
    // An emptied caption was set back to the old name above and counts as already done: no request
    // goes out, and the row gets its old text again.
    bool renamed = newName == oldName;
    if (!renamed && !IsPlainScriptName(newName)) {
        ShowError(QStringLiteral("A script name cannot hold blanks, \";\" or control characters"));
    } else if (!renamed) {
        try {
            // A false result and an exception end the same way: the message is shown and the row
            // returns to the old name.
            renamed = RenameFile(ref, QStringLiteral("SYS:SYSTEM\\") + oldName, QStringLiteral("SYS:SYSTEM\\") + newName);
        } catch (const std::exception&) {
            renamed = false;
        }
        if (!renamed)
            ShowError(QStringLiteral("Unable to rename file"));
    }
    // Both calls emit itemChanged, which would start another rename without the guard.
    filling_ = true;
    const QString shown = renamed ? newName : oldName;
    item->setText(shown);
    item->setData(NameRole, shown);
    filling_ = false;
    if (renamed && shownScript_ == oldName) {
        shownScript_ = newName;
        steps_->ClearScript();
        ScriptSelected();
    }
    scriptLabel_->setText(shown);
}

void TTavorPage::RenameSelected(const QString& newName)
{
    if (QListWidgetItem* item = scripts_->currentItem())
        item->setText(newName); // itemChanged renames on the server
}

void TTavorPage::RemoveScript()
{
    QListWidgetItem* item = scripts_->currentItem();
    if (!item || !Confirm(QStringLiteral("Do you want to erase script %1?").arg(item->text())))
        return;
    const QString name = item->text();
    if (shownScript_ == name) {
        // Has to precede ClearScript, which writes changed steps to the file first.
        steps_->SetModified(false); // the script goes: nothing to save
        steps_->ClearScript();
        shownScript_.clear();
    }
    try {
        DeleteScriptFile(ConnRef(ref_), name);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    // Deleting the item takes it out of the list and may make a neighbour current. The guard holds
    // that signal back, and ScriptSelected is called once afterwards for whichever row is current
    // then.
    filling_ = true;
    delete item;
    filling_ = false;
    ScriptSelected();
    if (scripts_->count() == 0) {
        steps_->ClearScript();
        macroPanel_->hide();
        infoLabel_->show();
    }
    UpdateActions();
}

void TTavorPage::PlayScript()
{
    const QString name = SelectedScript();
    if (name.isEmpty())
        return;
    // Closes an open step editor without storing its text, so only steps already stored are saved
    // and played.
    steps_->SetEditing(false);
    // The server plays the file, not the steps in view. Without a successful save it would run the
    // older contents, so a failure stops here.
    if (!SaveIfModified())
        return;
    if (!IsPlainScriptName(name)) {
        ShowError(QStringLiteral("The script name %1 cannot go into a console command").arg(name));
        return;
    }
    SendCommands({QStringLiteral("!play ") + name});
}

void TTavorPage::SetEncoded(bool encoded)
{
    QListWidgetItem* item = scripts_->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    if (!IsPlainScriptName(name)) {
        ShowError(QStringLiteral("The script name %1 cannot go into a console command").arg(name));
        // The click has already flipped the check mark, so a refusal must flip it back.
        Action(QStringLiteral("btnLockUnlock"))->setChecked(!encoded);
        return;
    }
    // Encoding works on the file, so pending edits are written first. Decoding needs no save, as
    // an encoded script has no steps loaded.
    if (encoded && !SaveIfModified()) {
        Action(QStringLiteral("btnLockUnlock"))->setChecked(false);
        return;
    }
    {
        BusyCursor busy;
        SendCommands({(encoded ? QStringLiteral("!encode SYS:SYSTEM\\") : QStringLiteral("!decode SYS:SYSTEM\\")) + name});
        // The module works on its own time: ask until the file shows it.
        WaitProcessingEventsUntil([&] { return IsScriptEncoded(ConnRef(ref_), name) == encoded; }, EncodeWaitMs);
    }
    // Reads the first byte again instead of trusting the command. If the 3000 ms ran out, the icon
    // and, through ScriptSelected, the check mark show the state the file really has.
    // ScriptSelected then loads the steps of a decoded script or hides those of an encoded one.
    UpdateItemImage(item);
    ScriptSelected();
}

void TTavorPage::Unlock()
{
    if (Action(QStringLiteral("ALoad"))->isEnabled()) {
        if (!Confirm(QStringLiteral(
                "To unlock the script file TAVOR.NLM need to be loaded. Do you want to load TAVOR.NLM?")))
            return;
        LoadModule();
    }
    // Asked again after the load attempt, since LoadModule refreshes the actions. If the module
    // didn't start or the script is no longer selected, nothing is decoded.
    if (Action(QStringLiteral("AUnload"))->isEnabled() && scripts_->currentItem())
        SetEncoded(false);
}

void TTavorPage::SaveScript()
{
    SaveIfModified();
    // After a failed save the steps still count as changed, so Save stays enabled for another try.
    UpdateActions();
}

void TTavorPage::InsertStep(int kind)
{
    if (!scripts_->currentItem() || !steps_->isVisible())
        return;
    // The new step goes before the selected one: with row 2 selected it becomes row 2 and the old
    // step moves to row 3. An empty list has no current row, so 0 is passed instead of -1.
    const int at = steps_->StepCount() == 0 ? 0 : steps_->currentRow();
    steps_->InsertItem(at, static_cast<TSCItem::Kind>(kind), true);
    UpdateActions();
}

void TTavorPage::DeleteStep()
{
    const int row = steps_->currentRow();
    // Refuses -1, when nothing is selected, and any row past the steps.
    if (row < 0 || row >= steps_->StepCount())
        return;
    steps_->DeleteItem(row);
    // The step that moved up into the gap is selected, so Delete can be pressed repeatedly. After
    // the last of five steps goes, min(4, 3) selects row 3.
    if (steps_->StepCount() > 0)
        steps_->setCurrentRow(std::min(row, steps_->StepCount() - 1));
    UpdateActions();
}

bool TTavorPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == scripts_) { // a caption editor has the keys itself
            if (key == Qt::Key_Delete) {
                RemoveScript();
                return true;
            }
            if (key == Qt::Key_Insert) {
                NewScript();
                return true;
            }
        }
        // While a step editor is open, Insert and Delete belong to its text, so they are left
        // alone here. Returning true below keeps the list itself from handling a key already used.
        if (watched == steps_ && !steps_->Editing()) {
            if (key == Qt::Key_Delete) {
                DeleteStep();
                return true;
            }
            if (key == Qt::Key_Insert) {
                // The row's rectangle is in viewport coordinates, so it is mapped from the
                // viewport to open the menu just below the selected step.
                const QRect r = steps_->visualItemRect(steps_->currentItem());
                insertMenu_->popup(steps_->viewport()->mapToGlobal(r.bottomLeft()));
                return true;
            }
        }
    }
    return TConfigSubPage::eventFilter(watched, event);
}

void RegisterScriptsPage(TConfigSubPages& subPages)
{
    // Stores a factory; the page and its widgets are built when the factory is called with an
    // owner and a connection.
    subPages.Register(subpage::Scripts, [](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                           std::shared_ptr<IKLConnection> connection) {
        return new TTavorPage(owner, std::move(shell), std::move(connection));
    });
}
