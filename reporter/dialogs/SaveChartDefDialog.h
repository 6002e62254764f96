#pragma once
// TSaveChartDefDialog ("Save Chart Definition"): the category (a folder
// of the user's Templates folder) and the name of a chart definition file.
// Category and name become parts of a path, so each must be one plain
// name: neither "/" nor "\" nor control characters, not "." or "..", not
// empty after trimming.
#include <QDialog>

class QComboBox;
class QLineEdit;

// Whether a typed category or name (trimmed) can be one part of a path.
bool IsPlainPathPart(const QString& text);

class TSaveChartDefDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSaveChartDefDialog(QWidget* parent = nullptr);

    // Modal; true when Save closed it.
    bool Execute();
    // Templates/<category>/<name>.ctm under the user's folder, as typed;
    // creates and asks nothing.
    QString GetFileName() const;

    QComboBox* Category() const { return category_; }
    QLineEdit* NameEdit() const { return name_; }

    void accept() override;

private:
    QComboBox* category_ = nullptr;
    QLineEdit* name_ = nullptr;
};
