#pragma once
// The stored state of a form's controls: every entry of StoredProperties,
// a control's object name and a property joined with a point
// ("CB_ShowNSS.Checked", "FileMask.Items"), is one registry value of that
// name under the storage key and the section ("Software\Tovik\Kalmora\7.0"
// + "\Options"). Booleans are written "True" or "False", numbers as
// decimal text, texts as they are, lists ("Items" of combo and list boxes)
// as multi-string values.
//
// Properties are found by name: "Items" and "Text" of combo boxes and
// "Items" of list widgets by the box's own accessors; others as the Qt
// property of that name, with its first letter lower-cased ("Checked" is
// "checked"), or as a dynamic property ("Tag").
#include "platform/Registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

class TxOvcComponentState : public QObject {
    Q_OBJECT
public:
    // Stores controls of the form (the form owns the component).
    explicit TxOvcComponentState(QWidget* form);

    QString Section() const { return section_; }
    void SetSection(const QString& section) { section_ = section; }
    // The registry store: a root and a key under it.
    void SetStorage(platform::RegRoot root, const QString& key);
    platform::RegRoot StorageRoot() const { return root_; }
    QString StorageKey() const { return key_; }
    QStringList StoredProperties() const { return storedProperties_; }
    void SetStoredProperties(const QStringList& names) { storedProperties_ = names; }

    // With placement on, the form's position is kept too, as the integers
    // "Left" and "Top" of the section (a position off every screen is not
    // restored).
    bool StoresPlacement() const { return storesPlacement_; }
    void SetStoresPlacement(bool on) { storesPlacement_ = on; }

    // When active, the state is restored when the form is first shown and
    // saved whenever it is hidden (closed dialogs included).
    bool Active() const { return active_; }
    void SetActive(bool on);

    // Sets every stored property that has a value in the registry (the
    // others keep theirs), then fires restoredState. Entries that name no
    // control or property are skipped.
    void RestoreState();
    // Fires beforeSaveState, then writes every stored property.
    void SaveState();

    // The full registry path of the section.
    QString SectionPath() const;

    // Property access by the names above; an invalid QVariant when the
    // control has no such property.
    static QVariant ReadProperty(const QObject* control, const QString& property);
    // False when the control has no such property or the value does not
    // convert.
    static bool WriteProperty(QObject* control, const QString& property, const QVariant& value);

Q_SIGNALS:
    void restoredState();
    void beforeSaveState();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* FindControl(const QString& name) const;

    QPointer<QWidget> form_;
    QString section_;
    platform::RegRoot root_ = platform::RegRoot::CurrentUser;
    QString key_;
    QStringList storedProperties_;
    bool active_ = false;
    bool restored_ = false;
    bool storesPlacement_ = false;
};
