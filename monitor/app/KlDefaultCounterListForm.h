#pragma once
// "Default Counter List": the counters every newly added server starts
// with, edited as a table of object, counter, instance and per-second
// mark. Counters are added from the NetWare counter catalogue ("nwpp.cnt")
// through a counter picker; duplicates are kept as the user adds them.
#include <QAbstractTableModel>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class TGridView;
class TNWCounterSrc;

// The editor's working copy: one row per counter path.
class TDefCntDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColObject, ColCounter, ColInstance, ColPerSecond, ColumnCount };

    explicit TDefCntDataSource(QObject* parent = nullptr);

    void SetPaths(const QStringList& paths);
    const QStringList& Paths() const { return paths_; }
    void Append(const QString& path);
    void RemoveRows(QList<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList paths_;
};

class TKlDefaultCounterListForm : public QDialog {
    Q_OBJECT
public:
    // Lets the user choose counters of the source's server and hands each
    // chosen path to receiver (the add-counters dialog, one counter at a
    // time, per-second box shown).
    using CounterPicker = std::function<void(QWidget* owner, TNWCounterSrc& source,
                                             const std::function<void(const QString& path)>& receiver)>;

    // catalogueFile empty: "nwpp.cnt" of the program data. A catalogue that
    // cannot be read is reported ("Can't load counter list. %s") and the
    // editor goes on without one.
    explicit TKlDefaultCounterListForm(QWidget* owner = nullptr, const QString& catalogueFile = {});
    ~TKlDefaultCounterListForm() override;

    // At first PickWithAddCountersDlg; an empty one makes Add do nothing.
    void SetCounterPicker(CounterPicker picker) { picker_ = std::move(picker); }
    // The add-counters dialog on the source: one counter and one instance
    // at a time, no source or sampling panel, "Measure per second" shown.
    static void PickWithAddCountersDlg(QWidget* owner, TNWCounterSrc& source,
                                       const std::function<void(const QString& path)>& receiver);

    // Edits list; on OK list takes the edited paths and the result is true.
    // connection: the server whose counters are offered (0 or -1: the
    // workstation's default connection).
    bool Execute(QStringList& list, int connection);

    void AddCounter();
    void DeleteSelected();

    TDefCntDataSource* Data() const { return data_; }
    TGridView* Grid() const { return grid_; }
    QAction* DeleteAction() const { return delete_; }
    QString CatalogueError() const { return catalogueError_; }

private:
    QList<int> SelectedRows() const;
    void UpdateEnabled();

    TDefCntDataSource* data_;
    TGridView* grid_;
    QAction* add_;
    QAction* delete_;
    std::unique_ptr<TNWCounterSrc> source_;
    CounterPicker picker_;
    QString catalogueError_;
    int connection_ = 0;
};
