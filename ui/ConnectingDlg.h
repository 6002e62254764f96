#pragma once
// TConnectingDlg: the modal "Please Wait..." box shown while a server is
// searched in the background. It shows one line ("Searching for server: "
// and the name, cut with an ellipsis at its end when too long) and a
// spinning picture. Its owner closes it (Finish, or close() when the
// program shuts down); the user cannot.
// It frees itself when it closes, so Execute is the last call a caller
// makes on it.
#include <QDialog>
#include <QString>

class QTimer;

class TConnectingDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 320;
    static constexpr int ClientHeight = 60;
    static constexpr int Frames = 80;
    static constexpr int FrameMs = 50;

    // mainWindow: the window it is centred on (may be null: the screen).
    explicit TConnectingDlg(QWidget* mainWindow);

    // Sets the line for the server, shows the box modally and returns true
    // when it was closed with OK. The box is gone when this returns.
    bool Execute(const QString& serverName);
    // The owner's close: the modal loop ends with the result.
    void Finish(int result = QDialog::Accepted);

    QString Text() const { return text_; }
    // The line as drawn (with the ellipsis when it had to be cut).
    QString ShownText() const;
    int Frame() const { return frame_; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QRect TextRect() const;
    void CentreOnOwner();

    QWidget* mainWindow_;
    QString text_;
    int frame_ = 0;
    bool finishing_ = false;
    QTimer* animation_;
};
