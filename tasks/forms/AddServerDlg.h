#pragma once
// "Add server": a server the user is logged in to, picked from the
// connections or through the directory object picker.
#include <QDialog>

#include <functional>

class IKLShell;
class QPushButton;
class TNWConnRefBox;

class TAddServerDlg : public QDialog {
    Q_OBJECT
public:
    // shell: whose pictures and options the server picker takes (may be
    // null).
    explicit TAddServerDlg(IKLShell* shell, QWidget* parent = nullptr);

    bool Execute();
    QString ServerName() const;
    // Runs the picker; a chosen object's name up to its first '.' becomes
    // the box's text.
    void Browse();

    TNWConnRefBox* ServerBox() const { return servers_; }
    QPushButton* BrowseButton() const { return browse_; }

    // The object picker on the primary connection with the classes
    // "server" and "ncp_server" and the caption "Select Server"; returns
    // the chosen name, empty when cancelled.
    std::function<QString(QWidget* parent)> PickServerObject;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TNWConnRefBox* servers_;
    QPushButton* browse_;
};
