#pragma once
// A counter source over a counter definition file ("nwpp.cnt",
// "oespp.cnt"): tag-parsed XML whose "counters" root holds "object"
// elements (optionally inside "group" elements), each with "counter"
// elements (a "help" child each) and an "instances" element of "item"s.
// Names compare without regard to case.
//
// Objects are listed at any depth below the root, but looked up only among
// its direct children (the first group's, in a file with groups), so an
// object nested elsewhere lists no counters. Changed instance lists are
// written back by SaveChanges to a temporary file renamed into place.
// Main thread only.
#include "counters/CounterSource.h"
#include "foundation/HTMLParser.h"

class TXmlCounterSrc : public THTMLParser, public ICounterSource {
public:
    TXmlCounterSrc();

    // ICounterSource
    void GetServerList(QStringList& list) override;
    void SetServerName(const QString& name) override;
    QString GetServerName() override;
    void GetObjects(QStringList& list, bool withCountersOnly) override;
    void GetCounters(const QString& object, QStringList& list, bool reserved) override;
    void GetInstances(const QString& object, QStringList& list, int level) override;
    int GetCounterHelp(const QString& object, const QString& counter, QString& text) override;
    bool CanEditInstances() override;
    bool CanSelectServer() override;
    QString GetDefaultObject() override;
    int GetObjectInstanceCount(const QString& object) override;
    bool HasInstances(const QString& object, const QString& counter) override;
    QString GetSourceName() override;
    void SaveChanges() override;
    void AddInstance(const QString& object, const QString& instance) override;
    void RemoveInstance(const QString& object, const QString& instance) override;
    std::pair<qint32, qint32> GetOwnerData() override;
    void SetOwnerData(qint32 a, qint32 b) override;

    // The group-aware forms the interface methods call with no group.
    virtual void GetInstancesOf(const QString& group, const QString& object, int level, QStringList& list);
    virtual bool HasInstancesOf(const QString& group, const QString& object, const QString& counter);
    virtual void AddInstanceTo(const QString& group, const QString& object, const QString& instance);
    virtual void RemoveInstanceFrom(const QString& group, const QString& object, const QString& instance);
    // Reads and parses the file; a file error is thrown
    // (std::runtime_error) and leaves the source empty.
    virtual void LoadFromFile(const QString& fileName);

    // The named group among the root's children (no name: the first);
    // nullptr when there is none.
    TTagNode* FindGroup(const QString& group);
    // The named object among the root's (or the group's) children.
    TTagNode* FindObject(const QString& group, const QString& object);
    // Writes the tree as XML; throws std::runtime_error when it cannot.
    void SaveToFile(const QString& fileName);

    QString FileName() const { return fileName_; }
    bool Changed() const { return changed_; }
    bool Grouped() const { return grouped_; }

protected:
    void SetSourceName(const QString& name) { sourceName_ = name; }
    // The object's own instance names from the file.
    void FileInstances(const QString& group, const QString& object, QStringList& list);

private:
    TTagNode* InstancesOf(const QString& group, const QString& object);

    QString fileName_;
    bool changed_ = false;
    bool grouped_ = false;
    QString sourceName_ = QStringLiteral("xmlsrc");
    std::pair<qint32, qint32> ownerData_{0, 0};
    TTagNode* root_ = nullptr;
};

// The portal login the console's options give (for the NLM profiler when
// it has none of its own); empty at start, set with SetPortalCredentials
// (NlmProfiler.h). Never logged.
QString PortalUserName();
QString PortalPassword();
