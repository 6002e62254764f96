#pragma once
// The loaded modules (NLMs) of one simulated server, the module files it
// can load, and the NCP-extension services the loaded modules register.
//
// Loading resolves the module's dependencies first (loading those that are
// not loaded yet, at most ten levels deep) and registers its services;
// unloading refuses a module that another loaded module needs and drops its
// services. Module numbers are given in load order and never reused.
#include "platform/nwwire/CompletionCodes.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace nwsim {

// Completion codes of module operations (also the agent's statuses).
namespace nlmcodes {
// No such module file, or not an NLM.
constexpr std::int32_t NotFound = nwwire::codes::GENERAL_FAILURE;
// Already loaded, needed by another, or a service taken.
constexpr std::int32_t InUse = nwwire::codes::ERR_ALREADY_IN_USE;
constexpr std::int32_t NotLoaded = nwwire::codes::TRUSTEE_NOT_FOUND;
} // namespace nlmcodes

// An NCP-extension service a module registers while it runs.
struct SimService {
    QString name; // "TOVIK:STD5"
    std::uint8_t major = 0, minor = 0, revision = 0;

    bool operator==(const SimService&) const = default;
};

struct SimNlm {
    QString fileName; // upper case, "DS.NLM"
    QString description;
    QString copyright;
    std::uint32_t major = 0, minor = 0, revision = 0;
    QDate date;
    std::uint32_t type = 0; // the NLM type number (0 NLM, 1 LAN driver, ...)
    std::uint32_t codeSize = 0, dataSize = 0, allocated = 0; // bytes
    QStringList resourceTags;
    QStringList dependencies; // module names, upper case, without extension
    QList<SimService> services;
    // Set while loaded.
    std::uint32_t id = 0;
    QString loadedFrom; // "SYS:SYSTEM\KLAGENT.NLM"

    // "DS" for "DS.NLM".
    QString moduleName() const;
    QJsonObject toJson() const;
    // Throws ScenarioError naming where.
    static SimNlm fromJson(const QJsonObject& o, const QString& where);

    bool operator==(const SimNlm&) const = default;
};

// A registered NCP extension.
struct RegisteredExtension {
    SimService service;
    std::uint32_t id = 0;
    QString owner; // file name of the module that registered it

    bool operator==(const RegisteredExtension&) const = default;
};

// The text of a module-marker file: the stand-in for an NLM file on the
// simulated servers (see share/KLAGENT.NLM). nullopt when the bytes are not
// a marker; text is bounded to 64 KiB.
std::optional<SimNlm> parseNlmMarker(const QByteArray& bytes);

class NlmTable {
public:
    // Finds a module file by server path ("SYS:SYSTEM\KLAGENT.NLM");
    // nullopt when there is none.
    using FileLookup = std::function<std::optional<QByteArray>(const QString& path)>;

    const QList<SimNlm>& loaded() const { return loaded_; }
    const QList<SimNlm>& moduleFiles() const { return moduleFiles_; }
    const QList<RegisteredExtension>& extensions() const { return extensions_; }

    // Replaces the loaded list (scenario start), registering services and
    // numbering modules that have no number yet.
    void setLoaded(const QList<SimNlm>& modules);
    // The table of module files; servers with equal tables share one copy.
    void setModuleFiles(const QList<SimNlm>& files);

    // The loaded module for "DS", "ds.nlm" or "SYS:SYSTEM\DS.NLM"; null when
    // none.
    const SimNlm* findLoaded(const QString& name) const;
    const SimNlm* findById(std::uint32_t id) const;
    // By the service's exact name (letter case counts).
    const RegisteredExtension* findExtension(const QString& name) const;
    const RegisteredExtension* findExtension(std::uint32_t id) const;

    // Loads the module named by the first word of the command line: a
    // server path, or a name looked up in searchPaths (".NLM" added when
    // it has no extension), reading the file through files and falling
    // back to the server's module files. 0 or a completion code.
    std::int32_t load(const QString& commandLine, const QStringList& searchPaths, const FileLookup& files);
    // 0, nlmcodes::NotLoaded or nlmcodes::InUse (another module needs it).
    std::int32_t unload(const QString& name);

private:
    std::int32_t loadModule(const QString& word, const QStringList& searchPaths, const FileLookup& files,
                            QStringList& chain);
    std::optional<SimNlm> resolve(const QString& word, const QStringList& searchPaths, const FileLookup& files,
                                  QString& path) const;
    bool registerServices(const SimNlm& module);

    QList<SimNlm> loaded_;
    QList<SimNlm> moduleFiles_;
    QList<RegisteredExtension> extensions_;
    std::uint32_t nextId_ = 1;
    std::uint32_t nextExtensionId_ = 0x2001;
};

// "DS.NLM" for "sys:system\ds.nlm", "ds" (with addExtension) or "DS.NLM".
QString moduleFileName(const QString& nameOrPath, bool addExtension = true);

} // namespace nwsim
