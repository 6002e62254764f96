#pragma once
// TMultiConnectDlg: the drop-down under the main window's server combo
// that shows an eDirectory tree's containers and NCP servers. A click on a
// server's text, or Enter, chooses: SelectedServer becomes the server's
// path (empty when the focused node is no server), the window hides and
// OnSelect runs. Escape, the tree losing the focus and the close button
// hide it without a choice.
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class ImageList;
class QToolButton;
class TNWObjectsTree;
class TResizePanel;

class TMultiConnectDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int ServerKind = 8;
    static constexpr int TreeKind = 16;
    // How far the bottom stays above the parent's client bottom.
    static constexpr int BottomGap = 20;

    // objectImages: the program's pictures of directory objects; none shows
    // none.
    TMultiConnectDlg(QWidget* mainWindow, const ImageList* objectImages);

    void SetOnSelect(std::function<void(TMultiConnectDlg&)> handler) { onSelect_ = std::move(handler); }
    void SetOffice11Look(bool on);
    bool Office11Look() const { return office11Look_; }
    QString GetTreeName() const;
    // Shows the tree (when it is another one) and selects the path.
    void ShowTree(const QString& tree, const QString& path);
    QString SelectedServer() const { return selectedServer_; }
    // The tool button that opened it; its pressed state ends on hiding.
    void SetOpener(QObject* toolButton) { opener_ = toolButton; }

    // Chooses the focused node (Enter, a click on a server's text).
    void Choose();
    // Hides without a choice.
    void Cancel();
    // A size the window may take inside its parent.
    QSize AllowedSize(const QSize& wanted) const;

    TNWObjectsTree* ServersTree() const { return tree_; }
    TResizePanel* ResizePanel() const { return resizePanel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    TNWObjectsTree* tree_;
    TResizePanel* resizePanel_;
    QString selectedServer_;
    QPointer<QObject> opener_; // a QToolButton
    std::function<void(TMultiConnectDlg&)> onSelect_;
    bool office11Look_ = false;
    bool clamping_ = false;
};
