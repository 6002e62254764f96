#pragma once
// "Append/Prepend": the lines a text-update rule adds at the start or the
// end of the file.
#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

class TAppPrepDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAppPrepDlg(QWidget* parent = nullptr);

    QStringList Lines() const;
    void SetLines(const QStringList& lines);
    QPlainTextEdit* TextEdit() const { return text_; }

private:
    QPlainTextEdit* text_;
};
