#pragma once
// One NetWare statistics list shown as name, value and per-second rate,
// with the description of the selected counter below and a filter that
// hides counters whose value is 0 or unavailable. The list is owned by the
// viewer; a load with as many counters as shown repaints only the values
// that changed.
#include "counters/NWCustomCountersList.h"
#include "netware/Connections.h"

#include <QAbstractTableModel>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QPlainTextEdit;

enum class TStatType {
    Custom = 0,
    Cache,
    CPU,
    DirCache,
    Server,
    Garbage,
    IPX,
    LAN,
    LSL,
    PacketBurst,
    NCP,
    Protocols,
    Global,
};

// The rows of the viewer's list: one per counter of the list.
class TStatViewModel : public QAbstractTableModel {
public:
    explicit TStatViewModel(QObject* parent) : QAbstractTableModel(parent) {}
    void SetList(TNWCustomCountersList* list) { list_ = list; }
    // Row count follows the list; with as many rows as before only the
    // values of changed counters are announced.
    void Follow(int previousRows);
    void Clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TNWCustomCountersList* list_ = nullptr;
    int rows_ = 0;
};

// The list view with the incremental search of the counter names.
class TStatListView : public QTreeView {
public:
    explicit TStatListView(QWidget* parent);
    // The first name that starts with the typed text (upper case), from
    // the current row down and then from the top; when none, the last
    // character alone starts a new search.
    void keyboardSearch(const QString& search) override;
    std::function<QString(int row)> NameOf;

private:
    int Find(const QString& prefix, int start) const;
    QString typed_;
    qint64 lastKeyMs_ = 0;
};

class TStatViewer : public QWidget {
    Q_OBJECT
public:
    explicit TStatViewer(QWidget* parent = nullptr);
    ~TStatViewer() override;

    // A new list of the type (none for Custom); the parameter goes to 0.
    void SetStatType(TStatType type);
    TStatType StatType() const { return type_; }
    // The instance (board, stack); -1: none. Empties the view.
    void SetStatParam(int value);
    int StatParam() const { return param_; }
    // Takes the list (null: none), type Custom.
    void SetCounters(std::unique_ptr<TNWCustomCountersList> list);
    void ClearCounters() { SetCounters(nullptr); }
    TNWCustomCountersList* Counters() const { return counters_.get(); }

    // Reads the list on the handle and shows it.
    void Load(ConnHandle handle);
    // "List\Counter" and ".param" when it is 0 or more; empty without a
    // list or a selection.
    QString GetCounterPath() const;
    // name|value|rate per counter.
    QStringList GetLines() const;
    // The list of the type (null for Custom).
    static std::unique_ptr<TNWCustomCountersList> CreateList(TStatType type);

    TStatListView* View() const { return view_; }
    TStatViewModel* Model() const { return model_; }
    QCheckBox* HideEmpty() const { return hideEmpty_; }
    QPlainTextEdit* Info() const { return info_; }
    QAction* AddChartAction() const { return addChart_; }
    QAction* AddThresholdAction() const { return addThreshold_; }
    // The chart request with the selected counter's path.
    std::function<void(const QString& counterPath)> OnAddChart;
    // How many loads have read the server (tests).
    int Loads() const { return loads_; }

private:
    void SelectionChanged();
    void ReloadForFilter();
    void UpdateActions();

    TStatType type_ = TStatType::Custom;
    int param_ = -1;
    std::unique_ptr<TNWCustomCountersList> counters_;
    TStatListView* view_ = nullptr;
    TStatViewModel* model_ = nullptr;
    QPlainTextEdit* info_ = nullptr;
    QCheckBox* hideEmpty_ = nullptr;
    QAction* addChart_ = nullptr;
    QAction* addThreshold_ = nullptr;
    // The server of the last load: the filter reads it again on a handle
    // of its own (the caller's handle is closed by then).
    ConnRef lastRef_ = 0;
    int loads_ = 0;
};
