/*
 * Shows a server's SET parameters in an editable list and keeps the server and its two NCF files
 * in step with the edits. Load fills the list for a connection and category, and SelectRow shows
 * the description of a row. An edit in the row or through the ellipsis button is checked, applied
 * to the running server, put into the list and then passed to SaveAfterChange, which chooses the
 * file. The actions, colours and exports work from the same list and the current row, so
 * UpdateActions follows each step that may change them.
 */
#include "console/pages/sets/SetForm.h"

#include "console/pages/sets/PrnSetDlg.h"
#include "console/pages/sets/SetDlg.h"
#include "console/pages/sets/SetExportTable.h"
#include "console/pages/sets/SetList.h"
#include "shell/KLShell.h"
#include "shell/OptionGlobals.h"
#include "foundation/Exception.h"
#include "netware/setparams/NcfSetLines.h"
#include "netware/setparams/SetReads.h"
#include "platform/Registry.h"
#include "ui/SendExportData.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString AllCategories = QStringLiteral("All");
const QString StateKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Server\\Sets");
const QString Unchangeable = QStringLiteral("Unable to change this parameter");

QAction* action(QObject* owner, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setToolTip(caption);
    return a;
}

} // namespace

TSetForm::TSetForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TConfigSubPage(owner, std::move(shell), std::move(connection))
{
    // Questions and errors go through replaceable callbacks; these are the defaults with message
    // boxes. An unset AskYesNo counts as "no", and an unset ShowError drops the message.
    AskYesNo = [this](const QString& q) {
        return QMessageBox::question(this, QStringLiteral("Confirm"), q, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    };
    ShowError = [this](const QString& m) { QMessageBox::critical(this, QStringLiteral("Error"), m, QMessageBox::Cancel); };

    acnSave = action(this, QStringLiteral("Save"));
    acnSaveAutoexec = action(this, QStringLiteral("Save to autoexec.ncf"));
    acnSaveStartup = action(this, QStringLiteral("Save to startup.ncf"));
    acnRemove = action(this, QStringLiteral("Remove"));
    acnRemoveAutoExec = action(this, QStringLiteral("Remove from autoexec.ncf"));
    acnRemoveStartup = action(this, QStringLiteral("Remove form startup.ncf"));
    acnSendTo = action(this, QStringLiteral("Send To..."));
    acnExport = action(this, QStringLiteral("Export"));
    cb_SaveChanges = action(this, QStringLiteral("Autosave"));
    cb_SaveChanges->setToolTip(QStringLiteral("Automatically save changes "));
    cb_SaveChanges->setCheckable(true);

    bar_ = new QToolBar(QStringLiteral("MergeBar"), this);
    bar_->setObjectName(QStringLiteral("MergeBar"));
    auto* saveMenu = new QMenu(this);
    saveMenu->addAction(acnSaveAutoexec);
    saveMenu->addAction(acnSaveStartup);
    acnSave->setMenu(saveMenu);
    auto* removeMenu = new QMenu(this);
    removeMenu->addAction(acnRemoveAutoExec);
    removeMenu->addAction(acnRemoveStartup);
    acnRemove->setMenu(removeMenu);
    bar_->addAction(acnSave);
    bar_->addAction(acnRemove);
    bar_->addAction(cb_SaveChanges);

    // The header stands above the list as a widget of its own, with a model that has two columns
    // and no rows. The list is given the same header through SetHeader.
    header_ = new QHeaderView(Qt::Horizontal, this);
    auto* headerModel = new QStandardItemModel(0, 2, header_);
    headerModel->setHorizontalHeaderLabels({QStringLiteral("Parameter"), QStringLiteral("Value")});
    header_->setModel(headerModel);
    header_->setMinimumSectionSize(160);
    header_->resizeSection(0, 456);
    header_->setStretchLastSection(true);
    header_->setFixedHeight(header_->sizeHint().height());

    list_ = new TSetList(this);
    list_->SetHeader(header_);
    list_->NameColor = [this](const TSetCmd& cmd) { return NameColor(cmd); };
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addAction(acnSendTo);
    list_->addAction(acnExport);

    info_ = new QPlainTextEdit(this);
    info_->setReadOnly(true);
    auto* legend = new QWidget(this);
    legend->setToolTip(QStringLiteral("Legend"));
    auto* ll = new QVBoxLayout(legend);
    ll->addWidget(new QLabel(QStringLiteral("S  only settable in startup.ncf"), legend));
    ll->addWidget(new QLabel(QStringLiteral("H  hidden"), legend));
    auto* blue = new QLabel(QStringLiteral("in autoexec.ncf"), legend);
    blue->setStyleSheet(QStringLiteral("color: blue"));
    auto* green = new QLabel(QStringLiteral("in startup.ncf"), legend);
    green->setStyleSheet(QStringLiteral("color: darkgreen"));
    ll->addWidget(blue);
    ll->addWidget(green);
    auto* infoPanel = new QWidget(this);
    auto* il = new QHBoxLayout(infoPanel);
    il->setContentsMargins(0, 0, 0, 0);
    il->addWidget(info_, 1);
    il->addWidget(legend);

    auto* top = new QWidget(this);
    auto* tl = new QVBoxLayout(top);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->setSpacing(0);
    tl->addWidget(header_);
    tl->addWidget(list_, 1);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(top);
    splitter->addWidget(infoPanel);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({300, 90});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar_);
    layout->addWidget(splitter, 1);

    export_ = new TExportTable(this);
    export_->OptionsKey = ExportOptionsKey(Shell().get());
    export_->HTMLOptions.Header = QStringLiteral("Set parameters");
    export_->HTMLOptions.TableHeader = AllCategories;
    // These callbacks read the list when the export runs, so it holds the rows loaded at that
    // moment.
    export_->OnGetRowCount = [this](int& n) { n = list_->Count(); };
    export_->OnGetHeader = [](QStringList& c) { c = {QStringLiteral("Parameter"), QStringLiteral("Value")}; };
    export_->OnGetRow = [this](int row, QStringList& c) {
        c = {list_->Cmd(row) ? list_->Cmd(row)->Name : QString(), list_->GetDisplayValue(row)};
    };
    send_ = new TSendExportData(this);
    send_->ExportModule = export_;

    // The editor opens when the clicked row is the one in lastClicked_, which SelectRow sets and
    // Load resets to -1. After a reload, the first click on the row that stayed current shows its
    // description and the next one opens the editor.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        int row = list_->row(item);
        if (row == lastClicked_)
            list_->SetEditing(true);
        else
            SelectRow(row);
    });
    // A move of the current row, for example by keyboard, shows the description too, but not
    // during an edit. Row -1 means that there is no current row; the actions still have to be
    // updated then.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!list_->IsEditing() && row >= 0 && row != lastClicked_)
            SelectRow(row);
        UpdateActions();
    });
    connect(list_, &TSetList::Edited, this, [this] { ParamListEdited(); });
    connect(list_, &TSetList::EllipsisButton, this, [this] { ParamListElipsisButton(); });
    // Saves to both files when both are allowed. Whether a save is allowed depends on the
    // parameter and not on what the files hold, so the first write does not disable the second.
    connect(acnSave, &QAction::triggered, this, [this] {
        if (acnSaveAutoexec->isEnabled())
            acnSaveAutoexec->trigger();
        if (acnSaveStartup->isEnabled())
            acnSaveStartup->trigger();
    });
    connect(acnSaveAutoexec, &QAction::triggered, this, [this] {
        if (TSetCmd* cmd = list_->Cmd(list_->currentRow()))
            WriteLine(*cmd, false);
    });
    connect(acnSaveStartup, &QAction::triggered, this, [this] {
        if (TSetCmd* cmd = list_->Cmd(list_->currentRow()))
            WriteLine(*cmd, true);
    });
    connect(acnRemove, &QAction::triggered, this, [this] {
        // Both states are read before anything is removed, because RemoveLine ends in
        // UpdateActions, which enables or disables these same actions.
        const bool autoexec = acnRemoveAutoExec->isEnabled(), startup = acnRemoveStartup->isEnabled();
        if (autoexec)
            RemoveLine(false);
        if (startup)
            RemoveLine(true);
    });
    connect(acnRemoveAutoExec, &QAction::triggered, this, [this] { RemoveLine(false); });
    connect(acnRemoveStartup, &QAction::triggered, this, [this] { RemoveLine(true); });
    connect(acnExport, &QAction::triggered, this, [this] { Export(false); });
    connect(acnSendTo, &QAction::triggered, this, [this] { Export(true); });
    UpdateActions();
}

