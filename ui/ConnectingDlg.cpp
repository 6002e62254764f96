#include "ui/ConnectingDlg.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int PictureSize = 32;
constexpr int Margin = 14;

} // namespace

TConnectingDlg::TConnectingDlg(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), mainWindow_(mainWindow),
      animation_(new QTimer(this))
{
    setObjectName(QStringLiteral("ConnectingDlg"));
    setWindowTitle(QStringLiteral("Please Wait..."));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(ClientWidth, ClientHeight);
    animation_->setInterval(FrameMs);
    connect(animation_, &QTimer::timeout, this, [this] {
        frame_ = (frame_ + 1) % Frames;
        update();
    });
}

bool TConnectingDlg::Execute(const QString& serverName)
{
    text_ = QStringLiteral("Searching for server: ") + serverName;
    // exec frees the box on its way out (it closes on delete).
    return exec() == QDialog::Accepted;
}

void TConnectingDlg::Finish(int result)
{
    finishing_ = true;
    done(result);
}

QRect TConnectingDlg::TextRect() const
{
    const int left = Margin + PictureSize + Margin;
    return QRect(left, 0, width() - left - Margin, height());
}

QString TConnectingDlg::ShownText() const
{
    return fontMetrics().elidedText(text_, Qt::ElideRight, TextRect().width());
}

void TConnectingDlg::CentreOnOwner()
{
    QRect area;
    if (mainWindow_)
        area = mainWindow_->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

void TConnectingDlg::showEvent(QShowEvent* event)
{
    CentreOnOwner();
    frame_ = 0;
    animation_->start();
    QDialog::showEvent(event);
}

void TConnectingDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A ring of dots; the lit one goes round once per eight tenth of the
    // frames.
    painter.save();
    painter.translate(Margin + PictureSize / 2.0, height() / 2.0);
    const int lit = frame_ * 12 / Frames;
    for (int dot = 0; dot < 12; ++dot) {
        const int age = (lit - dot + 12) % 12;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 90, 200, std::max(40, 255 - age * 30)));
        painter.drawEllipse(QPointF(0, -PictureSize / 2.0 + 3), 2.6, 2.6);
        painter.rotate(30);
    }
    painter.restore();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(TextRect(), Qt::AlignVCenter | Qt::AlignLeft, ShownText());
}

void TConnectingDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape would end the wait while the search still runs.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TConnectingDlg::closeEvent(QCloseEvent* event)
{
    // The user's close (the window system's) would end the wait while the
    // search still runs; a program that shuts down closes it all the same.
    if (!finishing_ && event->spontaneous()) {
        event->ignore();
        return;
    }
    animation_->stop();
    QDialog::closeEvent(event);
}
