/*
 * Hosts one foreign widget at a time and returns it to its former parent when it is replaced or
 * the viewer dies. SetActive drives the sequence: unmerge menus, announce, release the old
 * control, then remember the new one's parent and flags before adopting it.
 */
#include "ui/FormViewer.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QResizeEvent>

std::function<void(TFormViewer*)> TFormViewer::FormViewerActivated;

TFormViewer::TFormViewer(QWidget* parent) : QWidget(parent)
{
    SetViewerTransparent(false);
}

TFormViewer::~TFormViewer()
{
    // Must happen here: a control that is still a child would be deleted by the QWidget
    // destructor. The deactivating signal is not emitted on this path.
    Unmerge();
    Release();
}

void TFormViewer::Release()
{
    if (!active_)
        return;
    active_->hide();
    // If the former parent has been destroyed, its QPointer is null and the control becomes a
    // parentless window.
    active_->setParent(formerParent_, formerFlags_);
    active_->hide();
    active_ = nullptr;
}

void TFormViewer::SetViewerTransparent(bool on)
{
    transparent_ = on;
    setAutoFillBackground(!on);
}

void TFormViewer::Merge(QWidget* control)
{
    auto* window = qobject_cast<QMainWindow*>(control);
    QMenuBar* bar = window ? window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!mainMenu_ || !bar)
        return;
    bar->hide();
    for (QAction* action : bar->actions()) {
        mainMenu_->addAction(action);
        // Remembered so that Unmerge removes these actions and leaves the main menu's own ones
        // alone.
        merged_ << action;
    }
}

void TFormViewer::Unmerge()
{
    if (mainMenu_) {
        for (QAction* action : std::as_const(merged_))
            mainMenu_->removeAction(action);
    }
    merged_.clear();
}

void TFormViewer::SetActive(QWidget* control)
{
    if (control == active_)
        return;
    if (active_) {
        Unmerge();
        // Emitted while the control is still hosted, so a receiver sees it before it is hidden and
        // reparented.
        Q_EMIT deactivating(active_);
        Release();
    }
    // Hosting an ancestor would put the viewer inside itself.
    if (control && (control == parentWidget() || control == this || control->isAncestorOf(this)))
        control = nullptr;
    active_ = control;
    if (!control)
        return;
    formerParent_ = control->parentWidget();
    formerFlags_ = control->windowFlags();
    control->setParent(this, Qt::Widget);
    control->setGeometry(rect());
    control->show();
    if (FormViewerActivated)
        FormViewerActivated(this);
    Merge(control);
}

void TFormViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (active_)
        active_->setGeometry(rect());
}
