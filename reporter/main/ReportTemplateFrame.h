#pragma once
// The template list: the templates of the Reports folder by name ("< no
// name >" for a nameless one), kept current by watching the folder, with
// Delete for the focused template and its reports.
#include "reporter/main/DamagedFileNotices.h"
#include "reporter/main/Prompts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QStandardItemModel;
class QTreeView;
class TReportsWatcher;

struct TReportTemplData {
    qint32 Id = 0;
    QString FileName;
    QString Name;
    QString Description;
};
using TReportTemplList = QList<TReportTemplData>;

// Every subfolder of the folder whose template.dtp reads (any folder name);
// the template files that do not read go to damaged, when given.
TReportTemplList ReadTemplateList(const QString& folder, TDamagedFileNotices* damaged = nullptr);

class TPgvReportTemplateFrame : public QWidget {
    Q_OBJECT
public:
    explicit TPgvReportTemplateFrame(QWidget* parent = nullptr);

    // Reads the list afresh and merges it into the shown rows by id.
    void Refresh();
    QString SelectedFileName() const;
    QString SelectedDescription() const;
    // Asks, then deletes the focused template's folder; the row goes only
    // when the whole folder went.
    void DeleteSelected();

    QTreeView* Grid() const { return grid_; }
    QStandardItemModel* Model() const { return model_; }
    QAction* DeleteAction() const { return acnDelete_; }
    // The shown names, top to bottom.
    QStringList Names() const;
    // Focuses the row of the template with the id; false when none.
    bool SelectId(qint32 id);
    void SetHeaderVisible(bool visible);

    TAskFunction ask;
    TErrorFunction showError;

Q_SIGNALS:
    void refreshed();
    void focusedChanged();
    void doubleClicked();

private:
    int CurrentRow() const;
    void UpdateDelete();
    // Shows the damaged templates not told before, in one message.
    void TellDamaged();

    std::unique_ptr<TDamagedFileNotices> damaged_;
    QTreeView* grid_;
    QStandardItemModel* model_;
    QAction* acnDelete_;
    TReportsWatcher* watcher_;
};
