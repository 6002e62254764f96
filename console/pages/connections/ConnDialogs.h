#pragma once
// The small windows of the Connections page: "Clearing..." (all
// connections nobody is logged in to, with progress and "Abort"), "Clear
// inactive connections", the page's "Find" and the user information
// window.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TTovikComboBox;

class TClrConnProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit TClrConnProgressDlg(std::uint32_t connRef, QWidget* parent = nullptr);

    // The clearing starts once the dialog shows and closes it at the end.
    // The number of clears that failed.
    int Failures() const { return failures_; }
    bool Aborted() const { return abort_; }
    QLabel* Label() const { return label_; }
    void Abort() { abort_ = true; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Clear();

    std::uint32_t connRef_;
    QLabel* label_;
    bool abort_ = false;
    bool started_ = false;
    int failures_ = 0;
};

class TClrInactiveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TClrInactiveDlg(QWidget* parent = nullptr);
    QSpinBox* TimeCnt() const { return timeCnt_; }
    QCheckBox* ClrOpen() const { return clrOpen_; }

private:
    QSpinBox* timeCnt_;
    QCheckBox* clrOpen_;
};

// "No connection to clear" or "Server cleared %d connections".
QString InactiveClearedText(int cleared);

class TFindDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int HistoryLength = 15;
    static constexpr int MaxTextLength = 300;

    explicit TFindDlg(QWidget* parent = nullptr);
    TTovikComboBox* TextToFind() const { return textToFind_; }
    QPushButton* FindButton() const { return find_; }

private:
    TTovikComboBox* textToFind_;
    QPushButton* find_;
};

// A user's directory information, one window per user (by full name).
class TUserInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TUserInfoForm(const QString& fullName, QWidget* parent = nullptr);
    ~TUserInfoForm() override;
    // Fills the boxes from the directory; a box whose attribute cannot be
    // read stays empty.
    void Fill(const QString& treeName);
    QString Field(const QString& attribute) const;

private:
    QList<QPair<QString, QLineEdit*>> boxes_;
};

// The user windows one connections page opened: one per user.
class TUserInfoForms {
public:
    // Brings the open window of that name (ignoring case) to the front, or
    // opens a new one. The window shown.
    TUserInfoForm* Show(std::uint32_t connRef, std::uint32_t objectId);
    TUserInfoForm* Find(const QString& fullName) const;
    // The windows still open.
    int OpenCount() const;

private:
    // A closed window deletes itself and drops out.
    QList<QPointer<TUserInfoForm>> forms_;
};
