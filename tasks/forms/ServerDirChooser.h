#pragma once
// How the task pages and dialogs ask for a server folder or file: the
// server directory chooser of the disk manager unless another chooser is
// installed (SetServerDirChooser; null puts the chooser back).
#include <QString>

#include <functional>

class QWidget;

// initialPath: what the field holds; pickFile: a file rather than a
// folder. True with path set when the user chose one.
using ServerDirChooser = std::function<bool(const QString& initialPath, bool pickFile, QString& path, QWidget* parent)>;

void SetServerDirChooser(ServerDirChooser chooser);
bool ChooseServerDir(const QString& initialPath, bool pickFile, QString& path, QWidget* parent);
// ChooseServerDir with the owner disabled and the busy cursor shown while
// the chooser is open, as the browse buttons of the pages and dialogs do.
bool BrowseServerDir(QWidget* owner, const QString& initialPath, bool pickFile, QString& path);
