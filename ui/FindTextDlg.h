#pragma once
// The find dialog of the text views ("Find Text") and the replace dialog
// over it ("Replace text"). Both keep their histories (ten texts each) and
// last choices in the console's "Dialogs\FindTextDlg" section when closed
// with OK or "Replace All". The options travel in plain structs, so that
// views can be driven without the dialogs.
#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TxOvcComponentState;

struct TFindOptions {
    QString text;
    bool caseSensitive = false;
    bool global = false;
    bool backward = false;
};

struct TReplaceOptions : TFindOptions {
    QString replaceWith;
    bool wholeWords = false;
    bool prompt = false;
};

class TFindTextDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFindTextDlg(QWidget* parent = nullptr);
    void SetOptions(const TFindOptions& options);
    TFindOptions Options() const;
    // The texts of the history, newest first (tests).
    QStringList History() const;

protected:
    QComboBox* EdFindText;
    QCheckBox* CB_CaseSensitive;
    QCheckBox* CB_GlobalSearch;
    QRadioButton* RB_Forward;
    QRadioButton* RB_Backward;
    class QGridLayout* grid_;
    class QDialogButtonBox* buttons_;
    TxOvcComponentState* state_;
};

// Shows the find dialog with options; on OK they hold what was entered.
bool RunFindTextDlg(QWidget* parent, TFindOptions& options);

class TTextReplaceDlg : public TFindTextDlg {
    Q_OBJECT
public:
    // The result of "Replace All"; OK gives QDialog::Accepted (1).
    static constexpr int ReplaceAllResult = 8;

    explicit TTextReplaceDlg(QWidget* parent = nullptr);
    void SetReplaceOptions(const TReplaceOptions& options);
    TReplaceOptions ReplaceOptions() const;
    QStringList ReplaceHistory() const;

private:
    QComboBox* EdReplaceText;
    QCheckBox* CB_WholeWords;
    QCheckBox* CB_PromptOnReplace;
    QPushButton* ReplaceAllBtn;
};

// Shows the replace dialog with options; they then hold what was entered.
// The dialog's result: 0 cancelled, 1 OK, ReplaceAllResult.
int RunTextReplaceDlg(QWidget* parent, TReplaceOptions& options);
// The replace dialog's run goes on: OK or "Replace All" with a text.
bool ReplaceConfirmed(int result, const TReplaceOptions& options);
