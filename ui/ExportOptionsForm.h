#pragma once
// The column chooser "Options": a check list of column captions with
// "&Select all", "&Unselect all", "&Cancel" and "&Ok". The export save
// dialog and the grid view's column chooser use it.
#include <QDialog>
#include <QList>
#include <QStringList>

class QListWidget;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TOptionsForm(QWidget* parent = nullptr);

    void SetItems(const QStringList& captions, const QList<bool>& checked);
    QList<bool> Checked() const;
    QListWidget* clbColumns() const { return columns_; }

    void btnSelectClick();
    void btnUnselectClick();

private:
    void CheckAll(bool on);

    QListWidget* columns_;
};
