#pragma once
// The "Confirm" questions of copies and deletions: a message, the path, a
// row of answers and "Apply to all", whose state lasts for the operation.
//
// TConfirmCopyActionDlg: Yes, No (or Retry in retry mode) and Abort.
// TConfirmActionDlg: Delete (Retry in retry mode), Ignore, Abort.
#include <QDialog>
#include <QList>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;

class TConfirmBox : public QDialog {
    Q_OBJECT
public:
    // Results beyond Accepted and Rejected.
    enum Result { Yes = 10, No, Retry, Ignore, Delete, Abort };

    // The answer (Abort when the window is closed); applyToAll is the
    // box's state before and after.
    int Ask(const QString& message, const QString& path, bool& applyToAll, bool retryMode);

    QLabel* MessageLabel() const { return message_; }
    QLabel* PathLabel() const { return path_; }
    QCheckBox* ApplyToAll() const { return applyToAll_; }
    QPushButton* Button(int result) const;

protected:
    TConfirmBox(QWidget* parent, const QString& objectName, const QList<QPair<int, QString>>& buttons);
    // Which buttons show in retry mode and in the normal one.
    virtual bool ButtonShown(int result, bool retryMode) const = 0;
    virtual int DefaultButton(bool retryMode) const = 0;
    // What Esc answers.
    virtual int EscapeResult() const { return Abort; }
    void reject() override { done(EscapeResult()); }

private:
    QLabel* message_;
    QLabel* path_;
    QCheckBox* applyToAll_;
    QList<QPair<int, QPushButton*>> buttons_;
};

class TConfirmCopyActionDlg : public TConfirmBox {
    Q_OBJECT
public:
    explicit TConfirmCopyActionDlg(QWidget* parent = nullptr);

protected:
    bool ButtonShown(int result, bool retryMode) const override;
    int DefaultButton(bool retryMode) const override { return retryMode ? Retry : Yes; }
};

class TConfirmActionDlg : public TConfirmBox {
    Q_OBJECT
public:
    explicit TConfirmActionDlg(QWidget* parent = nullptr);

protected:
    bool ButtonShown(int result, bool retryMode) const override;
    int DefaultButton(bool retryMode) const override { return retryMode ? Retry : Delete; }
    int EscapeResult() const override { return Ignore; }
};
