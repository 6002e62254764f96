#pragma once
// A configuration snapshot of one NetWare server: its version, loaded
// modules, SET values, configuration files and search paths, captured from
// a live server or loaded from a ".cts" file.
//
// A ".cts" file is a zip archive holding "data.ini" (header, modules and
// parameters as text), "ConfigFiles/<n>" (the n-th file's text),
// "ConfigFiles.xml" and "SearchPaths.xml"; files of the console's older
// versions are the data.ini text alone and load without files or search
// paths. Versions are kept as whole hundredths (6.50 is 650), so equal
// versions compare equal whatever a real number would round to.
#include "foundation/Exception.h"
#include "netware/Connections.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TZipReader;

// Progress increments of a capture or a save (see TCompareSet::Capture).
using TSnapshotProgress = std::function<void(double increment)>;

// One configuration file of a snapshot: live (read from its server when
// asked) or stored (read from the snapshot's archive).
class TCfgFileData {
public:
    // A live file for the entry "label=path" of the server's file lists.
    TCfgFileData(const QString& entry, ConnRef server);
    // A stored file, stream id of the archive.
    TCfgFileData(int id, const QString& entry, const QString& path, std::shared_ptr<const TZipReader> archive);

    int Id() const { return id_; }
    const QString& NameAndPath() const { return nameAndPath_; }
    const QString& Name() const { return name_; }
    const QString& Extension() const { return extension_; }
    const QString& NWOrDOSPath() const { return path_; }
    bool IsLive() const { return id_ < 0; }

    // The content; empty when it cannot be read.
    QString GetText() const;

    // The file name of an entry: after the first "=", its last component,
    // leading ":" removed, trimmed.
    static QString ExtractName(const QString& entry);
    // ".NCF", or "(no extension)".
    static QString ExtractExtension(const QString& name);

private:
    int id_ = -1;
    QString nameAndPath_;
    QString name_;
    QString extension_;
    QString path_;
    ConnRef server_ = 0;
    std::shared_ptr<const TZipReader> archive_;
};

struct TSearchPathData {
    int No = -1; // 1-based position, -1 when a stored value is no number
    bool IsDOSPath = false;
    QString Path;
    QString GetTypeText() const;
};

class TCompareSet {
public:
    TCompareSet();
    ~TCompareSet();
    TCompareSet(const TCompareSet&) = delete;
    TCompareSet& operator=(const TCompareSet&) = delete;

    // Major * 100 + minor; 0 when unknown.
    int Version = 0;
    QString Comment;
    QStringList Modules; // NAME=version,MM/DD/YYYY,description
    QStringList Parameters; // name=value
    bool IsContainer = true;

    TSnapshotProgress OnCaptureProgress;
    TSnapshotProgress OnSaveProgress;

    // Reads the live server. Increments: 5 after the parameters, then with
    // files 80 (listing), 10 (entries), 5 (well-known files); without files
    // 95; without console rights 100 (only version and comment are read);
    // nothing when the connection does not open.
    void Capture(ConnRef ref, bool withFiles);
    // Writes the archive beside fileName and renames it into place only
    // when it is complete; live file texts are read now (30 in all). Throws
    // an Exception naming the file on failure.
    void Save(const QString& fileName);
    // Reads a file of either form. Throws an Exception "Can't load
    // configuration "<name>"." when it is missing or unreadable; never
    // creates a file.
    void Load(const QString& fileName);

    qsizetype ConfigFileCount() const { return configFiles_.size(); }
    const TCfgFileData& GetConfigFile(qsizetype index) const { return *configFiles_[index]; }
    // Case-insensitive search of the sorted files by NameAndPath.
    bool FindConfigFile(const QString& key, qsizetype& index) const;
    // Adds under the key unless a file with an equal key is there.
    bool AddConfigFile(std::unique_ptr<TCfgFileData> file);

    qsizetype SearchPathCount() const { return searchPaths_.size(); }
    const TSearchPathData& GetSearchPath(qsizetype index) const { return searchPaths_[index]; }
    bool FindSearchPath(const QString& path, qsizetype& index) const;
    void AddSearchPath(const TSearchPathData& path) { searchPaths_.append(path); }

    // The data.ini text, lines ended by CR LF; "Version=%.2f" with a point.
    QString DataIniText() const;
    // The tolerant reader: version, comment, modules and parameters.
    void LoadDataIni(const QString& text);
    QString ConfigFilesXml() const;
    QString SearchPathsXml() const;
    void LoadConfigFiles(const QString& xml);
    void LoadSearchPaths(const QString& xml);

private:
    void CaptureConfigFiles(ConnRef ref);
    void CaptureSearchPaths(ConnRef ref);
    void Report(double increment) const;

    std::vector<std::unique_ptr<TCfgFileData>> configFiles_;
    QList<TSearchPathData> searchPaths_;
    std::shared_ptr<const TZipReader> archive_;
};

// "%d.%02d" of hundredths: 650 gives "6.50".
QString FormatVersionHundredths(int version);
// A version text ("6.50", "6,5", "6") in hundredths; false when it is none.
bool ParseVersionHundredths(const QString& text, int& version);

// The info part of a module entry: "5.7003,06/25/2004,a, b" gives 5.7003,
// 25 June 2004 and "a, b". A field whose delimiter is missing is empty;
// a version that does not convert is 0, a date that is none invalid.
// Throws an Exception when the month, day or year is no integer.
void ParseModuleInfo(const QString& info, double& version, QDate& date, QString& description);
// A module version in ten-thousandths (5.7003 is 57003), for comparisons.
qint64 ModuleVersionUnits(double version);

// Texts in and out of the archive: ANSI when every character fits,
// otherwise UTF-8 behind its byte-order mark.
QByteArray EncodeSnapshotText(const QString& text);
QString DecodeSnapshotText(const QByteArray& bytes);

// The most an entry of a snapshot (or a plain snapshot file) may hold: far
// above any server's configuration, low enough that a hostile file cannot
// exhaust memory. Reading stops at this size.
inline constexpr qint64 SnapshotEntryLimit = 16 * 1024 * 1024;
class ESnapshotTooLarge : public Exception {
public:
    using Exception::Exception;
};
// The bytes of a plain snapshot file; an Exception when it cannot be read
// or is larger than SnapshotEntryLimit.
QByteArray ReadPlainSnapshotFile(const QString& fileName);
