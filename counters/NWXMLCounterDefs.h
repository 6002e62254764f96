#pragma once
// The XML counter definitions ("NWXMLCntDefs.xml" beside the programs):
// counter objects whose values are numbers a NetWare server publishes in
// XML files on its volumes. For every object: when it applies to a server,
// how its instance names are found, and for every counter which file
// holds the value, where in it, how it is scaled and which raw number
// means "no value".
//
// The file is parsed once with QDomDocument and copied into the plain,
// read-only values below, so any thread may read them without a lock.
// Missing elements and attributes read as the defaults of their field.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QDomDocument;

class TNWXMLCounter {
public:
    QString Get_Name() const { return name; }
    // -1 when absent or not a number.
    qint64 Get_Forbiddenvalue() const { return forbiddenValue; }
    bool Get_Persec() const { return perSec; }
    // 1 when absent, not a number, 0 or negative.
    int Get_Valuedivider() const { return valueDivider; }
    QString Get_Description() const { return description; }
    QString Get_Filepath() const { return filePath; }
    QString Get_Tagpath() const { return tagPath; }

    QString name;
    qint64 forbiddenValue = -1;
    bool perSec = false;
    int valueDivider = 1;
    QString description, filePath, tagPath;
};

class TNWXMLInstance {
public:
    QString Get_Type() const { return type; }
    QString Get_Handlername() const { return handlerName; }
    bool Get_Sort() const { return sort; }
    QString Get_Filepath() const { return filePath; }
    QString Get_Tagpath() const { return tagPath; }
    // The "staticnames" entries, in document order.
    const QStringList& Get_Staticnames() const { return staticNames; }

    QString type, handlerName;
    bool sort = false;
    QString filePath, tagPath;
    QStringList staticNames;
};

class TNWXMLCounterObjectAccessCondition {
public:
    QString Get_Directoryexists() const { return directoryExists; }
    QString Get_Fileexists() const { return fileExists; }

    QString directoryExists, fileExists;
};

class TNWXMLCounterObject {
public:
    QString Get_Name() const { return name; }
    const TNWXMLCounterObjectAccessCondition& Get_Accesscondition() const { return accessCondition; }
    // Level n is Instances()[n - 1]; empty: the object has no instance levels.
    const QList<TNWXMLInstance>& Instances() const { return instances; }
    const QList<TNWXMLCounter>& Counters() const { return counters; }

    QString name;
    TNWXMLCounterObjectAccessCondition accessCondition;
    QList<TNWXMLInstance> instances;
    QList<TNWXMLCounter> counters;
};

class TNWXMLCounterDefs {
public:
    // Parses the file; throws std::runtime_error with the reason when it
    // cannot be read or is not well-formed XML. Whatever the document
    // element is called, its "counterobjects" child is read.
    static std::shared_ptr<const TNWXMLCounterDefs> LoadFromFile(const QString& fileName);
    static std::shared_ptr<const TNWXMLCounterDefs> LoadFromText(const QString& text);

    const QList<TNWXMLCounterObject>& Objects() const { return objects_; }
    // The first object of that name (case ignored); nullptr when none.
    const TNWXMLCounterObject* FindObject(const QString& name) const;
    // The key "object|counter" is defined (case ignored).
    bool HasCounter(const QString& object, const QString& counter) const;
    // The first counter of that name in the objects of that name, one
    // object after the other in document order; nullptr when none.
    const TNWXMLCounter* FindCounter(const QString& object, const QString& counter) const;
    // "object|counter" of every counter, sorted ignoring case.
    const QStringList& Keys() const { return keys_; }

private:
    static std::shared_ptr<const TNWXMLCounterDefs> FromDocument(const QDomDocument& document);

    QList<TNWXMLCounterObject> objects_;
    QStringList keys_;
};

// "NWXMLCntDefs.xml" in the programs' data folder, unless set otherwise.
QString NWXMLCounterDefsFileName();
// Points the loader at another file and forgets a loaded one (tests, and
// programs started with a data folder of their own). Empty: the default.
void SetNWXMLCounterDefsFileName(const QString& fileName);

// The process-wide definitions, loaded on the first call; a failure is
// thrown to the caller and the next call tries again.
std::shared_ptr<const TNWXMLCounterDefs> GetNWXMLCounterDefs();

// What both programs do at start: when the file exists, load it; else
// log "Configuration file "%s" missing."; a load error is logged as
// "Cannot load configuration file "%s". %s". Null without definitions.
std::shared_ptr<const TNWXMLCounterDefs> LoadNWXMLCounterDefsLogged(const QString& logSource, int logLevel);

// The boolean texts of the file: "True"/"False" in any case and numbers
// (non-zero is true); nullopt for any other text.
std::optional<bool> ParseDefsBool(const QString& text);
