#pragma once
// The file "Attributes" tab: the selected file's (or files') DOS name,
// status, dates, owner, modifier, archiver and attribute boxes. With
// several files a box is grey where they differ, and a click writes only
// the boxes that are not grey, to each file.
#include "console/files/diskman/AttributeBoxes.h"
#include "console/files/diskman/PropsTabRows.h"
#include "netware/DirEntries.h"

#include <QHash>
#include <QWidget>
#include <functional>

class IPropsHost;
class QCheckBox;
class QGridLayout;
class QLabel;
class TNWFileListView;

class TFilePropsTab : public QWidget {
    Q_OBJECT
public:
    TFilePropsTab(IPropsHost* host, TNWFileListView* list, QWidget* parent = nullptr);

    // Shows the list's selection; one file is read again only when its key
    // (server, directory, name) changed or when forced.
    void Load(bool force = false);
    void Forget() { key_.clear(); }
    QString SelectedFile() const { return selectedFile_; }
    const TNWEntryInfo& Record() const { return record_; }

    // kind: creation, modification, archive, last access.
    enum class DateKind { Creation = 0, Modified = 1, Archived = 2, Accessed = 3 };
    void ChangeDate(DateKind kind, QObject* at);
    enum class Person { Owner, Modifier, Archiver };
    void ChangePerson(Person person);
    // A click on a box (its new state already set).
    void BoxClicked(std::uint32_t bit);

    QCheckBox* Box(std::uint32_t bit) const { return checks_.value(bit); }
    QLabel* Value(const QString& name) const { return rows_.Value(name); }
    QLabel* Header() const { return header_; }
    const TAttributeBoxes& Boxes() const { return boxes_; }

private:
    QStringList SelectedNames() const;
    void ShowBoxes(int count, const QString& dosName);
    void ReadBoxes();
    void ApplyToMany(const QStringList& names);
    void ApplyToOne();

    IPropsHost* host_;
    TNWFileListView* list_;
    TAttributeBoxes boxes_ = TAttributeBoxes::ForFile();
    TNWEntryInfo record_{};
    QString key_;
    QString selectedFile_;
    QString dosName_;
    bool editing_ = false; // the tab sets the boxes itself
    bool writing_ = false; // the boxes are being written: list updates do not reload them
    QLabel* header_;
    QHash<std::uint32_t, QCheckBox*> checks_;
    TValueRows rows_;
};
