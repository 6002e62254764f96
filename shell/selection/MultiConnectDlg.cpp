/*
 * Wires a directory tree and a resize panel into a child window of the main window, and turns
 * keys, clicks and focus loss in the tree into a choice or a cancel. Input reaches it through
 * eventFilter and the tree's OnCancel hook, and ends in Choose or Cancel. Both of them hide the
 * window, so hideEvent is the one place that releases the opener's button. Size changes pass
 * through resizeEvent, which keeps the window inside its parent.
 */
#include "shell/selection/MultiConnectDlg.h"

#include "shell/directory/NWObjectsTree.h"
#include "shell/parts/ResizePanel.h"
#include "ui/ColorUtils.h"
#include "ui/OfficeStyleColors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

TMultiConnectDlg::TMultiConnectDlg(QWidget* mainWindow, const ImageList* objectImages) : QWidget(mainWindow)
{
    setObjectName(QStringLiteral("MultiConnectDlg"));
    setMinimumSize(82, 41);
    setAutoFillBackground(true);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(1, 1, 1, 1);
    frame->setSpacing(0);
    tree_ = new TNWObjectsTree(this);
    tree_->setObjectName(QStringLiteral("ServersTree"));
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree_->SetShowTree(true);
    tree_->SetShowAll(false);
    tree_->SetShowOnlyCx(false);
    tree_->SetShowRootCx(false);
    tree_->SetDSClasses({QStringLiteral("NCP Server"), QStringLiteral("Organizational Unit"),
                         QStringLiteral("Organization"), QStringLiteral("Country"), QStringLiteral("Locality")});
    tree_->SetImages(objectImages);
    // Containers before servers, each by caption.
    tree_->Model()->setChildOrder([](const TNWObjectsModel::Node& added, const TNWObjectsModel::Node& sibling) {
        const bool addedServer = added.kind == ServerKind, siblingServer = sibling.kind == ServerKind;
        // With one server and one container, the added node goes first only if the sibling is the
        // server, so a new container "Zeta" lands before a server "Alpha".
        if (addedServer != siblingServer)
            return siblingServer;
        return added.text.compare(sibling.text, Qt::CaseInsensitive) < 0;
    });
    tree_->OnCancel = [this](TNWObjectsTree&) {
        // A press inside this window is none of the tree's business.
        const QWidget* focus = QApplication::focusWidget();
        // Without this test, pressing the close button would take the focus from the tree and hide
        // the window before the click arrived. With the focus outside this window, or nowhere in
        // the program, the cancel goes ahead.
        if (focus && (focus == this || isAncestorOf(focus)) && focus != tree_)
            return;
        Cancel();
    };
    // A scroll area gets its mouse events on the viewport and its key events on the view itself,
    // so eventFilter has to be installed on both.
    tree_->viewport()->installEventFilter(this);
    tree_->installEventFilter(this);
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        // The tree's own node stays open.
        if (index.data(TNWObjectsModel::KindRole).toInt() == TreeKind)
            tree_->expand(index);
    });
    frame->addWidget(tree_, 1);
    resizePanel_ = new TResizePanel(this);
    resizePanel_->setObjectName(QStringLiteral("ResizePanel"));
    resizePanel_->setShowButton(true);
    resizePanel_->setFlatButton(true);
    resizePanel_->setToolTip(QStringLiteral("Close"));
    connect(resizePanel_, &TResizePanel::buttonClicked, this, [this] { Cancel(); });
    frame->addWidget(resizePanel_);
    SetOffice11Look(false);
    // An explicitly hidden child stays hidden when its parent is shown, so the window waits until
    // it is opened.
    hide();
}

void TMultiConnectDlg::SetOffice11Look(bool on)
{
    office11Look_ = on;
    QPalette palette = resizePanel_->palette();
    if (on) {
        palette.setColor(QPalette::Window, ColorToQColor(OfficeBackColor1()));
        resizePanel_->setAutoFillBackground(true);
    } else {
        // The window itself takes the button colour here, and the panel stops filling its own
        // background so that this colour shows through it.
        QPalette own = this->palette();
        own.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
        setPalette(own);
        resizePanel_->setAutoFillBackground(false);
    }
    resizePanel_->setPalette(palette);
    resizePanel_->OnDrawSizeGrip = nullptr;
}

