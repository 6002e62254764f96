#include "tasks/forms/ServerDirChooser.h"

namespace {

ServerDirChooser& Chooser()
{
    static ServerDirChooser chooser;
    return chooser;
}

} // namespace

void SetServerDirChooser(ServerDirChooser chooser)
{
    Chooser() = std::move(chooser);
}

bool ChooseServerDir(const QString& initialPath, bool pickFile, QString& path, QWidget* parent)
{
    return Chooser() && Chooser()(initialPath, pickFile, path, parent);
}
