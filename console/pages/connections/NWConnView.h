#pragma once
// The connection grid of one server: it owns the connection list, starts
// its scans, computes the utilisation shares when a scan completes, draws
// the traffic bars, finds rows and keeps the grid's layout.
#include "console/pages/connections/NWConnObjList.h"
#include "console/pages/connections/NWConnShares.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <array>

class TGridView;
class TNWConnCellDelegate;

class TNWConnView : public QWidget {
    Q_OBJECT
public:
    explicit TNWConnView(QWidget* parent = nullptr);
    ~TNWConnView() override;

    TGridView* Grid() const { return grid_; }
    TNWConnObjList* List() const { return list_; }

    // Unless busy: the workstation's authenticated connection of the
    // server; with console rights its list is refreshed in the background,
    // without the list is emptied.
    void Scan(const QString& serverName);
    // Unless busy: the rows of the server (all for an empty name) go.
    void ClearServer(const QString& serverName);
    void RefreshGrid();
    // Keeps the application's events running until the scan has ended.
    void WaitWhileScanning();
    bool Processing() const { return list_->IsScanning(); }
    bool HasConsoleRights() const { return consoleRights_; }

    TConnViewType ViewType() const { return viewType_; }
    void SetViewType(TConnViewType type);
    void SetIncludeAll(bool includeAll) { list_->SetIncludeAll(includeAll); }
    // The "Server" column for rows of several servers.
    void SetMultiServer(bool on);

    // The row of the focused record, null on a group row or without focus.
    TNWConnObject* Selected() const;
    bool FocusedIsGroupRow() const;
    // The values of the selected group rows; the rows of the selected data
    // rows.
    QStringList SelectedGroupValues() const;
    QList<TNWConnObject*> SelectedRows() const;
    // Focuses and selects the row of a connection number.
    bool FocusConnection(int connNo);

    // text upper-cased already: the next row (after the focused one with
    // fromNext, else from the first) whose user name and address hold it,
    // wrapping to the first rows up to the focused one. False, nothing
    // changed, when none does.
    bool FindText(const QString& text, bool fromNext);

    void SetHighlight(int connNo, const QColor& color);
    int HighlightConn() const { return highlightConn_; }
    // "Read/Sec", "Writes/Sec", "Requests/Sec", "% Utilization".
    void SetBarColors(const QColor& read, const QColor& written, const QColor& requests, const QColor& totals);

    // The layout is restored from the registry key of that path, and kept
    // there by StoreLayout.
    void SetRegistryPath(const QString& path);
    QString RegistryPath() const { return registryPath_; }
    void StoreLayout();

Q_SIGNALS:
    // The focused record changed (not while the grid is refreshed).
    void changed();
    // A scan completed and the grid shows it.
    void complete();

private:
    void ApplyColumns();
    void UpdateGroupSpans(const QModelIndex& parent = {});

    TNWConnObjList* list_;
    TGridView* grid_;
    TConnViewType viewType_ = TConnViewType::All;
    bool multiServer_ = false;
    bool consoleRights_ = false;
    bool busy_ = false;
    bool refreshing_ = false;
    int highlightConn_ = -1;
    QString registryPath_;
    TNWConnCellDelegate* cells_;
    std::array<TNWConnCellDelegate*, 4> bars_{};
};
