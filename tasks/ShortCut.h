#pragma once
// Desktop entries (".desktop" files) that start a program, kept in a
// chosen set of places: while active, every chosen place holds the entry
// and every other place loses the entry of the same name that this
// component wrote (those carry X-Kalmora-Shortcut=true; the user's own
// entries are never touched).
//
// Places: Desktop the desktop folder, Start Menu and Programs the user's
// applications folder, Startup the autostart folder; Recent has no
// counterpart and is left out.
#include <QString>
#include <QStringList>

#include <functional>

enum TPlace : unsigned {
    plExactFolder = 1,
    plStartMenu = 2,
    plProgramsMenu = 4,
    plDesktop = 8,
    plStartUp = 16,
    plRecent = 32,
};
using TPlaces = unsigned;

enum class TFolderBase { fbNone, fbWindows, fbStartMenu, fbProgramsMenu, fbDesktop, fbApplicationPath };

class TShortCut {
public:
    bool Active() const { return active_; }
    void SetActive(bool active);
    const QString& Description() const { return description_; }
    void SetDescription(const QString& value);
    const QString& IconPath() const { return iconPath_; }
    void SetIconPath(const QString& value);
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int value);
    const QString& Path() const { return path_; }
    void SetPath(const QString& value);
    const QString& WorkingDirectory() const { return workingDirectory_; }
    void SetWorkingDirectory(const QString& value);
    // Each argument goes into Exec as one argument.
    const QStringList& Arguments() const { return arguments_; }
    void SetArguments(const QStringList& value);
    TPlaces Place() const { return place_; }
    void SetPlace(TPlaces value);
    const QString& ExactFolder() const { return exactFolder_; }
    void SetExactFolder(const QString& value) { exactFolder_ = value; }
    TFolderBase ExactFolderBase() const { return exactFolderBase_; }
    void SetExactFolderBase(TFolderBase value) { exactFolderBase_ = value; }

    std::function<void()> OnChanged;
    std::function<void()> OnActivate;
    std::function<void()> OnDeactivate;
    std::function<void()> OnSynchronized;

    // While active: writes the entry into every chosen place and removes
    // our entry of that name from the others. Throws std::runtime_error
    // when an entry cannot be written.
    void Synchronize();
    // Writes one entry (mode 0755, marked trusted through gio where it
    // exists). An empty Path becomes the running program, an empty
    // IconPath the Path.
    void WriteLink(const QString& fileName);
    // The entry's file in a place ("" for Recent).
    QString LinkPath(TPlace place) const;
    // The properties, Active last.
    void Assign(const TShortCut& other);

    static QString PlaceFolder(TPlace place);
    static QString FolderBasePath(TFolderBase base);

private:
    void Changed();

    bool active_ = false;
    QString description_;
    QString iconPath_;
    int iconIndex_ = 1;
    QString path_;
    QString workingDirectory_;
    QStringList arguments_;
    TPlaces place_ = plProgramsMenu;
    QString exactFolder_;
    TFolderBase exactFolderBase_ = TFolderBase::fbProgramsMenu;
};

// One argument of Exec=: as it is when it holds no reserved character,
// else in double quotes with '"', '`', '$' and '\' escaped; '%' doubled;
// then the string escapes of a desktop entry value. Throws
// std::invalid_argument for a line break or other control character.
QString QuoteDesktopExecArgument(const QString& argument);
// True when the file is a desktop entry this component wrote.
bool IsOwnShortcut(const QString& fileName);
