#include "shell/files/views/NWPathComboBox.h"

#include "netware/ServerPaths.h"
#include "netware/client/ServerFiles.h"

#include <QDir>

namespace {

// The folder names of dir as the workstation reaches it; false when it
// cannot be read.
bool ListFolders(const QString& dir, nwclient::ConnRef ref, QStringList& names)
{
    if (dir.startsWith(u'/')) {
        QDir local(dir);
        if (!local.exists())
            return false;
        names = local.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        return true;
    }
    QList<nwclient::ServerEntry> entries;
    if (nwclient::ListServerDirectory(dir, QStringLiteral("*"), entries, ref) != 0)
        return false;
    names.clear();
    for (const nwclient::ServerEntry& entry : std::as_const(entries))
        if (entry.isDirectory)
            names << entry.name;
    return true;
}

} // namespace

TNWPathComboBox::TNWPathComboBox(QWidget* parent) : TTovikComboBox(parent)
{
    setEditable(true);
}

QString TNWPathComboBox::DirectoryPart(const QString& text)
{
    const qsizetype cut = std::max({text.lastIndexOf(u'\\'), text.lastIndexOf(u':'), text.lastIndexOf(u'/')});
    return cut < 0 ? QString() : text.left(cut + 1);
}

QString TNWPathComboBox::GetCompletion()
{
    QString completion = TTovikComboBox::GetCompletion();
    if (!completion.isEmpty())
        return completion;
    const QString text = currentText();
    const QString dir = DirectoryPart(text);
    ListSubdirs(dir);
    return FindCompletion(subdirs_, text.mid(dir.size()).toUpper());
}

void TNWPathComboBox::ListSubdirs(const QString& dirText)
{
    QString dir = dirText.isEmpty() ? baseDir_ : dirText;
    // Compared with what was asked, not with its UNC form: otherwise every
    // key press would read the server again.
    if (listed_ && dir == askedDir_)
        return;
    if (ignoreUNCPaths_ && dir.startsWith(QLatin1String("\\\\")))
        return;
    subdirs_.clear();
    listed_ = true;
    askedDir_ = dir;
    // First as the workstation reads paths (no connection for "VOL:"
    // paths), then on the connection's server in UNC form.
    if (!ListFolders(dir, 0, subdirs_) && connRef_ != 0 && !dir.startsWith(u'/')) {
        dir = GetUNCPathByRef(connRef_, dir);
        ListFolders(dir, connRef_, subdirs_);
    }
    listedDir_ = dir;
}
