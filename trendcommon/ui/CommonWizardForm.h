#pragma once
// The frame of the trend programs' step-by-step dialogs: a dark header
// with the step's title and description, the list of steps on the left
// with the current one marked, the pages, and Back, Next, OK and Cancel at
// the bottom. A descendant adds its pages (each with a hint whose first
// line is the step's title and whose second line its description) and
// overrides which pages take part and when the user may go on.
#include "ui/ColorUtils.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class TActiveGraphic;
class TBackdrop;

// The colours of the wizard, taken from the suite's colour scheme.
struct TWizardColors {
    TColor Background;
    TColor Line;        // the thin bars above and below the pages
    TColor Dark1;       // header, top of the bottom bar
    TColor Dark2;       // bottom of the bottom bar
    TColor HeaderText;
    TColor StepText;
};
TWizardColors WizardSchemeColors(int scheme);

// How a step of the step list is drawn.
struct TWizardStepLook {
    QString Text;  // with "> " before the current step, two spaces before the others
    bool Bold = false;
    int PointSize = 8;
    TColor Color = clBlack;
};

class TCommonWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TCommonWizardForm(QWidget* parent = nullptr);
    ~TCommonWizardForm() override;

    // Pages, each with its hint ("Title\r\nDescription").
    int AddPage(QWidget* page, const QString& hint);
    int PageCount() const;
    QWidget* Page(int index) const;
    QString PageHint(int index) const;
    void SetPageHint(int index, const QString& hint);
    int ActivePageIndex() const;

    int StartPage() const { return startPage_; }
    int ActiveStep() const { return activeStep_; }

    // The first enabled page after (before) the index; -1 when none.
    int NextPage(int index) const;
    int PrevPage(int index) const;
    // Shows the page (nothing for -1); the first shown page starts the walk
    // of the step list.
    void ShowPage(int index, bool focusFirstControl);
    void UpdateHeader();
    void UpdateStepList();

    // The step list: one item per distinct title along the walk, "Finish"
    // last.
    QStringList StepTitles() const;
    TWizardStepLook StepLook(int item) const;

    QLabel* MainHeader() const { return lblMainHeader_; }
    QLabel* SubHeader() const { return lblSubHeader_; }
    QPushButton* BackButton() const { return btnBack_; }
    QPushButton* NextButton() const { return btnNext_; }
    QPushButton* OkButton() const { return btnOk_; }
    QPushButton* CancelButton() const { return btnCancel_; }

    virtual void ApplyTheme();
    // Whether Next may go on (Forward true when Next asks): the active page
    // is not the last page.
    virtual bool CanMoveNext(bool forward);
    virtual bool PageEnabled(int index) const;
    // Back when an enabled page lies before the active one, Next when one
    // lies after it, OK exactly when Next is hidden.
    virtual void UpdateButtons();
    virtual void FocusFirstControl(QWidget* page);
    virtual void GoNext();
    virtual void GoBack();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Runs after the page has changed: the focus moves to the first control
    // after Cancel in the tab order.
    virtual void PageChanged();

    TBackdrop* TopThemePanel() const { return topThemePanel_; }
    TBackdrop* BottomThemeBackdrop() const { return bottomThemeBackdrop_; }
    TBackdrop* BottomBackdrop() const { return bottomBackdrop_; }
    QWidget* HeaderPanel() const { return headerPanel_; }
    QWidget* LeftPanel() const { return leftPanel_; }

private:
    class TStepDelegate;
    QString StepTitleOf(int index) const;

    int startPage_ = -1;
    int activeStep_ = -1;

    QWidget* headerPanel_ = nullptr;
    QLabel* lblMainHeader_ = nullptr;
    QLabel* lblSubHeader_ = nullptr;
    TActiveGraphic* wizardImage_ = nullptr;
    TBackdrop* topThemePanel_ = nullptr;
    QWidget* leftPanel_ = nullptr;
    QListWidget* wizardInfo_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    TBackdrop* bottomThemeBackdrop_ = nullptr;
    TBackdrop* bottomBackdrop_ = nullptr;
    QPushButton* btnBack_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnOk_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
    QTimer* idleTimer_ = nullptr;
    TWizardColors colors_{};
};
