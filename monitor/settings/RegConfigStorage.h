#pragma once
// The monitor's settings storage: dotted names under one registry key, or,
// given a file name or a shared registry XML object, in an XML file that
// mirrors the registry tree.
//
// "a.b.c" is the value c of the key Key\a\b; a name without a dot is a
// value of Key itself. Values are stored as text.
#include "monitor/settings/ConfigStorage.h"
#include "platform/Registry.h"

#include <memory>

class TRegXML;

class TRegConfigStorage : public TConfigStorage {
public:
    TRegConfigStorage();
    ~TRegConfigStorage() override;

    QString Key() const { return key_; }
    // A trailing "\" is added when missing.
    void SetKey(const QString& key);
    // LocalMachine while the storage works on XML.
    platform::RegRoot RootKey() const;
    void SetRootKey(platform::RegRoot root) { root_ = root; }
    QString FileName() const { return fileName_; }
    // Switches to an XML file of its own, opened at the next open.
    void SetFileName(const QString& fileName);
    std::shared_ptr<TRegXML> XML() const { return xml_; }
    // Switches to an XML object shared with others (nullptr: back to the
    // registry).
    void SetXML(std::shared_ptr<TRegXML> xml);
    bool UsesXML() const { return bool(xml_); }

    // The key path and the value name of a dotted name.
    struct ValuePath {
        QString keyPath;
        QString valueName;
    };
    ValuePath Split(const QString& name) const;
    // A variant as the text the storage keeps ("True"/"False" for booleans).
    static QString ValueText(const QVariant& value);

protected:
    void DoOpen() override;
    void DoClose() override;
    QVariant DoReadValue(const QString& name) override;
    bool DoValueExists(const QString& name) override;
    void DoWriteValue(const QString& name, const QVariant& value) override;
    QStringList DoGetValueNames(const QString& section) override;

private:
    platform::RegRoot root_ = platform::RegRoot::CurrentUser;
    QString key_;
    QString fileName_;
    std::shared_ptr<TRegXML> xml_;
    bool sharedXml_ = false;
};
