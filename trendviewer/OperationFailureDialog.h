#pragma once
// The report of an operation that failed, reported errors or finished
// with warnings: a sentence naming the operation, Close (or Yes and No
// when the caller asks whether to go on) and "Show Details" with the
// recorded messages, each under a header of its source and kind.
#include "trendviewer/OperationLog.h"

#include <QDialog>

#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// The dialog's sentence.
QString OperationFailureText(const QString& name, quint8 worstKind, bool askContinue);

class TOperationFailureDialog : public QDialog {
    Q_OBJECT
public:
    explicit TOperationFailureDialog(QWidget* parent = nullptr);

    void Fill(const QString& name, quint8 worstKind, const std::vector<TOperationMessage>& messages,
              bool askContinue);
    void ToggleDetails();
    bool DetailsShown() const { return detailsShown_; }

    QLabel* Information() const { return lblInformation_; }
    QPushButton* DetailsButton() const { return btnDetails_; }
    QPushButton* YesButton() const { return btnYes_; }
    QPushButton* NoButton() const { return btnNo_; }
    QPushButton* CloseButton() const { return btnClose_; }
    QListWidget* List() const { return list_; }

private:
    class LineDelegate;
    QLabel* lblInformation_;
    QPushButton* btnDetails_;
    QPushButton* btnYes_;
    QPushButton* btnNo_;
    QPushButton* btnClose_;
    QListWidget* list_;
    bool detailsShown_ = false;
};

// Fills and runs the dialog: true without messages (nothing shown), else
// the answer with askContinue, false without.
bool ShowOperationFailure(const QString& name, quint8 worstKind, const std::vector<TOperationMessage>& messages,
                          bool askContinue);
