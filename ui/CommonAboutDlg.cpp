#include "ui/CommonAboutDlg.h"

#include "ui/ExLabel.h"
#include "ui/GoToWeb.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TCommonAboutDlg::TCommonAboutDlg(QWidget* parent)
    : QDialog(parent), EvalLabel(new QLabel(this)), NoticeLabel(new QLabel(this)), Version(new QLabel(this)),
      ProductName(new QLabel(this)), lblProgramName(new QLabel(this)), UpdatesLabel(new TExLabel(this)),
      SupportLabel(new TExLabel(this)), Image1(new QLabel(this)), SecretPanel1(new QScrollArea(this)),
      OKButton(new QPushButton(QStringLiteral("Close"), this)), credits_(new QLabel), scroll_(new QTimer(this))
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);

    // The version information of the running program.
    lblProgramName->setText(QApplication::applicationDisplayName());
    Version->setText(QApplication::applicationVersion());
    ProductName->setText(ProductNameText());
    // The enlarged font is derived from the label's own, so it follows the application's font
    // size.
    QFont big = lblProgramName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.4);
    lblProgramName->setFont(big);

    // A program without a window icon gets the style's computer icon, so the picture that opens
    // the credits is there to be clicked.
    const QIcon logo = QApplication::windowIcon().isNull() ? style()->standardIcon(QStyle::SP_ComputerIcon)
                                                           : QApplication::windowIcon();
    Image1->setPixmap(logo.pixmap(64, 64));
    Image1->setToolTip(QStringLiteral("Double click to see credits"));
    // A QLabel has no double-click signal, so the filter is what makes the picture respond; the
    // link labels below rely on it in the same way.
    Image1->installEventFilter(this);

    for (TExLabel* link : {UpdatesLabel, SupportLabel}) {
        link->SetTrackStyle(exl_TrackSimple);
        link->setCursor(Qt::PointingHandCursor);
        link->installEventFilter(this);
    }

    credits_->setWordWrap(true);
    // Blank room above and below: the text scrolls in from the bottom and out at the top.
    credits_->setContentsMargins(0, 90, 0, 90);
    credits_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The label was created without a parent; the scroll area takes ownership of it here.
    SecretPanel1->setWidget(credits_);
    // Lets the label take the panel's width, so that the text wraps and grows downwards, which
    // gives the vertical bar its range.
    SecretPanel1->setWidgetResizable(true);
    SecretPanel1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden but still holds the position, and ScrollCredits moves the text through it.
    SecretPanel1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same height as the blank margins of the credits, so the panel is empty both when the
    // scrolling starts and when it ends.
    SecretPanel1->setFixedHeight(90);
    SecretPanel1->hide();
    connect(scroll_, &QTimer::timeout, this, &TCommonAboutDlg::ScrollCredits);

    auto* texts = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(lblProgramName), static_cast<QWidget*>(Version),
                       static_cast<QWidget*>(ProductName), static_cast<QWidget*>(EvalLabel),
                       static_cast<QWidget*>(NoticeLabel), static_cast<QWidget*>(UpdatesLabel),
                       static_cast<QWidget*>(SupportLabel)})
        texts->addWidget(w);
    auto* top = new QHBoxLayout(panel);
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(SecretPanel1);
    layout->addWidget(OKButton, 0, Qt::AlignRight);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

QString TCommonAboutDlg::ProductNameText()
{
    return QStringLiteral("Kalmora");
}

void TCommonAboutDlg::Fill(const QString& edition, const QString& updatesUrl, const QString& supportCaption,
                           const QString& updatesCaption, const QString& credits, int firstYear,
                           const QString& supportUrl)
{
    EvalLabel->setText(edition);
    const int year = QDate::currentDate().year();
    // A range appears only when the first year lies before the current one; zero, a negative year,
    // the current year or a later one gives the current year alone.
    NoticeLabel->setText(firstYear > 0 && firstYear < year
                             ? QStringLiteral("Copyright \u00A9 %1-%2 Tovik").arg(firstYear).arg(year)
                             : QStringLiteral("Copyright \u00A9 %1 Tovik").arg(year));
    // eventFilter passes this tooltip to OpenLink, so changing it changes where the link goes. An
    // empty address hides the label, which keeps an empty one from being opened.
    UpdatesLabel->setToolTip(updatesUrl);
    UpdatesLabel->setVisible(!updatesUrl.isEmpty());
    SupportLabel->setToolTip(supportUrl);
    SupportLabel->setVisible(!supportUrl.isEmpty());
    UpdatesLabel->setText(updatesCaption.isEmpty() ? QStringLiteral("Product Updates Page") : updatesCaption);
    // The fallback caption takes the product name from the label that the constructor filled.
    SupportLabel->setText(supportCaption.isEmpty() ? QStringLiteral("%1 Support Page").arg(ProductName->text())
                                                   : supportCaption);
    setWindowTitle(QStringLiteral("About %1").arg(lblProgramName->text()));
    credits_->setText(credits);
}

int TCommonAboutDlg::Execute(const QString& edition, const QString& updatesUrl, const QString& supportCaption,
                             const QString& updatesCaption, const QString& credits, int firstYear,
                             const QString& supportUrl)
{
    Fill(edition, updatesUrl, supportCaption, updatesCaption, credits, firstYear, supportUrl);
    // The result is Accepted after the Close button or a link, and Rejected after Escape.
    return exec();
}

void TCommonAboutDlg::ShowCredits()
{
    // Without credits the double click has no visible effect.
    if (credits_->text().isEmpty())
        return;
    SecretPanel1->show();
    // A double click during the scrolling starts again from the top, and start() restarts the
    // running timer.
    SecretPanel1->verticalScrollBar()->setValue(0);
    // One pixel every 40 ms is about 25 pixels a second, so a scroll range of 150 takes about 6
    // seconds.
    scroll_->start(40);
}

bool TCommonAboutDlg::CreditsShown() const
{
    // isVisible also depends on the dialog, so this is false while the dialog itself is hidden.
    return SecretPanel1->isVisible();
}

void TCommonAboutDlg::ScrollCredits()
{
    QScrollBar* bar = SecretPanel1->verticalScrollBar();
    // The end is tested before the step, so the last position stays up for one more tick. Credits
    // with no scroll range are hidden on the first tick.
    if (bar->value() >= bar->maximum()) {
        scroll_->stop();
        SecretPanel1->hide();
        return;
    }
    bar->setValue(bar->value() + 1);
}

void TCommonAboutDlg::OpenLink(const QString& url)
{
    // accept() hides the dialog and lets exec() end, but exec() returns only after control gets
    // back to its event loop, so the link is opened before the caller of Execute continues.
    accept();
    TGoToWeb web;
    web.Url = url;
    web.Execute();
}

bool TCommonAboutDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        ShowCredits();
        return true;
    }
    // The button is not checked, so a release of any mouse button opens the link. Returning true
    // keeps the event from the label.
    if ((watched == UpdatesLabel || watched == SupportLabel) && event->type() == QEvent::MouseButtonRelease) {
        OpenLink(static_cast<QWidget*>(watched)->toolTip());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
