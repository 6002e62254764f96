/*
 * Lists the disk space limits that objects have on a volume and lets the user add, change and
 * remove them. Execute stores the connection and fills the volume box, then FillList sets volume_,
 * volumeNumber_ and info_ and builds the rows; the row methods rely on those fields, so they come
 * first. A row carries its object id, and later changes address the object by that id. The two
 * dialogs and the in-place editor only gather amounts: their results go through SetRestriction,
 * which takes blocks, and changed rows are then read again through the connection instead of being
 * computed here.
 */
#include "console/files/trustees/VolRestrictionsForm.h"

#include "shell/directory/NDSObjectwin.h"
#include "shell/KLShell.h"
#include "shell/parts/ImagesModule.h"
#include "foundation/Exception.h"
#include "netware/NDSObjects.h"
#include "netware/NameCache.h"
#include "netware/Volumes.h"
#include "netware/client/VolumeEntries.h"
#include "ui/ComponentState.h"
#include "ui/ExportListView.h"
#include "ui/SendExportData.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace volrestr;

namespace {

// Qt::UserRole itself holds the image index of the row (see AddRow), so the object id takes the
// next role.
constexpr int IdRole = Qt::UserRole + 1;
// 134217728 KB is 128 GB; the value still fits the int that QSpinBox works with.
constexpr int MaxKb = 134217728;

// Shared by the add dialog and the in-place editor, so both accept the same range. The range
// starts at 0, so neither can yield a negative amount.
QSpinBox* KbSpin(QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(0, MaxKb);
    spin->setSingleStep(4);
    return spin;
}


} // namespace

// --- change dialog ----------------------------------------------------------------