TSetForm::~TSetForm()
{
    // Stores the autosave choice while cb_SaveChanges still exists; the child objects go after
    // this body has run.
    SaveState();
}

QString TSetForm::Kind() const
{
    return subpage::Parameters;
}

void TSetForm::RestoreState()
{
    if (stateRestored_)
        return;
    // Set before the read, so a failed read is not repeated and SaveState may still write at the
    // end.
    stateRestored_ = true;
    try {
        if (auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, StateKey))
            cb_SaveChanges->setChecked(key->readInteger(QStringLiteral("cb_SaveChanges.Down"), 0) != 0);
    } catch (const std::exception&) {
        // an unreadable state leaves the defaults
    }
}

void TSetForm::SaveState()
{
    // A page that was never shown or loaded still has the default choice; writing it would
    // overwrite the stored one.
    if (!stateRestored_)
        return;
    // This runs from the destructor, where an escaping exception would end the program, so a
    // failed write is dropped.
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, StateKey)
            .writeInteger(QStringLiteral("cb_SaveChanges.Down"), cb_SaveChanges->isChecked() ? 1 : 0);
    } catch (const std::exception&) {
    }
}

void TSetForm::PageShown()
{
    RestoreState();
    // The cache is reset before the repaint, so that lookups made for the colours come after the
    // reset.
    ResetNcfSetCache();
    list_->viewport()->update();
}

