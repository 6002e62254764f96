#pragma once
// The common about box: program name, version and product from the
// application, the edition line, a copyright notice from the first year,
// links to the updates and support pages (each shown only with an
// address), and credits that scroll by when the logo is double-clicked.
// Clicking a link closes the box and opens the address in the browser.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TExLabel;

class TCommonAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCommonAboutDlg(QWidget* parent = nullptr);

    // Fills the box; Execute also shows it modally.
    void Fill(const QString& edition, const QString& updatesUrl, const QString& supportCaption,
              const QString& updatesCaption, const QString& credits, int firstYear, const QString& supportUrl);
    int Execute(const QString& edition, const QString& updatesUrl, const QString& supportCaption,
                const QString& updatesCaption, const QString& credits, int firstYear, const QString& supportUrl);

    // The product's name shown by the box ("Kalmora").
    static QString ProductNameText();

    QLabel* EvalLabel;
    QLabel* NoticeLabel;
    QLabel* Version;
    QLabel* ProductName;
    QLabel* lblProgramName;
    TExLabel* UpdatesLabel;
    TExLabel* SupportLabel;
    QLabel* Image1;
    QScrollArea* SecretPanel1;
    QPushButton* OKButton;

    // What a double click on the image does.
    void ShowCredits();
    bool CreditsShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OpenLink(const QString& url);
    void ScrollCredits();

    QLabel* credits_;
    QTimer* scroll_;
};