TChangeRestrDlg::TChangeRestrDlg(QWidget* parent)
    : QDialog(parent), InfoLabel(new QLabel(this)), OpBox(new QButtonGroup(this)), edValue(new QLineEdit(this)),
      UnitsBox(new QButtonGroup(this))
{
    setWindowTitle(QStringLiteral("Change restrictions"));
    setProperty("helpContext", HelpContext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(InfoLabel);
    auto* row = new QHBoxLayout;
    auto* ops = new QVBoxLayout;
    int id = 0;
    // The button ids 0 to 3 are cast straight to ChangeOp in Op() and used the other way round in
    // SetOp(), so the order of these texts must match the order of the enum.
    for (const char* text : {"Increase by", "Decrease by", "Set", "Assign pool of"}) {
        auto* b = new QRadioButton(QString::fromLatin1(text), this);
        OpBox->addButton(b, id++);
        ops->addWidget(b);
    }
    auto* units = new QVBoxLayout;
    id = 0;
    // The same tie as above, here between the ids 0 to 2 and ChangeUnit.
    for (const char* text : {"KB", "MB", "%"}) {
        auto* b = new QRadioButton(QString::fromLatin1(text), this);
        UnitsBox->addButton(b, id++);
        units->addWidget(b);
    }
    row->addLayout(ops);
    row->addWidget(edValue);
    row->addLayout(units);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click does not pass through SetOp, so the switch to KB is repeated here. Without it, "%"
    // could stay checked after a click on "Set" or "Assign pool of".
    connect(OpBox, &QButtonGroup::idClicked, this, [this](int op) {
        if (op == int(ChangeOp::Set) || op == int(ChangeOp::Pool))
            SetUnit(ChangeUnit::KB);
    });
    // idClicked comes from user clicks only. The setChecked calls in SetUnit and UnitChosen do not
    // raise it, so UnitChosen cannot call itself through this connection.
    connect(UnitsBox, &QButtonGroup::idClicked, this, [this] { UnitChosen(); });
    OpBox->button(0)->setChecked(true);
    // Besides checking the button, this installs the first validator of the edit field; without it
    // any text could be typed until a unit is chosen.
    SetUnit(ChangeUnit::KB);
}

ChangeOp TChangeRestrDlg::Op() const
{
    // checkedId() is -1 when no button is checked; max turns that into the first operation.
    return ChangeOp(std::max(0, OpBox->checkedId()));
}

ChangeUnit TChangeRestrDlg::Unit() const
{
    return ChangeUnit(std::max(0, UnitsBox->checkedId()));
}

// Must follow the same rule as the click handler in the constructor: an absolute amount starts in
// KB, while increase and decrease leave the unit alone.
void TChangeRestrDlg::SetOp(ChangeOp op)
{
    OpBox->button(int(op))->setChecked(true);
    if (op == ChangeOp::Set || op == ChangeOp::Pool)
        SetUnit(ChangeUnit::KB);
}

void TChangeRestrDlg::SetUnit(ChangeUnit unit)
{
    UnitsBox->button(int(unit))->setChecked(true);
    UnitChosen();
}

// Brings the edit field in line with the checked unit. It has to run after every change of unit,
// as the validator depends on it.
void TChangeRestrDlg::UnitChosen()
{
    // A percentage needs a present limit to relate to, so it is only offered for increase and
    // decrease; with the other two the choice falls back to KB. This comes before the mask is
    // chosen, because the mask reads Unit() again.
    if (Unit() == ChangeUnit::Percent && (Op() == ChangeOp::Set || Op() == ChangeOp::Pool))
        UnitsBox->button(int(ChangeUnit::KB))->setChecked(true);
    // MB take up to two decimals, with a point or a comma.
    const QString mask = Unit() == ChangeUnit::MB ? QStringLiteral(R"(([+-]?)\d+([.,]\d{1,2})?)") : QStringLiteral(R"(\d+)");
    edValue->setValidator(new QRegularExpressionValidator(QRegularExpression(mask), edValue));
    // A validator checks typing, not text that is already there. Going from MB to KB, "1.5" is
    // cleared while "15" stays.
    if (!Acceptable(edValue->text()))
        edValue->clear();
}

bool TChangeRestrDlg::Acceptable(const QString& text) const
{
    // The masks must stay equal to those in UnitChosen, or text that the validator lets in would
    // be cleared at the next change of unit.
    const QString mask = Unit() == ChangeUnit::MB ? QStringLiteral(R"(([+-]?)\d+([.,]\d{1,2})?)") : QStringLiteral(R"(\d+)");
    // The anchored pattern makes the whole text count. Unanchored, \d+ would accept "1.5" because
    // of the "1" in it.
    return QRegularExpression(QRegularExpression::anchoredPattern(mask)).match(text).hasMatch();
}

double TChangeRestrDlg::Value() const
{
    QString text = edValue->text();
    text.replace(u',', u'.');
    return text.toDouble();
}

// --- add dialog -------------------------------------------------------------------

TAddRestrDlg::TAddRestrDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), NObjects(new TNDSObjectwin(shell, this)), OpBox(new QButtonGroup(this)), SpaceRestrEdit(KbSpin(this)),
      state_(new TxOvcComponentState(this))
{
    setWindowTitle(QStringLiteral("Add space restriction"));
    setProperty("helpContext", HelpContext);
    setMinimumSize(200, 200);
    // The stored property names further down start with this object name; change them together.
    NObjects->setObjectName(QStringLiteral("NObjects"));
    NObjects->SetMultiSelect(true);
    NObjects->SetMultiContainer(false);
    NObjects->SetSelectContainers(false);
    NObjects->SetClassFilter({QStringLiteral("User"), QStringLiteral("Alias")});
    NObjects->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    NObjects->SetShowStatusLine(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select objects:"), this));
    layout->addWidget(NObjects, 1);
    auto* row = new QHBoxLayout;
    auto* set = new QRadioButton(QStringLiteral("Set restrictions"), this);
    auto* pool = new QRadioButton(QStringLiteral("Assign pool of"), this);
    // KbPerObject tests for id 1 to recognize the pool, and Execute goes back to id 0 on each run.
    OpBox->addButton(set, 0);
    OpBox->addButton(pool, 1);
    set->setChecked(true);
    row->addWidget(set);
    row->addWidget(pool);
    row->addWidget(SpaceRestrEdit);
    row->addWidget(new QLabel(QStringLiteral("KB"), this));
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetSection(QStringLiteral("Dialogs\\AddRestrDlg"));
    state_->SetStoresPlacement(true);
    state_->SetStoredProperties({QStringLiteral("NObjects.PrefDisplayMode"), QStringLiteral("NObjects.SplitterPos")});
    // Switched on last, once the storage, the section and the property list are set.
    state_->SetActive(true);
}

TAddRestrDlg::~TAddRestrDlg()
{
    // NObjects is a child widget and is destroyed only later, by the base class, so it still
    // exists here and its scans end before the dialog comes apart.
    NObjects->StopScans();
}

// With "Set restrictions" each object gets the typed amount. With a pool the amount is split
// evenly and the remainder is dropped: 1000 KB over 3 objects gives 333 KB each. A count of 0
// gives 0 instead of a division by zero.
std::int64_t TAddRestrDlg::KbPerObject(int count) const
{
    const std::int64_t typed = SpaceRestrEdit->value();
    if (OpBox->checkedId() == 1)
        return count > 0 ? typed / count : 0;
    return typed;
}

// Runs the dialog modally. On Cancel it returns false and leaves kb and objects as they were; on
// OK it replaces both. listed holds the ids that already have a row, and their names are kept out
// of the browser.
bool TAddRestrDlg::Execute(ConnRef ref, const QList<std::uint32_t>& listed, std::int64_t& kb,
                           QList<std::pair<QString, std::uint32_t>>& objects)
{
    QStringList hidden;
    {
        // The inner block ends this scope before exec(), so it does not last for as long as the
        // dialog is open.
        ConnHandleScope conn(ref);
        if (conn.isOpen())
            for (std::uint32_t id : listed)
                hidden << GetObjectFullName(conn.handle(), id);
    }
    hidden.sort(Qt::CaseInsensitive);
    hidden.removeDuplicates();
    NObjects->SetExcludeObjects(hidden);
    NObjects->SetConnRef(ref);
    NObjects->setFocus();
    OpBox->button(0)->setChecked(true);
    const bool ok = exec() == QDialog::Accepted;
    // Stops the browser's scans on both ways out, before the result is looked at.
    NObjects->StopScans();
    if (!ok)
        return false;
    objects.clear();
    ConnHandleScope conn(ref);
    for (const auto& [name, kind] : NObjects->GetSelectedObjects()) {
        Q_UNUSED(kind);
        if (name.isEmpty() || !conn.isOpen())
            continue;
        const std::int32_t id = NameCache().GetObjectID(conn.handle(), name);
        // Names without a usable id are left out, and so do not count for the pool below.
        if (id == -1 || id == 0)
            continue;
        objects.append({GetObjectNameByRef(ref, std::uint32_t(id)), std::uint32_t(id)});
    }
    // Divides by the objects that were resolved, not by those selected: a pool of 900 KB for three
    // selected names, one of them without an id, gives 450 KB each.
    kb = KbPerObject(int(objects.size()));
    return true;
}

// --- restrictions window ------------------------------------------------------------

TVolRestrictionsForm::TVolRestrictionsForm(IKLShell* shell, QWidget* parent)
    : QDialog(parent), cmbVol(new QComboBox(this)), RestrList(new QTreeWidget(this)), InplaceEdit(KbSpin(this)),
      AAdd(new QAction(QStringLiteral("Add"), this)), AEdit(new QAction(QStringLiteral("Modify"), this)),
      ARemove(new QAction(QStringLiteral("Remove"), this)), AModify(new QAction(QStringLiteral("Modify"), this)),
      PopupMenu(new QMenu(this)), ExportListView(new TExportListView(this)), shell_(shell),
      objectImages_(shell && shell->Images() ? &shell->Images()->ObjectImages : nullptr)
{
    setWindowTitle(QStringLiteral("Volume Space Restrictions"));
    setProperty("helpContext", HelpContext);
    cmbVol->setObjectName(QStringLiteral("cmbVol"));
    RestrList->setObjectName(QStringLiteral("RestrList"));
    RestrList->setColumnCount(4);
    RestrList->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("Limit"), QStringLiteral("Space in use"),
                                QStringLiteral("Space Available")});
    RestrList->setColumnWidth(0, 150);
    RestrList->setColumnWidth(1, 80);
    RestrList->setColumnWidth(2, 100);
    RestrList->setColumnWidth(3, 100);
    RestrList->setRootIsDecorated(false);
    RestrList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    RestrList->setSelectionBehavior(QAbstractItemView::SelectRows);
    RestrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RestrList->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter catches Enter in the list, which opens the in-place editor when exactly one row
    // is selected.
    RestrList->installEventFilter(this);
    // One spin box serves all rows: StartInplaceEdit places it over the limit cell, and it stays
    // hidden otherwise.
    InplaceEdit->hide();
    InplaceEdit->installEventFilter(this);
    AAdd->setShortcut(Qt::Key_Insert);
    ARemove->setShortcut(Qt::Key_Delete);
    AModify->setToolTip(QStringLiteral("Modify restrictions for selected users"));
    // Adding the actions to the dialog itself makes their shortcuts work in the whole window and
    // not just through the toolbar or the menu.
    for (QAction* a : {AAdd, AEdit, ARemove, AModify})
        addAction(a);

    auto* bar = new QToolBar(this);
    bar->addWidget(new QLabel(QStringLiteral("Volume:"), bar));
    bar->addWidget(cmbVol);
    bar->addAction(AAdd);
    bar->addAction(AModify);
    bar->addAction(ARemove);
    PopupMenu->addAction(AAdd);
    PopupMenu->addAction(AModify);
    PopupMenu->addAction(ARemove);
    PopupMenu->addSeparator();
    QAction* send = PopupMenu->addAction(QStringLiteral("Send To..."));
    QAction* exportAction = PopupMenu->addAction(QStringLiteral("Export"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    layout->addWidget(RestrList, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    layout->addLayout(bottom);
    resize(480, 360);

    ExportListView->ExportFormat = efHTML;
    ExportListView->HTMLOptions.Header = QStringLiteral("Volume Restrictions");
    ExportListView->HTMLOptions.CSSFile = QStringLiteral("html.css");
    ExportListView->ListView = RestrList;
    // The exporter reads the tree directly, so only the texts that vary, the table header and the
    // footer, are left for DoExport to set.
    ExportListView->OptionsKey = ExportOptionsKey(shell_);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(AAdd, &QAction::triggered, this, &TVolRestrictionsForm::Add);
    connect(AModify, &QAction::triggered, this, &TVolRestrictionsForm::Modify);
    connect(ARemove, &QAction::triggered, this, &TVolRestrictionsForm::RemoveSelected);
    // AEdit works on the one current row with the in-place editor, whereas AModify opens the
    // change dialog for the whole selection, although both carry the same text.
    connect(AEdit, &QAction::triggered, this, [this] {
        if (QTreeWidgetItem* item = RestrList->currentItem())
            StartInplaceEdit(RestrList->indexOfTopLevelItem(item));
    });
    connect(send, &QAction::triggered, this, [this] { DoExport(true); });
    connect(exportAction, &QAction::triggered, this, [this] { DoExport(false); });
    connect(RestrList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(RestrList->viewport()->mapToGlobal(at)); });
    connect(RestrList, &QTreeWidget::itemSelectionChanged, this, &TVolRestrictionsForm::UpdateActions);
    // activated is raised by a user's choice only, so filling the box in Execute does not start a
    // FillList for each step.
    connect(cmbVol, &QComboBox::activated, this, [this] { FillList(cmbVol->currentText(), false); });
    UpdateActions();
}

// OnConfirm, when set, replaces the message box. Texts use \r as the line break, which is turned
// into \n for the box; the handler gets the text unchanged.
bool TVolRestrictionsForm::Confirm(const QString& text)
{
    if (OnConfirm)
        return OnConfirm(text);
    return QMessageBox::question(this, windowTitle(), QString(text).replace(u'\r', u'\n')) == QMessageBox::Yes;
}

// Asks within a batch whether to go on: true continues with the next object, false ends the loop.
// Objects already handled keep their new limits.
bool TVolRestrictionsForm::ErrorOrAbort(const QString& text)
{
    if (OnErrorOrAbort)
        return OnErrorOrAbort(text);
    return QMessageBox::critical(this, windowTitle(), QString(text).replace(u'\r', u'\n'),
                                 QMessageBox::Ok | QMessageBox::Abort) == QMessageBox::Ok;
}

void TVolRestrictionsForm::Error(const QString& text)
{
    if (OnError)
        OnError(text);
    else
        QMessageBox::critical(this, windowTitle(), QString(text).replace(u'\r', u'\n'));
}

// Entry point of the window. volume may end in a colon, as in "SYS:"; the colon is cut off because
// the names are compared without it.
void TVolRestrictionsForm::Execute(ConnRef ref, const QString& volume, bool force)
{
    ref_ = ref;
    cmbVol->clear();
    if (const auto list = GetVolumeList(ref))
        for (const TVolumeItem& v : *list)
            cmbVol->addItem(v.Name);
    QString name = volume;
    if (name.endsWith(u':'))
        name.chop(1);
    // MatchFixedString ignores case, so "sys" finds "SYS".
    const int at = cmbVol->findText(name, Qt::MatchFixedString);
    if (at >= 0)
        cmbVol->setCurrentIndex(at);
    else
        cmbVol->setEditText(name);
    FillList(name, force);
}

void TVolRestrictionsForm::FillList(const QString& volume, bool force)
{
    // Skips the work when the volume is already listed. Only the name is compared, not the
    // connection, so a caller that moves to a volume of the same name on another server has to
    // pass force.
    if (!force && volume.compare(volume_, Qt::CaseInsensitive) == 0)
        return;
    // Starts from a blank info, so that figures of the volume shown before cannot carry over into
    // the new rows.
    info_ = TVolInfo();
    GetVolumeInfoByRef(ref_, volume, info_);
    RestrList->setUpdatesEnabled(false);
    RestrList->clear();
    volume_ = volume;
    ConnHandleScope conn(ref_);
    // volumeNumber_ is filled in here and must be valid before AddRow, since ReadRow queries with
    // it. If the connection or the number cannot be had, the list stays empty.
    if (conn.isOpen() && nwclient::GetVolumeNumber(conn.handle(), volume, volumeNumber_) == 0) {
        for (const Restriction& r : ScanRestrictions(conn.handle(), volumeNumber_)) {
            const QString name = GetObjectName(conn.handle(), r.objectId);
            // Restrictions whose object yields no name get no row.
            if (name.isEmpty())
                continue;
            AddRow(GetObjectKind(conn.handle(), r.objectId), name, r.objectId, conn.handle());
        }
    }
    RestrList->setUpdatesEnabled(true);
    UpdateActions();
}

void TVolRestrictionsForm::AddRow(int image, const QString& name, std::uint32_t id, ConnHandle handle)
{
    // The constructor appends the item to the list at once. That matters twice: ReadRow finds the
    // id through the item's row index, and AddRestrictions expects the new item in the last row.
    auto* item = new QTreeWidgetItem(RestrList);
    item->setText(0, name);
    // The id is kept as "$" and eight hex digits: 0xA1B2 becomes "$0000A1B2". RowId drops the
    // first character and parses the rest, so the two must change together, and the id must be set
    // before ReadRow.
    item->setData(0, IdRole, QStringLiteral("$%1").arg(id, 8, 16, QChar(u'0')).toUpper());
    item->setData(0, Qt::UserRole, image);
    if (objectImages_)
        item->setIcon(0, objectImages_->icon(image));
    for (int c = 1; c < 4; ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    ReadRow(item, handle);
}

// Replaces the three amount columns with fresh values. The item must already be in the list and
// carry its id.
void TVolRestrictionsForm::ReadRow(QTreeWidgetItem* item, ConnHandle handle)
{
    const RestrictionTexts t =
        ReadRestrictionTexts(handle, volumeNumber_, RowId(RestrList->indexOfTopLevelItem(item)), info_);
    item->setText(1, t.limit);
    item->setText(2, t.inUse);
    item->setText(3, t.available);
}

std::uint32_t TVolRestrictionsForm::RowId(int row) const
{
    QTreeWidgetItem* item = RestrList->topLevelItem(row);
    // A row outside the list gives 0, which is not a usable object id.
    if (!item)
        return 0;
    return item->data(0, IdRole).toString().mid(1).toUInt(nullptr, 16);
}

// Writes one limit in blocks; RemoveSelected passes -1 to take the limit away. A refused change
// throws when raiseErrors is set, so that a batch can ask whether to go on, and otherwise shows
// the error and returns false. A connection that cannot be opened returns false without a message
// in both modes.
bool TVolRestrictionsForm::SetRestriction(std::uint32_t objectId, std::int32_t blocks, bool raiseErrors)
{
    ConnHandleScope conn(ref_);
    if (!conn.isOpen())
        return false;
    if (SetUserVolumeRestriction(conn.handle(), objectId, volumeNumber_, blocks) == 0)
        return true;
    const QString text = QStringLiteral("Can't modify space limit for user %1").arg(GetObjectName(conn.handle(), objectId));
    if (raiseErrors)
        throw Exception(text);
    Error(text);
    return false;
}

void TVolRestrictionsForm::Add()
{
    QList<std::uint32_t> listed;
    for (int r = 0; r < RestrList->topLevelItemCount(); ++r)
        listed << RowId(r);
    TAddRestrDlg dlg(shell_, this);
    std::int64_t kb = 0;
    QList<std::pair<QString, std::uint32_t>> objects;
    if (dlg.Execute(ref_, listed, kb, objects))
        AddRestrictions(objects, kb);
}

void TVolRestrictionsForm::AddRestrictions(const QList<std::pair<QString, std::uint32_t>>& objects, std::int64_t kb)
{
    const std::uint32_t blocks = KbToBlocks(kb);
    // The test is on the blocks and not on the typed amount, so a pool too small for its objects
    // is caught too: 2 KB over 3 objects is 0 KB each.
    if (blocks == 0 && !Confirm(QStringLiteral("Adding 0 restriction will inhibit users from writing on volume!\rAre you sure?")))
        return;
    for (const auto& [name, id] : objects) {
        try {
            SetRestriction(id, std::int32_t(blocks), true);
            ConnHandleScope conn(ref_);
            AddRow(5, name, id, conn.handle());
            QTreeWidgetItem* item = RestrList->topLevelItem(RestrList->topLevelItemCount() - 1);
            // Each added row joins the selection: the rows added before it stay selected.
            item->setSelected(true);
            // NoUpdate moves just the current row; the default would also select it and deselect
            // the others.
            RestrList->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
            RestrList->setFocus();
        } catch (const std::exception& e) {
            // The try block is inside the loop, so one refused object does not end the batch
            // unless the user aborts.
            if (!ErrorOrAbort(ExceptionMessage(e)))
                break;
        }
    }
    UpdateActions();
}

void TVolRestrictionsForm::Modify()
{
    // Checked before the dialog opens, so the user does not fill it in when the server cannot be
    // reached.
    ConnHandleScope conn(ref_);
    if (!conn.isOpen())
        return;
    TChangeRestrDlg dlg(this);
    dlg.InfoLabel->setText(QStringLiteral("%1 users selected").arg(RestrList->selectedItems().size()));
    if (dlg.exec() == QDialog::Accepted)
        ModifySelected(dlg.Op(), dlg.Unit(), dlg.Value());
}

void TVolRestrictionsForm::ModifySelected(ChangeOp op, ChangeUnit unit, double value)
{
    // A copy taken once, so each row is calculated with the same number of selected objects.
    const QList<QTreeWidgetItem*> selected = RestrList->selectedItems();
    for (QTreeWidgetItem* item : selected) {
        const int row = RestrList->indexOfTopLevelItem(item);
        // The present limit is taken from the displayed text, not asked from the server, so
        // increases and decreases start from what the user sees.
        const std::int64_t current = KbOfText(item->text(1));
        const std::int64_t kb = ChangedLimitKb(op, unit, value, current, int(selected.size()));
        try {
            if (SetRestriction(RowId(row), std::int32_t(RoundKbToBlocks(double(kb))), true)) {
                ConnHandleScope conn(ref_);
                // Reads the row again so that it shows the limit as stored after rounding to
                // blocks, which may differ from the requested KB.
                ReadRow(item, conn.handle());
            }
        } catch (const std::exception& e) {
            if (!ErrorOrAbort(ExceptionMessage(e)))
                break;
        }
    }
}

void TVolRestrictionsForm::RemoveSelected()
{
    const QList<QTreeWidgetItem*> selected = RestrList->selectedItems();
    // Only a selection of several rows is confirmed; a single row is removed without a question.
    if (selected.size() > 1 && !Confirm(QStringLiteral("Do you want to remove restrictions for selected objects?")))
        return;
    // The ids first: deleting rows while walking the selection would skip some.
    QList<std::pair<QTreeWidgetItem*, std::uint32_t>> doomed;
    for (QTreeWidgetItem* item : selected)
        doomed.append({item, RowId(RestrList->indexOfTopLevelItem(item))});
    // Puts the rows in list order for the removal. The positions are compared before the first
    // delete, as each delete shifts the rows below it.
    std::sort(doomed.begin(), doomed.end(), [this](const auto& a, const auto& b) {
        return RestrList->indexOfTopLevelItem(a.first) < RestrList->indexOfTopLevelItem(b.first);
    });
    // Deleting the item also takes it out of the tree. A row whose limit could not be removed
    // stays listed, and the loop goes on with the next one.
    for (const auto& [item, id] : doomed)
        if (SetRestriction(id, -1, false))
            delete item;
    UpdateActions();
}

void TVolRestrictionsForm::StartInplaceEdit(int row)
{
    QTreeWidgetItem* item = RestrList->topLevelItem(row);
    if (!item)
        return;
    const QRect cell = RestrList->visualItemRect(item);
    const QPoint topLeft = RestrList->viewport()->mapTo(this, cell.topLeft());
    // The editor is a child of the dialog, not of the list, so the cell position is translated to
    // dialog coordinates. With the viewport at x = 10 and a first column of 150 pixels,
    // unscrolled, the editor starts at 150 + 10 + 1 = 161.
    InplaceEdit->setGeometry(RestrList->columnViewportPosition(1) + RestrList->viewport()->mapTo(this, QPoint()).x() + 1,
                             topLeft.y(), RestrList->columnWidth(1), cell.height());
    const QString limit = item->text(1);
    // Cuts the last character, the unit, before parsing: "512K" gives 512. "No Limit" and an empty
    // text give 0.
    InplaceEdit->setValue(limit == QLatin1String("No Limit") ? 0 : limit.chopped(limit.isEmpty() ? 0 : 1).toInt());
    // Set before the selection changes, because that change calls UpdateActions, which takes
    // editRow_ as the sign that editing is on.
    editRow_ = row;
    item->setSelected(false);
    InplaceEdit->show();
    InplaceEdit->raise();
    InplaceEdit->setFocus();
    UpdateActions();
}

// row is passed by value, so it remains usable after editRow_ is reset. With apply false, as after
// Escape, the limit is not written.
void TVolRestrictionsForm::EndInplaceEdit(int row, bool apply)
{
    // The editor is closed before the limit is written, since a failure may open a message box,
    // which takes the focus.
    InplaceEdit->hide();
    editRow_ = -1;
    QTreeWidgetItem* item = RestrList->topLevelItem(row);
    if (item)
        item->setSelected(true);
    RestrList->setFocus();
    if (apply && item) {
        const std::int64_t kb = InplaceEdit->value();
        if (kb >= 0 && SetRestriction(RowId(row), std::int32_t(KbToBlocks(kb)), false)) {
            ConnHandleScope conn(ref_);
            ReadRow(item, conn.handle());
        }
    }
    UpdateActions();
}

bool TVolRestrictionsForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == InplaceEdit && (enter || key->key() == Qt::Key_Escape)) {
            EndInplaceEdit(editRow_, enter);
            // The key stops here. Passed on, Enter could press the dialog's default button and
            // Escape would close the window.
            return true;
        }
        if (watched == RestrList && enter && RestrList->selectedItems().size() == 1) {
            StartInplaceEdit(RestrList->indexOfTopLevelItem(RestrList->selectedItems().first()));
            return true;
        }
    }
    // Leaving the editor in another way, such as by a click elsewhere, discards the typed value;
    // only Enter applies it. The selection is left as the click makes it.
    if (watched == InplaceEdit && event->type() == QEvent::FocusOut && InplaceEdit->isVisible()) {
        InplaceEdit->hide();
        editRow_ = -1;
        UpdateActions();
    }
    return QDialog::eventFilter(watched, event);
}