void TSetForm::Load(int connRef, const QString& category)
{
    // Load can come before the page is first shown, and the stored choice is needed by then.
    if (!stateRestored_)
        PageShown();
    ref_ = ConnRef(connRef);
    category_ = category;
    const int selected = list_->currentRow();
    // The selection is remembered by name, because a row number may mean another parameter after
    // the reload. The name is copied, as the commands in the list are about to be replaced.
    QString name = selected >= 0 && list_->Cmd(selected) ? list_->Cmd(selected)->Name : QString();
    const int top = list_->verticalScrollBar()->value();
    const bool showHidden = Shell() ? Shell()->OptionGlobals().showHiddenSets : TOptionGlobals().showHiddenSets;
    // The print dialog takes the starting state of its hidden-parameters box from this setting.
    SetHiddenSetsShown(showHidden);
    // "All" is a caption, not a category of the server, so it is passed on as an empty string.
    list_->LoadParameters(ref_, category == AllCategories ? QString() : category, showHidden);
    if (!name.isEmpty()) {
        list_->verticalScrollBar()->setValue(top);
        int row = list_->RowOfName(name);
        // With signals blocked, restoring the row does not run SelectRow, so the description stays
        // hidden and lastClicked_ stays -1 until the user picks a row.
        QSignalBlocker block(list_);
        list_->setCurrentRow(row);
    }
    selectedName_.clear();
    lastClicked_ = -1;
    info_->clear();
    info_->hide();
    UpdateActions();
}

