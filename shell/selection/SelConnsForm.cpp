/*
 * Shows two link-like buttons on a plain page and hands each click to the shell; the form does no
 * login or server selection itself.
 */
#include "shell/selection/SelConnsForm.h"

#include "shell/KLShell.h"

#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QPushButton* Link(const QString& name, const QString& text, QStyle::StandardPixmap icon, QWidget* parent)
{
    // The icon comes from the parent's style, so the parent must not be null.
    auto* link = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    link->setObjectName(name);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QStringLiteral("QPushButton { color: #0645ad; text-align: left; }"
                                       "QPushButton:hover { text-decoration: underline; }"));
    return link;
}

} // namespace

TSelConnsForm::TSelConnsForm(std::shared_ptr<IKLShell> shell, QWidget* parent)
    : QWidget(parent), shell_(std::move(shell))
{
    setObjectName(QStringLiteral("SelConnsForm"));
    // Closing the form also deletes it, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette back = palette();
    back.setColor(QPalette::Window, back.color(QPalette::Base));
    setPalette(back);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    auto* links = new QVBoxLayout(panel);
    login_ = Link(QStringLiteral("btnAddNode"), QStringLiteral("Login to eDirectory"), QStyle::SP_DialogYesButton, panel);
    select_ = Link(QStringLiteral("ActiveLink1"), QStringLiteral("Select Server from eDirectory"),
                   QStyle::SP_DirOpenIcon, panel);
    links->addWidget(login_);
    links->addWidget(select_);
    // Stretches of 1 above and 2 below put the links a third of the way down the free height: with
    // 300 spare pixels, 100 go above and 200 below.
    layout->addStretch(1);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(login_, &QPushButton::clicked, this, [this] {
        // The form may be built without a shell; the links then do nothing.
        if (shell_)
            shell_->RequestServerCheck();
    });
    connect(select_, &QPushButton::clicked, this, [this] {
        if (shell_)
            shell_->SendEvent5();
    });
}
