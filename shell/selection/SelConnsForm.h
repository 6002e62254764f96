#pragma once
// TSelConnsForm: the start page shown instead of a server page when the
// console starts with "?": a link to log in to eDirectory (the shell then
// checks and refreshes the current server) and one to pick a server from
// eDirectory (the shell's attach notification).
#include <QWidget>

#include <memory>

class IKLShell;
class QPushButton;

class TSelConnsForm : public QWidget {
    Q_OBJECT
public:
    explicit TSelConnsForm(std::shared_ptr<IKLShell> shell, QWidget* parent = nullptr);

    QPushButton* LoginLink() const { return login_; }
    QPushButton* SelectLink() const { return select_; }

private:
    std::shared_ptr<IKLShell> shell_;
    QPushButton* login_;
    QPushButton* select_;
};