void TSetForm::SelectRow(int row)
{
    TSetCmd* cmd = list_->Cmd(row);
    if (!cmd)
        return;
    // Recorded before the description is shown; the click handler compares against it to decide
    // whether to open the editor.
    lastClicked_ = row;
    selectedName_ = cmd->Name;
    info_->setPlainText(cmd->Desc().Lines.join(u'\n'));
    info_->show();
    UpdateActions();
}

bool TSetForm::Autosave() const
{
    return cb_SaveChanges->isChecked();
}

QColor TSetForm::NameColor(const TSetCmd& cmd) const
{
    // Without a connection there are no files to look in. The empty colour returned here is an
    // invalid QColor.
    if (!ref_)
        return {};
    // Autoexec is asked first, so a parameter found in both files gets the autoexec colour.
    if (IsSetInAutoexec(ref_, cmd.Name))
        return AutoexecColor();
    if (IsSetInStartup(ref_, cmd.Name))
        return StartupColor();
    return {};
}

void TSetForm::UpdateActions()
{
    const TSetCmd* cmd = list_->Cmd(list_->currentRow());
    acnSaveAutoexec->setEnabled(cmd);
    // STARTUP.NCF is offered when the description allows it or when the parameter cannot be set
    // anywhere else. A missing row gives a null cmd, which disables the action.
    acnSaveStartup->setEnabled(cmd && (cmd->Desc().StartupNcf || cmd->IsStartupOnly()));
    acnSave->setEnabled(acnSaveAutoexec->isEnabled() || acnSaveStartup->isEnabled());
    // The null and connection checks come first, so the file lookup runs with a real parameter and
    // server.
    acnRemoveAutoExec->setEnabled(cmd && ref_ && IsSetInAutoexec(ref_, cmd->Name));
    acnRemoveStartup->setEnabled(cmd && ref_ && IsSetInStartup(ref_, cmd->Name));
    acnRemove->setEnabled(acnRemoveAutoExec->isEnabled() || acnRemoveStartup->isEnabled());
    acnSendTo->setEnabled(list_->Count() > 0);
    acnExport->setEnabled(list_->Count() > 0);
}

void TSetForm::Fail(const QString& message)
{
    if (ShowError)
        ShowError(message);
}

// Returns an empty string when the text is acceptable. Types other than Number, and numbers
// without limits, pass unchecked here. Both limits are allowed values: with 1 to 100, "100" passes
// and "101" gives the range message.
QString TSetForm::LimitProblem(const TSetCmd& cmd, const QString& text)
{
    if (cmd.Type != settype::Number || !cmd.Desc().HasLimits)
        return {};
    const QString range = QStringLiteral("%1 takes %2 to %3").arg(cmd.Name).arg(cmd.Desc().MinValue).arg(cmd.Desc().MaxValue);
    bool number = false;
    const qint64 value = text.trimmed().toLongLong(&number);
    // Both arguments go into one arg call, so a "%2" typed by the user is shown as typed and not
    // replaced by the range.
    if (!number)
        return QStringLiteral("'%1' is not a whole number: %2").arg(text.trimmed(), range);
    if (value < cmd.Desc().MinValue || value > cmd.Desc().MaxValue)
        return QStringLiteral("%1 is out of range: %2").arg(value).arg(range);
    return {};
}

