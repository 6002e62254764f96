/*
 * Shows one user's disk space limits per volume in an editable table and writes the edited ones
 * back to the server. Execute runs the whole cycle: Load fills limits_, the modal dialog lets the
 * user edit, and Apply runs only after OK. limits_ is the model, holding byte values beside the
 * limit first read; the table is redrawn from it by Fill. A typed cell goes through ParseLimitKb,
 * which validates and rounds it, before SetLimitText stores it.
 */
#include "console/pages/connections/DiskLimitsDlg.h"

#include "console/widgets/GetOwnerDlg.h"
#include "foundation/FatalError.h"
#include "netware/DiskSizes.h"
#include "netware/NDSObjects.h"
#include "netware/NWErrors.h"
#include "netware/Volumes.h"
#include "netware/client/VolumeEntries.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Table column indexes; the order must match the header labels and the column count of 4 set in
// the constructor.
enum Column { VolName, SpaceUsed, SpaceAvail, LimitKb };

void ErrorBox(const QString& text)
{
    ShowMessageBox(text, QStringLiteral("Error"), MessageBoxKind::Error);
}

// Text that isn't a number yields 0, which Load treats as "no limit" when it stands in the limit
// field.
qint64 Number(const QString& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// Turns a typed KB value into bytes in whole 4096-byte blocks. Empty input is accepted as no
// limit. A message does not imply rejection: a value above the maximum is lowered and still
// accepted, so callers must test accepted separately. Example: "10" gives 10240 bytes, rounded
// down to 8192, so 8 KB is stored.
TLimitEntry ParseLimitKb(const QString& input)
{
    TLimitEntry entry;
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        entry.accepted = true;
        entry.noLimit = true;
        return entry;
    }
    // The K suffix makes the parser read the bare number as kilobytes.
    qint64 bytes = ParseDiskSize(text + QLatin1Char('K'));
    if (bytes == 0) {
        // A result of 0 covers both a typed zero and unusable text; the pattern tells them apart
        // so that "0" or "0,0" gets the hint about leaving the field empty.
        static const QRegularExpression zero(QStringLiteral("^[0.,]+$"));
        entry.message = zero.match(text).hasMatch()
                            ? QStringLiteral("A limit of 0 leaves the user no space at all. Leave the limit empty "
                                             "for no limit.")
                            : QStringLiteral("Invalid limit value (%1)").arg(text);
        return entry;
    }
    if (bytes < 0) {
        entry.message = QStringLiteral("Invalid limit value (%1)").arg(text);
        return entry;
    }
    if (bytes / 1024 > MaxLimitKb) {
        entry.message = QStringLiteral("Limit value to large");
        bytes = MaxLimitKb * 1024;
    }
    entry.accepted = true;
    // Integer division drops the partial block: "3" is 3072 bytes and becomes 0, which the next
    // check rejects.
    entry.limitBytes = bytes / 4096 * 4096;
    if (entry.limitBytes == 0) {
        // Below one block: as good as 0.
        entry.accepted = false;
        entry.message = QStringLiteral("A limit of 0 leaves the user no space at all. Leave the limit empty "
                                       "for no limit.");
    }
    return entry;
}

