#pragma once
// "Load NLM or execute NCF": chooses a file on the server ("Look in:" a
// server folder, the files matching the chosen format, "Name:"), in place
// of a workstation file dialog: the modules and NCF files to load live on
// the server.
#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class TServerFileDlg : public QDialog {
    Q_OBJECT
public:
    // filters: "NLM Modules|*.NLM" and the like, in order.
    TServerFileDlg(int connRef, const QStringList& filters, QWidget* parent = nullptr);

    void SetFolder(const QString& folder);
    QString Folder() const;
    void SetFilterIndex(int index);
    // The chosen file's name (without folder); empty before OK.
    QString FileName() const;

    QLineEdit* LookIn() const { return lookIn_; }
    QListWidget* Files() const { return files_; }
    QLineEdit* NameEdit() const { return name_; }
    QComboBox* Format() const { return format_; }
    QPushButton* LoadButton() const { return load_; }

    // Lists the folder's files of the chosen format again.
    void ListFiles();

private:
    int connRef_;
    QStringList masks_;
    QLineEdit* lookIn_ = nullptr;
    QListWidget* files_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* format_ = nullptr;
    QPushButton* load_ = nullptr;
};