// Takes the text accepted in the row's editor. The order matters: check, convert a copy, apply to
// the server, and then update the row and the file, so a failure at any earlier step leaves the
// row with its old value.
void TSetForm::ParamListEdited()
{
    if (!list_->Accepted())
        return;
    const int row = list_->EditRow();
    TSetCmd* current = list_->Cmd(row);
    if (!current)
        return;
    const QString text = list_->AcceptedText();
    // Accepting the same text applies nothing to the server, but still goes on to the file step.
    if (text == current->ValueText) {
        SaveAfterChange(*current, false);
        return;
    }
    if (const QString problem = LimitProblem(*current, text); !problem.isEmpty()) {
        Fail(problem); // the row keeps its value
        return;
    }
    // SetValueText may throw, so it works on a copy and not on the command in the list.
    TSetCmd changed = *current;
    try {
        changed.SetValueText(text);
    } catch (const Exception& e) {
        Fail(e.message()); // the row keeps its value
        return;
    }
    // The running server cannot take such a parameter, so ApplySetParameter is skipped and the
    // value goes to the file if the user agrees.
    if (changed.IsStartupOnly()) {
        if (AskYesNo && AskYesNo(QStringLiteral("This parameter can be set only in STARTUP.NCF\rDo you want to change "
                                                "this settings?")))
            SaveAfterChange(changed, true);
        return; // the running server and the row keep the old value
    }
    if (!ApplySetParameter(changed, ref_)) {
        Fail(Unchangeable);
        return;
    }
    list_->ReplaceCmd(row, changed);
    SaveAfterChange(changed, false);
}

void TSetForm::ParamListElipsisButton()
{
    // The row is read before the editor is closed, while the list still has an edit in progress.
    const int row = list_->EditRow();
    list_->SetEditing(false);
    TSetCmd* current = list_->Cmd(row);
    if (!current)
        return;
    // This parameter has its own dialog: the callback is tried first, then the shell. An empty
    // answer means no change. Otherwise just the row is updated here, with no call to
    // ApplySetParameter or to the file step.
    if (current->Name.toUpper() == QLatin1String("BINDERY CONTEXT")) {
        QString context = ChangeBinderyContext ? ChangeBinderyContext(ref_)
                          : Shell()              ? Shell()->ChangeBinderyContext(int(ref_))
                                                 : QString();
        if (!context.isEmpty()) {
            TSetCmd copy = *current;
            copy.SetValueText(context);
            list_->ReplaceCmd(row, copy);
        }
        list_->viewport()->update();
        return;
    }
    // The dialog edits a copy, so Cancel or an exception leaves the list's command as it was.
    TSetCmd copy = *current;
    TSetDlg dlg(this);
    bool changed = false;
    try {
        if (!dlg.Execute(copy.Name, copy, changed))
            return;
    } catch (const Exception& e) {
        Fail(e.message());
        return;
    }
    if (changed && copy.IsStartupOnly()) {
        if (AskYesNo && AskYesNo(QStringLiteral("This parameter can be set only in STARTUP.NCF\rDo you want to change "
                                                "this settings?")))
            SaveAfterChange(copy, true);
    } else if (!changed || ApplySetParameter(copy, ref_)) {
        if (changed)
            list_->ReplaceCmd(row, copy);
        SaveAfterChange(copy, false);
    } else {
        Fail(Unchangeable);
    }
    list_->viewport()->update();
}

// Chooses the file and the way of writing. With autosave off, the write is explicit and goes to
// one file: STARTUP.NCF if the parameter is startup-only or already there, otherwise autoexec.
// With autosave on, the write is explicit only if the caller says so.
void TSetForm::SaveAfterChange(const TSetCmd& cmd, bool explicitSave)
{
    bool toStartup = cmd.IsStartupOnly() || (!Autosave() && IsSetInStartup(ref_, cmd.Name));
    WriteToNcf(cmd, toStartup, explicitSave || !Autosave());
}

void TSetForm::WriteToNcf(const TSetCmd& cmd, bool toStartup, bool explicitSave)
{
    // A write that is not explicit updates lines already present and adds none: a parameter in
    // both files is written to both, and one in neither is not written.
    if (!explicitSave) {
        if (IsSetInStartup(ref_, cmd.Name))
            WriteLine(cmd, true);
        if (IsSetInAutoexec(ref_, cmd.Name))
            WriteLine(cmd, false);
    } else if (!toStartup) {
        WriteLine(cmd, false);
    } else if (cmd.Desc().StartupNcf || cmd.IsStartupOnly()) {
        // A start-up-only parameter may always go into STARTUP.NCF.
        WriteLine(cmd, true);
    }
    list_->viewport()->update();
    // The description follows the current row, which need not be the row of cmd.
    if (TSetCmd* selected = list_->Cmd(list_->currentRow()))
        info_->setPlainText(selected->Desc().Lines.join(u'\n'));
    UpdateActions();
}

