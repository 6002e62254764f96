#pragma once
// The password manager's working copy of the tree logins: rows read from
// the password database, edited in the dialog, written back only when the
// user confirms. Passwords are kept here but never shown: the model has no
// password column, so no view, column chooser or export can reach one.
#include <QAbstractTableModel>
#include <QList>
#include <QString>

class IKlPassDB;

struct TPassDbEntry {
    int Id = 0;
    QString Tree;
    QString UserName;
    QString UserContext;
    QString Password;
    bool Modified = false;

    // "name.context", or the name alone without a context.
    QString LogonUser() const;
};

class TPasswordDataSrc : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTree, ColLogonUser, ColId, ColUserName, ColUserContext, ColumnCount };

    explicit TPasswordDataSrc(QObject* parent = nullptr);

    // Reads every entry of the database under its lock; rows unmodified.
    void Load(IKlPassDB& database);
    // Under the database's lock: the deleted rows' trees first, then every
    // modified row. The lock is released whatever fails.
    void Store(IKlPassDB& database);

    // "jo.sales.acme" -> "jo", "sales.acme"; no dot: an empty context.
    static void SplitUser(const QString& userWithContext, QString& name, QString& context);

    // A login for the tree: the row of that tree (letter case ignored)
    // takes it, else a new row. Returns the row.
    int AddCredentials(const QString& tree, const QString& userWithContext, const QString& password);
    // The edited row: a changed tree (ignoring case) deletes the old one at
    // Store; an empty password keeps the stored one.
    void EditRow(int row, const QString& tree, const QString& userWithContext, const QString& password);
    // Moves the rows to the deleted list.
    void DeleteRows(QList<int> rows);

    int Count() const { return int(rows_.size()); }
    const TPassDbEntry& Row(int row) const { return rows_.at(row); }
    int RowOfTree(const QString& tree) const;
    const QList<TPassDbEntry>& Deleted() const { return deleted_; }
    bool Changed() const { return changed_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The setters mark the row modified only when the value differs.
    static void SetName(TPassDbEntry& entry, QString TPassDbEntry::*field, const QString& value);
    static void SetPassword(TPassDbEntry& entry, const QString& value);
    void RowChanged(int row);

    QList<TPassDbEntry> rows_;
    QList<TPassDbEntry> deleted_;
    bool changed_ = false;
    int lastId_ = 1;
};
