/*
 * Keeps an editable copy of the password database as a table model. Load fills the rows; edits
 * then change only this copy, marking entries as modified and collecting removed ones, until Store
 * writes those differences back. Tree names identify entries regardless of letter case, and a user
 * is handled as a name plus an optional context, joined by a dot for display.
 */
#include "monitor/app/PasswordDataSrc.h"

#include "foundation/credentials/KlPassDB.h"

QString TPassDbEntry::LogonUser() const
{
    return UserContext.isEmpty() ? UserName : UserName + QLatin1Char('.') + UserContext;
}

TPasswordDataSrc::TPasswordDataSrc(QObject* parent) : QAbstractTableModel(parent) {}

// Replaces all rows and forgets pending deletions. If reading throws, the lock is released and the
// model reset is still closed before the exception goes on, since views must see both ends of a
// reset.
void TPasswordDataSrc::Load(IKlPassDB& database)
{
    beginResetModel();
    rows_.clear();
    deleted_.clear();
    database.Lock();
    try {
        for (int i = 0, n = database.Count(); i < n; ++i) {
            TPassDbEntry entry;
            database.GetEntry(i, entry.Tree, entry.UserName, entry.UserContext, entry.Password);
            // The counter isn't restarted by a new Load, so an Id is not reused during the life of
            // this object.
            entry.Id = ++lastId_;
            rows_.append(entry);
        }
    } catch (...) {
        database.Unlock();
        endResetModel();
        throw;
    }
    database.Unlock();
    changed_ = false;
    endResetModel();
}

void TPasswordDataSrc::Store(IKlPassDB& database)
{
    database.Lock();
    try {
        // Removals go first: if tree A was deleted and then added again, RemoveTree(A) runs before
        // SetTreeLogin(A) and the new login survives.
        for (const TPassDbEntry& gone : std::as_const(deleted_))
            database.RemoveTree(gone.Tree);
        for (const TPassDbEntry& entry : std::as_const(rows_))
            if (entry.Modified)
                database.SetTreeLogin(entry.Tree, entry.UserName, entry.UserContext, entry.Password);
    } catch (...) {
        database.Unlock();
        throw;
    }
    database.Unlock();
}

void TPasswordDataSrc::SplitUser(const QString& userWithContext, QString& name, QString& context)
{
    // Only the first dot separates: "admin.sales.acme" gives the name "admin" and the context
    // "sales.acme". Without a dot the context is empty. LogonUser joins the two again.
    const int dot = userWithContext.indexOf(QLatin1Char('.'));
    name = dot < 0 ? userWithContext : userWithContext.left(dot);
    context = dot < 0 ? QString() : userWithContext.mid(dot + 1);
}

// The field is chosen by member pointer. A value that differs only in letter case is not taken
// over and does not mark the entry.
void TPasswordDataSrc::SetName(TPassDbEntry& entry, QString TPassDbEntry::*field, const QString& value)
{
    if ((entry.*field).compare(value, Qt::CaseInsensitive) == 0)
        return;
    entry.*field = value;
    entry.Modified = true;
}

void TPasswordDataSrc::SetPassword(TPassDbEntry& entry, const QString& value)
{
    // Exactly: a password changed only in letter case is another password.
    if (entry.Password == value)
        return;
    entry.Password = value;
    entry.Modified = true;
}

int TPasswordDataSrc::RowOfTree(const QString& tree) const
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).Tree.compare(tree, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A tree already listed gets its login replaced in place; otherwise a row is appended. Returns the
// row of the entry in both cases.
int TPasswordDataSrc::AddCredentials(const QString& tree, const QString& userWithContext, const QString& password)
{
    QString name, context;
    SplitUser(userWithContext, name, context);
    changed_ = true;
    if (const int row = RowOfTree(tree); row >= 0) {
        TPassDbEntry& entry = rows_[row];
        SetName(entry, &TPassDbEntry::UserName, name);
        SetName(entry, &TPassDbEntry::UserContext, context);
        SetPassword(entry, password);
        RowChanged(row);
        return row;
    }
    TPassDbEntry entry;
    entry.Id = ++lastId_;
    entry.Tree = tree;
    entry.UserName = name;
    entry.UserContext = context;
    entry.Password = password;
    entry.Modified = true;
    // The new row's index equals the old size, and the announcement has to precede the append.
    beginInsertRows({}, int(rows_.size()), int(rows_.size()));
    rows_.append(entry);
    endInsertRows();
    return int(rows_.size()) - 1;
}

void TPasswordDataSrc::EditRow(int row, const QString& tree, const QString& userWithContext, const QString& password)
{
    if (row < 0 || row >= rows_.size())
        return;
    TPassDbEntry& entry = rows_[row];
    if (entry.Tree.compare(tree, Qt::CaseInsensitive) != 0) {
        // Copied before SetName overwrites the tree. Renaming A to B thus makes Store remove A and
        // then write the login under B.
        TPassDbEntry old = entry;
        deleted_.append(old);
        entry.Modified = true; // the login moves to the new tree
    }
    QString name, context;
    SplitUser(userWithContext, name, context);
    SetName(entry, &TPassDbEntry::Tree, tree);
    SetName(entry, &TPassDbEntry::UserName, name);
    SetName(entry, &TPassDbEntry::UserContext, context);
    // The dialog never shows the stored password: left empty it stays.
    if (!password.isEmpty())
        SetPassword(entry, password);
    changed_ = true;
    RowChanged(row);
}

void TPasswordDataSrc::DeleteRows(QList<int> rows)
{
    // Descending order keeps the remaining row numbers valid while rows are taken out, and puts
    // duplicates side by side for unique: 1, 3, 1 becomes 3, 1.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= rows_.size())
            continue;
        beginRemoveRows({}, row, row);
        // The entry moves to the deleted list, from which Store learns which tree to remove.
        deleted_.append(rows_.takeAt(row));
        endRemoveRows();
        changed_ = true;
    }
}

void TPasswordDataSrc::RowChanged(int row)
{
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

int TPasswordDataSrc::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int TPasswordDataSrc::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

// The password has no column, so views cannot obtain it through the model.
QVariant TPasswordDataSrc::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const TPassDbEntry& entry = rows_.at(index.row());
    switch (index.column()) {
    case ColTree: return entry.Tree;
    case ColLogonUser: return entry.LogonUser();
    case ColId: return entry.Id;
    case ColUserName: return entry.UserName;
    case ColUserContext: return entry.UserContext;
    default: return {};
    }
}

QVariant TPasswordDataSrc::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Indexed by column number, so the order must match the cases in data.
    static const char* const captions[] = {"Tree", "Logon User", "Id", "UserName", "UserContext"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(captions[section]) : QVariant();
}