// Writes "set" and the name with the trimmed value to one file. Exceptions of type Exception end
// here as a message, so callers can write to a second file after a failed first one.
void TSetForm::WriteLine(const TSetCmd& cmd, bool startup)
{
    try {
        WriteSetLineToNcf(ref_, startup ? StartupNcfPath : AutoexecNcfPath(ref_), QStringLiteral("set ") + cmd.Name,
                          cmd.ValueText.trimmed(), false, startup);
    } catch (const Exception& e) {
        Fail(e.message());
    }
    // The list and actions are refreshed after a failure as well, so they show what the lookups
    // report now.
    list_->viewport()->update();
    UpdateActions();
}

void TSetForm::RemoveLine(bool startup)
{
    const TSetCmd* cmd = list_->Cmd(list_->currentRow());
    if (!cmd)
        return;
    // The reporter captures this, so it is installed for this one call and cleared below; left in
    // place, it could be called after the page is gone.
    SetNcfErrorReporter([this](const QString& m) { Fail(m); });
    try {
        RemoveSetLineFromNcf(ref_, startup ? StartupNcfPath : AutoexecNcfPath(ref_), QStringLiteral("SET ") + cmd->Name,
                             startup);
    } catch (const Exception& e) {
        Fail(e.message());
    }
    SetNcfErrorReporter({});
    list_->viewport()->update();
    UpdateActions();
}

void TSetForm::Print()
{
    TPrnSetDlg dlg(this);
    // The connection has to be set first: it fills the sections among which SelectCategory looks
    // for the name.
    dlg.SetConnection(ref_);
    if (category_ == AllCategories)
        dlg.CBAll->setChecked(true);
    else
        dlg.SelectCategory(category_);
    dlg.exec();
}

bool TSetForm::CanExport() const
{
    return list_->Count() > 0;
}

void TSetForm::Export(bool sendTo)
{
    if (!CanExport())
        return;
    // The table header names the loaded category; an empty category means all parameters.
    export_->HTMLOptions.TableHeader = category_.isEmpty() ? AllCategories : category_;
    export_->HTMLOptions.Footer = QStringLiteral("Exported from %1 at %2")
                                      .arg(GetConnServerName(ref_), QLocale::system().toString(QDateTime::currentDateTime(),
                                                                                                QLocale::ShortFormat));
    try {
        // send_ was given export_ as its module in the constructor, so both ways use the options
        // set above.
        if (sendTo)
            send_->Send();
        else
            export_->Execute();
    } catch (const Exception& e) {
        Fail(e.message());
    }
}

void TSetForm::showEvent(QShowEvent* event)
{
    // Runs each time the page is shown: the stored state is restored once, but the file cache is
    // reset every time.
    PageShown();
    TConfigSubPage::showEvent(event);
}

// Registers a factory that builds the page on demand. Without binderyContext the form's callback
// stays unset, and the page falls back on the shell for that dialog.
void RegisterSetSubPage(TConfigSubPages& subPages, std::function<QString(ConnRef, QWidget* owner)> binderyContext)
{
    subPages.Register(subpage::Parameters, [binderyContext](QWidget* owner, std::shared_ptr<IKLShell> shell,
                                                            std::shared_ptr<IKLConnection> connection) {
        auto* form = new TSetForm(owner, std::move(shell), std::move(connection));
        if (binderyContext)
            form->ChangeBinderyContext = [form, binderyContext](ConnRef ref) {
                return binderyContext(ref, form->window());
            };
        return form;
    });
}
