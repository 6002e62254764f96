#pragma once
// "Text Files Differences": two texts side by side, aligned line by line,
// deleted, changed and inserted lines coloured and counted, stepping from
// difference to difference, the views scrolling together, and searching.
#include "tasks/DiffAlignment.h"
#include "ui/FindTextDlg.h"

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QPushButton;
class QSplitter;
class TCodeEdit;

class TTextFilesDiffViewer : public QDialog {
    Q_OBJECT
public:
    explicit TTextFilesDiffViewer(QWidget* parent = nullptr);

    void SetLeftDescr(const QString& text);
    void SetRightDescr(const QString& text);
    // Computes and shows the difference, then shows the window modally.
    int ShowDiff(const QString& leftText, const QString& rightText);
    // The same without the modal run (tests, screenshots).
    void FillDiff(const QString& leftText, const QString& rightText);

    TCodeEdit* LeftView() const { return left_; }
    TCodeEdit* RightView() const { return right_; }
    const QList<int>& DiffStarts() const { return diffStarts_; }
    QString StatusText(int panel) const;
    QPushButton* PreviousButton() const { return previous_; }
    QPushButton* NextButton() const { return next_; }

    void GoToPrevious();
    void GoToNext();
    // Searches the active view; shows "Search string '%s' not found." when
    // nothing is found (AskedNotFound counts those in tests).
    bool FindText(const QString& text, bool wholeText, bool caseSensitive, bool forward);
    // "Find" with the dialog, and "Find Next" with the remembered search.
    void Find();
    void FindNext();
    std::function<bool(TFindOptions& options)> AskFind; // the dialog by default
    std::function<void(const QString& text)> ShowNotFound; // an information box by default

    static QColor KindColor(TDiffLineKind kind);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TCodeEdit* ActiveView() const;
    void GoToLine(TCodeEdit* view, int line);
    void UpdateButtons();
    void FollowScroll(TCodeEdit* from);

    TCodeEdit* left_;
    TCodeEdit* right_;
    QLabel* leftDescr_;
    QLabel* rightDescr_;
    QLabel* panels_[4];
    QPushButton* previous_;
    QPushButton* next_;
    QSplitter* splitter_;
    QList<int> diffStarts_;
    TFindOptions lastSearch_;
    bool searched_ = false;
    bool syncing_ = false;
    TCodeEdit* lastFocused_ = nullptr;
};
