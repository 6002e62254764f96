#pragma once
// What the windows of the disk manager page's details tabs (the viewer,
// the editor, and the windows docked into the other tabs) use of the page
// that owns them, in the order the page implements them.
#include <QString>

class QWidget;
class TConsoleOptions;
struct TOptionGlobals;

class IDiskManForm {
public:
    virtual ~IDiskManForm() = default;
    // Re-evaluates the page's commands.
    virtual void UpdateCommands() = 0;
    virtual bool GetQuickView() const = 0;
    // Checks or unchecks the page's "Quick View".
    virtual void SetQuickView(bool on) = 0;
    // The tab control the windows dock into.
    virtual QWidget* GetInfoPages() = 0;
    // Opens the details pane on its last tab (the one a window just docked
    // into).
    virtual void ShowLastInfoPage() = 0;
    virtual void ManageVolRestrictions() = 0;
    // Runs the tree selection handling for the selected node.
    virtual void RefreshSelection() = 0;
    // Selects dir in the tree and the files matching fileName in the list.
    virtual void GoToFile(const QString& dir, const QString& fileName) = 0;
    virtual void ViewFile(const QString& path) = 0;
    virtual void EditFile(const QString& path) = 0;
    virtual bool CheckCurrentDir(bool warn) = 0;
    virtual bool CheckDirectoryExists(const QString& path, bool warn) = 0;
    virtual bool CheckFileExists(const QString& path, bool warn) = 0;
    // The server form of the selected tree node's path.
    virtual void GetTreePath(QString& path) = 0;
    // The console's options the page works with, and the values copied
    // from them.
    virtual TConsoleOptions& Options() = 0;
    virtual TOptionGlobals& OptionGlobals() = 0;
};
