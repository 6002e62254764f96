#include "trendcommon/ui/PopupForm.h"

#include "platform/Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>

#include <algorithm>

QRect PlacePopup(const QPoint& anchor, const QSize& size, const QRect& workArea)
{
    const int areaRight = workArea.x() + workArea.width();
    const int areaBottom = workArea.y() + workArea.height();
    int left = anchor.x();
    if (left < workArea.x())
        left = workArea.x();
    else if (left + size.width() > areaRight)
        left = areaRight - size.width();
    int top = anchor.y();
    if (top < workArea.y())
        top = workArea.y();
    else if (top + size.height() > areaBottom)
        top = areaBottom - size.height();
    return QRect(QPoint(left, top), size);
}

TPopupForm::TPopupForm(QWidget* owner) : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("PopupForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(82, 41);
    resize(236, 203);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // At least as large as the content wants to be (it may grow once its
    // controls are polished for the screen).
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    // The strip along the bottom: a close button and, when resizable, a
    // grip. Hidden unless the popup is resizable.
    resizePanel_ = new QWidget(this);
    resizePanel_->setObjectName(QStringLiteral("ResizePanel"));
    resizePanel_->setFixedHeight(17);
    auto* strip = new QHBoxLayout(resizePanel_);
    strip->setContentsMargins(0, 0, 0, 0);
    closeButton_ = new QToolButton(resizePanel_);
    closeButton_->setObjectName(QStringLiteral("CloseBtn"));
    closeButton_->setFixedSize(17, 15);
    closeButton_->setAutoRaise(true);
    closeButton_->setCursor(Qt::PointingHandCursor);
    closeButton_->setToolTip(QStringLiteral("Close"));
    closeButton_->setText(QStringLiteral("x"));
    connect(closeButton_, &QToolButton::clicked, this, &QWidget::close);
    strip->addWidget(closeButton_);
    strip->addStretch();
    strip->addWidget(new QSizeGrip(resizePanel_), 0, Qt::AlignBottom | Qt::AlignRight);
    resizePanel_->hide();
    layout->addWidget(resizePanel_);

    // The owner hears of deactivation even when the popup itself is not
    // the active window.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            close();
    });
}

TPopupForm::~TPopupForm()
{
    // Deleted without closing (with its owner): the content still goes home.
    ReleaseContent();
}

void TPopupForm::SetContent(QWidget* control)
{
    if (control == content_ && control)
        return;
    ReleaseContent();
    if (!control)
        return;
    contentParent_ = control->parentWidget();
    contentHadParent_ = contentParent_ != nullptr;
    content_ = control;
    control->setParent(this);
    // Above the strip, which stays at the bottom.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, control, 1);
    control->show();
    control->installEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TPopupForm::ReleaseContent()
{
    QWidget* control = content_;
    if (!control)
        return;
    content_ = nullptr;
    control->removeEventFilter(this);
    for (QWidget* child : control->findChildren<QWidget*>())
        child->removeEventFilter(this);
    layout()->removeWidget(control);
    control->hide();
    if (contentHadParent_ && !contentParent_) {
        // Its parent is gone: nobody else would ever free it.
        control->setParent(nullptr);
        control->deleteLater();
    } else {
        control->setParent(contentParent_);
    }
    contentParent_ = nullptr;
    contentHadParent_ = false;
}

void TPopupForm::SetDropButton(QWidget* button)
{
    if (button == dropButton_)
        return;
    dropButton_ = button;
    if (!button)
        return;
    if (autoWidth_)
        resize(button->width(), height());
    else
        RestoreSize(button->width());
    SetResizable(resizable_);
}

void TPopupForm::SetResizable(bool on)
{
    resizable_ = on;
    resizePanel_->setVisible(on);
    // The button's limits replace the content's.
    layout()->setSizeConstraint(on ? QLayout::SetDefaultConstraint : QLayout::SetMinimumSize);
    if (on && dropButton_) {
        const int w = dropButton_->width();
        setMinimumSize(w, 100);
        setMaximumSize(2 * w, 600);
    }
}

QString TPopupForm::FullKey() const { return regKey_ + regName_; }

void TPopupForm::RestoreSize(int defaultWidth)
{
    if (regKey_.isEmpty() || regName_.isEmpty()) {
        if (autoWidth_)
            resize(defaultWidth, height());
        return;
    }
    int w = defaultWidth;
    int h = height();
    try {
        if (const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, FullKey())) {
            // A value of another type counts as missing.
            if (key->valueType(QStringLiteral("width")) == platform::RegType::Integer)
                w = key->readInteger(QStringLiteral("width"));
            if (key->valueType(QStringLiteral("height")) == platform::RegType::Integer)
                h = key->readInteger(QStringLiteral("height"));
        }
    } catch (const platform::RegistryError&) {
        // An unreadable registry leaves the defaults.
    }
    resize(std::max(w, 1), std::max(h, 1));
}

void TPopupForm::SaveSize()
{
    if (regKey_.isEmpty() || regName_.isEmpty())
        return;
    try {
        platform::RegistryKey key = platform::RegistryKey::create(platform::RegRoot::CurrentUser, FullKey());
        key.writeInteger(QStringLiteral("width"), width());
        key.writeInteger(QStringLiteral("height"), height());
    } catch (const platform::RegistryError&) {
        // Not saving the size is no reason to keep the popup open.
    }
}

void TPopupForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        Place();
    }
}

void TPopupForm::Place()
{
    if (!dropButton_)
        return;
    const QPoint anchor = dropButton_->mapToGlobal(QPoint(0, dropButton_->height()));
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = dropButton_->screen();
    if (!screen) {
        move(anchor);
        return;
    }
    setGeometry(PlacePopup(anchor, size(), screen->availableGeometry()));
}

void TPopupForm::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    closing_ = true;
    SaveSize();
    ReleaseContent();
    Q_EMIT ClosePopup(this);
    event->accept();
}

void TPopupForm::mouseReleaseEvent(QMouseEvent* event)
{
    // Clicks on the content's controls go to them; one on the popup's own
    // surface closes it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        close();
    else
        QWidget::mouseReleaseEvent(event);
}

bool TPopupForm::HandleKey(int key)
{
    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The content acts on Enter first (a default button), then the
        // popup closes.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    return false;
}

void TPopupForm::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event->key()))
        QWidget::keyPressEvent(event);
}

bool TPopupForm::eventFilter(QObject* watched, QEvent* event)
{
    // Keys typed anywhere in the content pass here first.
    if (event->type() == QEvent::KeyPress) {
        if (HandleKey(static_cast<QKeyEvent*>(event)->key()))
            return true;
    } else if (event->type() == QEvent::ChildPolished) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
            child->installEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}