TChangeUserDiskLimitsDlg::TChangeUserDiskLimitsDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), idName_(new QComboBox(this)), table_(new QTableWidget(0, 4, this))
{
    setObjectName(QStringLiteral("ChangeUserDiskLimitsDlg"));
    setWindowTitle(tr("Change User Disk Space Limits"));
    idName_->setObjectName(QStringLiteral("IdName"));
    idName_->setEditable(true);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("IdNameButton"));
    connect(pick, &QPushButton::clicked, this, &TChangeUserDiskLimitsDlg::PickAnotherObject);
    // Replaceable picker. It reads connRef_ when called, so it browses the connection given to the
    // latest Load; shell is captured as a plain pointer and must outlive the dialog.
    PickObject = [this, shell](const QString& current, QString& name, std::int64_t& id) {
        TGetOwnerDlg dlg(shell, this);
        return dlg.Execute(connRef_, QStringLiteral("Select identifier"), name, id, current) && id >= 0;
    };
    table_->setObjectName(QStringLiteral("tbLimits"));
    table_->setHorizontalHeaderLabels({tr("Volume Name"), tr("Space Used"), tr("Space Available"), tr("Limit (KB)")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    // Fill's own setItem calls also raise itemChanged, hence the filling_ guard. When an entry is
    // rejected, limits_ is unchanged and Fill puts the previous value back in the cell.
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (!filling_ && item->column() == LimitKb && !SetLimitText(item->row(), item->text()))
            Fill();
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* user = new QHBoxLayout;
    user->addWidget(new QLabel(tr("User:"), this));
    user->addWidget(idName_, 1);
    user->addWidget(pick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(user);
    layout->addWidget(new QLabel(tr("Space limit can be set in 4K blocks"), this));
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(520, 300);
}

// Replaces the whole model, so unsaved edits are dropped. The list is cleared before the
// connection is opened; if that fails, the table is empty instead of showing the previous user's
// volumes.
void TChangeUserDiskLimitsDlg::Load(std::uint32_t connRef, std::uint32_t objectId)
{
    connRef_ = connRef;
    objectId_ = objectId;
    limits_.clear();
    ConnHandleScope scope(connRef);
    if (scope.isOpen()) {
        idName_->setEditText(GetObjectName(scope.handle(), objectId));
        idName_->setProperty("Tag", objectId);
        QStringList lines;
        ListUserDiskLimits(scope.handle(), objectId, lines, true);
        for (const QString& line : lines) {
            // Fields are volume name, limit, space used and space available; shorter lines are
            // skipped.
            const QStringList fields = line.split(QLatin1Char('|'));
            if (fields.size() < 4)
                continue;
            TVolumeLimit limit;
            limit.volName = fields[0].trimmed();
            limit.oldLimit = Number(fields[1]);
            // Only a positive limit is set; otherwise the optional stays empty, meaning no limit.
            if (limit.oldLimit > 0)
                limit.limit = limit.oldLimit;
            limit.spaceUsed = Number(fields[2]);
            limit.spaceAvail = Number(fields[3]);
            limits_.push_back(limit);
        }
    }
    Fill();
}

void TChangeUserDiskLimitsDlg::Fill()
{
    filling_ = true;
    table_->setRowCount(int(limits_.size()));
    for (int row = 0; row < int(limits_.size()); ++row) {
        const TVolumeLimit& limit = limits_[size_t(row)];
        auto fixed = [](const QString& text) {
            auto* item = new QTableWidgetItem(text);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            return item;
        };
        table_->setItem(row, VolName, fixed(limit.volName));
        table_->setItem(row, SpaceUsed, fixed(FormatDiskSize64(0, limit.spaceUsed)));
        table_->setItem(row, SpaceAvail, fixed(FormatDiskSize64(0, limit.spaceAvail)));
        // Stored bytes are shown as KB, 8192 as "8", the unit ParseLimitKb expects back. No limit
        // is an empty cell.
        table_->setItem(row, LimitKb,
                        new QTableWidgetItem(limit.limit ? QString::number(*limit.limit / 1024) : QString()));
    }
    filling_ = false;
}

void TChangeUserDiskLimitsDlg::PickAnotherObject()
{
    const QString current = idName_->currentText().trimmed();
    QString name;
    std::int64_t id = -1;
    // Choosing the same name again, ignoring case, returns before Load and so keeps the edits made
    // so far.
    if (!PickObject || !PickObject(current, name, id) || id <= 0 ||
        name.compare(current, Qt::CaseInsensitive) == 0)
        return;
    Load(connRef_, std::uint32_t(id));
}

// Returns false with the model untouched for a bad row or a rejected entry.
bool TChangeUserDiskLimitsDlg::SetLimitText(int row, const QString& text)
{
    if (row < 0 || row >= int(limits_.size()))
        return false;
    const TLimitEntry entry = ParseLimitKb(text);
    if (!entry.message.isEmpty())
        ErrorBox(entry.message);
    if (!entry.accepted)
        return false;
    limits_[size_t(row)].limit = entry.noLimit ? std::nullopt : std::optional<qint64>(entry.limitBytes);
    // Redraws so the cell shows the value really stored, after rounding or lowering, not the typed
    // text.
    Fill();
    return true;
}

bool TChangeUserDiskLimitsDlg::Apply()
{
    const QString name = idName_->currentText().trimmed();
    // The id is looked up from the editable name field, not taken from objectId_, so a typed name
    // decides whose limits are written.
    const std::uint32_t objectId = GetObjectIDByRef(connRef_, name);
    if (objectId == 0 || objectId == NoObjectID) {
        ErrorBox(QStringLiteral("Invalid object name (%1)").arg(name));
        return false;
    }
    ConnHandleScope scope(connRef_);
    if (!scope.isOpen())
        return true;
    for (const TVolumeLimit& limit : limits_) {
        // Writes only what changed. An empty limit counts as 0 here: unlimited before and after is
        // skipped, while clearing a limit of 8192 compares 0 with 8192 and is written.
        if (limit.limit.value_or(0) == limit.oldLimit)
            continue;
        try {
            std::uint32_t volume = 0;
            if (nwclient::GetVolumeNumber(scope.handle(), limit.volName, volume) != 0)
                continue;
            // The server call takes 4 KB blocks: 8192 bytes become 2, and -1 stands for no limit.
            const std::int32_t blocks = limit.limit ? std::int32_t(*limit.limit / 4096) : -1;
            // CheckNWError's exception is caught inside the loop, so a failure on one volume is
            // reported and the remaining volumes are still tried.
            CheckNWError(QStringLiteral("Modify Volume Restriction"),
                         SetUserVolumeRestriction(scope.handle(), objectId, volume, blocks));
        } catch (const Exception& e) {
            ErrorBox(QStringLiteral("Can't change user disk space limit. %1").arg(e.message()));
        }
    }
    return true;
}

int TChangeUserDiskLimitsDlg::Execute(std::uint32_t connRef, std::uint32_t objectId)
{
    Load(connRef, objectId);
    const int result = exec();
    if (result == QDialog::Accepted)
        Apply();
    return result;
}