void TVolRestrictionsForm::UpdateActions()
{
    // While a cell is edited the four actions are off, so no command can add or delete rows and
    // make editRow_ point to another object. It also keeps the Delete shortcut from removing rows
    // during typing.
    const bool editing = editRow_ >= 0;
    const bool selected = !RestrList->selectedItems().isEmpty();
    AAdd->setEnabled(!editing);
    AEdit->setEnabled(!editing && selected);
    AModify->setEnabled(!editing && selected);
    ARemove->setEnabled(!editing && selected);
}

void TVolRestrictionsForm::DoExport(bool send)
{
    // Set on each export, because the volume, the server and the time can differ from the last
    // one.
    ExportListView->HTMLOptions.TableHeader = volume_;
    const QLocale locale;
    const QDateTime now = QDateTime::currentDateTime();
    // The two-argument form of arg fills both places in one pass, so a "%" sequence in the server
    // name is not taken for a placeholder.
    ExportListView->HTMLOptions.Footer = QStringLiteral("Exported from %1 at %2")
                                             .arg(GetConnServerName(ref_),
                                                  locale.toString(now.date(), QLocale::ShortFormat) + u' ' +
                                                      locale.toString(now.time(), QLocale::LongFormat));
    try {
        ExportOrSend(*ExportListView, send);
    } catch (const std::exception& e) {
        Error(ExceptionMessage(e));
    }
}
