#pragma once
// The directory "Attributes" tab: the current directory's DOS name, dates,
// owner, archiver, space limit and attribute boxes. A box click writes the
// attributes at once; each value has a button that opens its picker.
#include "console/files/diskman/AttributeBoxes.h"
#include "console/files/diskman/PropsTabRows.h"
#include "console/files/diskman/DirInfoThrottle.h"
#include "netware/DirEntries.h"

#include <QHash>
#include <functional>
#include <QWidget>

class IPropsHost;
class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;

class TDirPropsTab : public QWidget {
    Q_OBJECT
public:
    TDirPropsTab(IPropsHost* host, QWidget* parent = nullptr);

    // Shows path; the same path within a second is not read again unless
    // forced.
    void Load(const QString& path, bool force = false);
    void Forget() { throttle_.Forget(); }
    QString Path() const { return path_; }
    const TNWEntryInfo& Record() const { return record_; }
    bool Loaded() const { return loaded_; }

    // The change commands; target is the directory they act on (the
    // pop-up target or the current directory), at the control clicked.
    enum class DateKind { Creation, Modified, Archived };
    void ChangeDate(DateKind kind, const QString& target, QObject* at);
    void ChangeOwner(const QString& target);
    void ChangeArchiver(const QString& target);
    void ChangeMaxSpace(const QString& target);
    // A click on a box (its new state already set).
    void BoxClicked(std::uint32_t bit);

    QCheckBox* Box(std::uint32_t bit) const { return checks_.value(bit); }
    QLabel* Value(const QString& name) const { return rows_.Value(name); }
    QLabel* Header() const { return header_; }
    const TAttributeBoxes& Boxes() const { return boxes_; }

private:
    void ShowBoxes();
    void ReadBoxes();
    void LoadTarget(const QString& target);
    // A failed write reloads the tree and the tab before it is shown.
    void WriteThenReload(const QString& target, const std::function<void()>& write);

    IPropsHost* host_;
    TDirInfoThrottle throttle_;
    TAttributeBoxes boxes_ = TAttributeBoxes::ForDirectory();
    TNWEntryInfo record_{};
    QString path_;
    bool loaded_ = false;
    bool editing_ = false; // the tab sets the boxes itself
    QLabel* header_;
    QHash<std::uint32_t, QCheckBox*> checks_;
    TValueRows rows_;
};