QString TMultiConnectDlg::GetTreeName() const { return tree_->TreeName(); }

void TMultiConnectDlg::ShowTree(const QString& tree, const QString& path)
{
    // The kinds, the connection and the name are set only when the tree name differs, so opening
    // the same tree again skips them and goes straight to the path. An empty path leaves the
    // selection alone, and a selected node is still scrolled into view.
    if (tree_->TreeName() != tree) {
        tree_->SetObjectKinds({2, 3, ServerKind, 25});
        tree_->SetConnRef(0);
        tree_->SetTreeName(tree);
    }
    if (!path.isEmpty())
        tree_->SelectPath(path);
    if (const TNWObjectsTree::Node* node = tree_->SelectedNode())
        tree_->scrollTo(tree_->Model()->indexOf(node));
}

void TMultiConnectDlg::Choose()
{
    const TNWObjectsTree::Node* node = tree_->SelectedNode();
    // The path is stored before the window hides and the handler runs, so the handler can read it
    // through SelectedServer. A container or no selection stores an empty string, and the handler
    // is called all the same.
    selectedServer_ = node && node->kind == ServerKind ? tree_->PathOf(node) : QString();
    hide();
    if (onSelect_)
        onSelect_(*this);
}

void TMultiConnectDlg::Cancel()
{
    // A second cancel while the window is already hidden does nothing. selectedServer_ keeps the
    // value of the last choice.
    if (isVisible())
        hide();
}

void TMultiConnectDlg::hideEvent(QHideEvent* event)
{
    // The guarded pointer turns null when the opener is destroyed, and the cast gives null for
    // that and for an object of another class, so no button is touched then.
    if (auto* button = qobject_cast<QToolButton*>(opener_.data()))
        button->setDown(false);
    QWidget::hideEvent(event);
}

bool TMultiConnectDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Choose();
            return true;
        }
        if (key == Qt::Key_Escape) {
            Cancel();
            return true;
        }
    }
    if (watched == tree_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = tree_->indexAt(mouse->position().toPoint());
        const TNWObjectsTree::Node* node = index.isValid() ? tree_->Model()->nodeOf(index) : nullptr;
        // The release must fall on the current item, so one that ends over a different server is
        // passed on without choosing it.
        if (node && node->kind == ServerKind && index == tree_->currentIndex()) {
            // Only a click on the text chooses, not one beside it.
            const QRect item = tree_->visualRect(index);
            const int textWidth = tree_->fontMetrics().horizontalAdvance(node->text);
            // The text starts 4 pixels after the icon, and the click may miss it by 4 pixels on
            // either side. With the item at 40, a 16 pixel icon and 50 pixels of text, x from 56
            // to 114 chooses.
            const int textLeft = item.left() + tree_->iconSize().width() + 4;
            if (mouse->position().x() >= textLeft - 4 && mouse->position().x() <= textLeft + textWidth + 4) {
                Choose();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

QSize TMultiConnectDlg::AllowedSize(const QSize& wanted) const
{
    const QWidget* parent = parentWidget();
    if (!parent)
        return wanted;
    // The room runs from the window's own position to the parent's edges. At (100, 50) in an 800
    // by 600 parent it is 700 wide and 600 - 20 - 1 - 50 = 529 high. The minimum size wins when
    // the room is smaller than that.
    const int maxWidth = parent->width() - x();
    const int maxHeight = parent->height() - BottomGap - 1 - y();
    return QSize(std::max(minimumWidth(), std::min(wanted.width(), maxWidth)),
                 std::max(minimumHeight(), std::min(wanted.height(), maxHeight)));
}

void TMultiConnectDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (clamping_)
        return;
    const QSize allowed = AllowedSize(size());
    if (allowed != size()) {
        // The resize call can enter this handler again before it returns; the flag makes that
        // inner call stop after the base class's part.
        clamping_ = true;
        resize(allowed);
        clamping_ = false;
    }
}
