/*
 * Takes a server's configuration into memory, writes it to a zip archive and reads it back.
 * Capture fills the version, modules, parameters, files and search paths from a live connection;
 * Save turns them into data.ini text, two XML lists and one numbered entry per configuration file;
 * Load reverses that, or reads the plain text form. Live files fetch their text from the server on
 * request, while loaded ones read it from an archive reader they share with the set. The file list
 * stays sorted by key without regard to case, because lookup and insertion use binary search.
 */
#include "tasks/CompareSet.h"

#include "foundation/Exception.h"
#include "foundation/HTMLParser.h"
#include "foundation/XMLWriter.h"
#include "foundation/ZipArchive.h"
#include "netware/AgentRequests.h"
#include "netware/DirEntries.h"
#include "netware/ServerConnections.h"
#include "netware/ServerOperations.h"
#include "netware/ServerRights.h"
#include "platform/CodePages.h"
#include "netware/setparams/SetReads.h"
#include "tasks/ConfigFilesUtils.h"
#include "tasks/KnownFileText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

const QString DataIniName = QStringLiteral("data.ini");
// The trailing slash lets this serve both as the folder entry and as the prefix of the numbered
// file entries.
const QString ConfigFilesFolder = QStringLiteral("ConfigFiles/");
const QString ConfigFilesXmlName = QStringLiteral("ConfigFiles.xml");
const QString SearchPathsXmlName = QStringLiteral("SearchPaths.xml");

// Gives the text before the first "=", or the whole entry without one. Capture uses it to drop SET
// lines with a blank name: "=5" gives "".
QString NamePart(const QString& entry)
{
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

// The directory part of a path in either separator.
QString DirectoryOf(const QString& path)
{
    // A separator that does not occur gives -1, so the maximum is the last one present:
    // "SYS:SYSTEM\A.NCF" gives "SYS:SYSTEM".
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    if (at >= 0)
        return path.left(at);
    // Without a separator the volume or drive is all there is, and its colon is kept: "SYS:A.NCF"
    // gives "SYS:".
    const qsizetype colon = path.lastIndexOf(QLatin1Char(':'));
    return colon >= 0 ? path.left(colon + 1) : QString();
}

// A missing attribute or one that is no integer gives -1, which keeps it apart from a real 0.
int IntAttr(const THierarchyNode& node, const QString& name)
{
    bool ok = false;
    const int value = node.Attributes().GetValue(name).trimmed().toInt(&ok);
    return ok ? value : -1;
}

// Numbers are tried first, so "1" and "2" are true and "0" is false. Otherwise only "true" in any
// case counts; a missing attribute is false.
bool BoolAttr(const THierarchyNode& node, const QString& name)
{
    const QString text = node.Attributes().GetValue(name).trimmed();
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok)
        return number != 0;
    return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

// The element children of the root element named root.
QList<const THierarchyNode*> XmlEntries(THTMLParser& parser, const QString& xml, const QString& root)
{
    // The list holds bare pointers into the parser's tree. The caller therefore supplies the
    // parser and must keep it alive, without parsing again, while it uses the nodes.
    QList<const THierarchyNode*> entries;
    parser.Parse(xml);
    const THierarchyNode* top = parser.Root().FindPath(root);
    // Empty text or another root element ends here, so an absent XML entry simply reads as an
    // empty list.
    if (!top)
        return entries;
    for (int i = 0; i < top->ChildCount(); ++i) {
        const THierarchyNode* child = top->GetChild(i);
        if (child->Kind() == TagKind::Element)
            entries.append(child);
    }
    return entries;
}

// Data values go through the strict rule, so an "&" in a name always reads
// back as written.
TXMLProducer SnapshotXmlWriter()
{
    TXMLProducer xml;
    xml.Escaping = TXmlEscaping::Strict;
    return xml;
}

} // namespace

QString FormatVersionHundredths(int version)
{
    // The remainder is padded to two digits: 605 gives "6.05", where unpadded it would read as
    // 6.5, that is 650.
    return QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
}

bool ParseVersionHundredths(const QString& text, int& version)
{
    QString number = text.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    // NaN passes both range comparisons, so it needs its own test. The upper bound keeps the
    // product below at 100,000,000, which fits an int. On failure the caller's version is left
    // untouched.
    if (!ok || !std::isfinite(value) || value < 0 || value > 1.0e6)
        return false;
    // Rounding matters because decimals are inexact in binary: 4.35 * 100 comes out just under 435
    // and would be cut to 434.
    version = int(std::lround(value * 100));
    return true;
}

// Cuts the fields off the front of a working copy one by one, so the calls must follow the order
// of the text: version, month, day, year. Version and description are already assigned when a bad
// date throws.
void ParseModuleInfo(const QString& info, double& version, QDate& date, QString& description)
{
    QString rest = info;
    auto field = [&rest](QChar delimiter) {
        const qsizetype at = rest.indexOf(delimiter);
        // A missing delimiter also discards the remainder, so the fields after it come out empty.
        // An empty month, day or year then makes the integer conversion throw.
        if (at < 0) {
            rest.clear();
            return QString();
        }
        QString text = rest.left(at);
        rest.remove(0, at + 1);
        return text;
    };
    auto integer = [&info](const QString& text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid module date in \"%2\"").arg(text, info));
        return value;
    };
    const QString versionText = field(QLatin1Char(','));
    const QString month = field(QLatin1Char('/'));
    const QString day = field(QLatin1Char('/'));
    const QString year = field(QLatin1Char(','));
    // Only the comma after the year has been consumed, so commas inside the description survive.
    description = rest;
    QString number = versionText.trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    version = number.toDouble(&ok);
    if (!ok || !std::isfinite(version))
        version = 0;
    // Integers that form no real date, such as month 13, do not throw; they give an invalid QDate.
    date = QDate(integer(year), integer(month), integer(day));
}

qint64 ModuleVersionUnits(double version)
{
    // A value such as 5.7003 has no exact binary form, so its product may fall just beside 57003.
    // Rounding makes equal versions give equal integers.
    return std::llround(version * 10000);
}

QByteArray EncodeSnapshotText(const QString& text)
{
    const QByteArray ansi = platform::codepages::toAnsi(text);
    // Converting there and back shows whether the code page could hold every character; any
    // substitution makes the texts differ, and UTF-8 is used instead.
    if (platform::codepages::fromAnsi(ansi) == text)
        return ansi;
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// The leading bytes decide the encoding: a UTF-8 mark, a UTF-16 mark, otherwise ANSI.
// EncodeSnapshotText writes only the first and the last of these forms.
QString DecodeSnapshotText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE")) {
        const QByteArray body = bytes.mid(2);
        // The size is halved because a UTF-16 unit takes two bytes; an odd byte at the end is
        // ignored.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(body.constData()), body.size() / 2);
    }
    return platform::codepages::fromAnsi(bytes);
}

QByteArray ReadPlainSnapshotFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read \"%1\"").arg(fileName));
    // The size is tested before reading, so an oversized file is refused without being loaded. A
    // file of exactly the limit is accepted.
    if (file.size() > SnapshotEntryLimit)
        throw ESnapshotTooLarge(
            QStringLiteral("The file \"%1\" is larger than %2 bytes").arg(fileName).arg(SnapshotEntryLimit));
    return file.readAll();
}

// --- TCfgFileData ---

TCfgFileData::TCfgFileData(const QString& entry, ConnRef server)
    : nameAndPath_(entry), name_(ExtractName(entry)), extension_(ExtractExtension(name_)), server_(server)
{
    // The id keeps its default of -1, and that is what makes IsLive() true for files built here.
    bool isDos = false;
    const QString full = ResolveKnownServerFile(server, entry, isDos);
    // A DOS path is left as it is. A server path is resolved further, and if that yields nothing
    // the path found first is used.
    QString serverForm = isDos ? QString() : ResolveNetWarePath(full);
    path_ = DirectoryOf(serverForm.isEmpty() ? full : serverForm);
}

// The path is taken as given, with no server involved, and id is the number of the entry under
// ConfigFiles/. Holding the shared reader keeps the archive available as long as one of its files
// exists. The extension is derived from the name member, so that member must stay declared before
// it.
TCfgFileData::TCfgFileData(int id, const QString& entry, const QString& path, std::shared_ptr<const TZipReader> archive)
    : id_(id), nameAndPath_(entry), name_(ExtractName(entry)), extension_(ExtractExtension(name_)), path_(path),
      archive_(std::move(archive))
{
}

QString TCfgFileData::GetText() const
{
    QString text;
    // Nothing is cached: each call on a live file reads the server again, so two calls may return
    // different texts.
    if (IsLive()) {
        ReadKnownServerFile(server_, nameAndPath_, text);
        return text;
    }
    if (!archive_)
        return text;
    try {
        return DecodeSnapshotText(archive_->Read(ConfigFilesFolder + QString::number(id_), SnapshotEntryLimit));
    } catch (const std::exception&) {
        // A missing, damaged or oversized entry gives empty text, which a caller cannot tell from
        // a file that is really empty.
        return text;
    }
}

QString TCfgFileData::ExtractName(const QString& entry)
{
    // An entry without "=" has no path part and so gets an empty name. "label=SYS:SYSTEM\A.NCF"
    // gives "A.NCF".
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    QString path = eq < 0 ? QString() : entry.mid(eq + 1);
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    QString name = path.mid(at + 1);
    while (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.trimmed();
}

QString TCfgFileData::ExtractExtension(const QString& name)
{
    // The last dot counts and the result is in upper case, so "a.b.cfg" and "X.CFG" both give
    // ".CFG".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QStringLiteral("(no extension)");
    return name.mid(dot).toUpper();
}

QString TSearchPathData::GetTypeText() const
{
    return IsDOSPath ? QStringLiteral("DOS Path") : QStringLiteral("Server Path");
}

// --- TCompareSet ---

TCompareSet::TCompareSet() = default;
TCompareSet::~TCompareSet() = default;

void TCompareSet::Report(double increment) const
{
    // Calling an empty std::function throws, so a set without a listener has to be checked for
    // here.
    if (OnCaptureProgress)
        OnCaptureProgress(increment);
}

// The index is set in both cases: to the match, or to the place where the key belongs.
// AddConfigFile relies on the second. The search is valid only while the list is sorted by this
// same comparison.
bool TCompareSet::FindConfigFile(const QString& key, qsizetype& index) const
{
    auto at = std::lower_bound(configFiles_.begin(), configFiles_.end(), key, [](const auto& file, const QString& k) {
        return file->NameAndPath().compare(k, Qt::CaseInsensitive) < 0;
    });
    index = at - configFiles_.begin();
    return at != configFiles_.end() && (*at)->NameAndPath().compare(key, Qt::CaseInsensitive) == 0;
}

// Takes ownership in either case; a file whose key is already present is destroyed when the call
// returns false.
bool TCompareSet::AddConfigFile(std::unique_ptr<TCfgFileData> file)
{
    qsizetype index = 0;
    if (FindConfigFile(file->NameAndPath(), index))
        return false;
    configFiles_.insert(configFiles_.begin() + index, std::move(file));
    return true;
}

// Search paths keep their given order, so this scans from the front and finds the first match. On
// failure the index equals the count.
bool TCompareSet::FindSearchPath(const QString& path, qsizetype& index) const
{
    for (index = 0; index < searchPaths_.size(); ++index)
        if (searchPaths_[index].Path.compare(path, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void TCompareSet::Capture(ConnRef ref, bool withFiles)
{
    {
        // The handle is held only to find out whether the connection opens. If it does not, the
        // set stays unchanged and no progress is reported.
        ConnHandleScope handle(ref);
        if (!handle.isOpen())
            return;
    }
    Version = GetServerVersion(ref);
    Comment = QStringLiteral("Configuration saved at %1 by %2")
                  .arg(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat), GetConnUserName(ref));
    if (!HasConsoleRights(ref)) {
        // Stands in for the 5 and 95 that the steps below would have reported, so the total is
        // still 100.
        Report(100);
        return;
    }
    GetServerNLMList(ref, Modules);
    Modules.sort(Qt::CaseInsensitive);
    TCmdList values;
    GetAllSetParamValues(ref, values);
    Parameters.clear();
    // Lines with a blank name are left out, as they could not be matched to a parameter.
    for (const TCmdList::Line& line : values.Lines())
        if (!NamePart(line.Text).trimmed().isEmpty())
            Parameters.append(line.Text);
    Parameters.sort(Qt::CaseInsensitive);
    Report(5);
    if (withFiles) {
        CaptureConfigFiles(ref);
        CaptureSearchPaths(ref);
    } else {
        Report(95);
    }
}

void TCompareSet::CaptureConfigFiles(ConnRef ref)
{
    const auto paths = AgentGetSearchPaths(ref);
    // Estimates two callbacks per search path plus five: 10 paths give 80 / 25 = 3.2 each. If the
    // paths cannot be fetched, the step is 0.
    const double step = paths ? 80.0 / (2 * paths->size() + 5) : 0;
    int steps = 0;
    TConfigFileList list;
    CollectServerConfigFiles(ref, list, false, [&] {
        ++steps;
        Report(step);
    });
    // Settles the difference between estimate and reality, so this phase adds up to 80. With a
    // step of 3.2 and 20 callbacks, 64 was reported and 16 follows; more callbacks than estimated
    // make it negative.
    Report(80 - steps * step);
    // The loop below reports nothing for an empty list, so its share is given here.
    if (list.IsEmpty())
        Report(10);
    for (const TConfigFileEntry& entry : list.Entries()) {
        AddConfigFile(std::make_unique<TCfgFileData>(entry.text, ref));
        Report(10.0 / list.Count());
    }
    const QStringList& known = KnownConfigFiles();
    // At most the first six known files are tried, and only those that exist on the server.
    for (qsizetype i = 0; i < std::min<qsizetype>(6, known.size()); ++i) {
        if (!KnownServerFileExists(ref, known[i]))
            continue;
        auto file = std::make_unique<TCfgFileData>(known[i], ref);
        // Compares directory and name instead of the key, since the same file may already be
        // listed under another label, which AddConfigFile would accept as new.
        const bool listed = std::any_of(configFiles_.begin(), configFiles_.end(), [&](const auto& other) {
            return other->NWOrDOSPath().compare(file->NWOrDOSPath(), Qt::CaseInsensitive) == 0
                && other->Name().compare(file->Name(), Qt::CaseInsensitive) == 0;
        });
        if (!listed)
            AddConfigFile(std::move(file));
    }
    Report(5);
}

void TCompareSet::CaptureSearchPaths(ConnRef ref)
{
    searchPaths_.clear();
    const auto paths = AgentGetSearchPaths(ref);
    if (!paths)
        return;
    for (qsizetype i = 0; i < paths->size(); ++i) {
        const QString& text = paths->at(i).Path;
        TSearchPathData data;
        data.No = int(i + 1);
        data.Path = text.isEmpty() ? QStringLiteral("(default directory)") : text;
        // Tests the original text and not the placeholder that replaces an empty path above.
        data.IsDOSPath = IsDosPath(text);
        searchPaths_.append(data);
    }
}

QString TCompareSet::DataIniText() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The order of these lines is part of the format: TCompareSets::GetInfo and
    // GetStoredConfigVersion expect the version on the second line and the comment on the third.
    QString text = QStringLiteral("[Header]") + crlf + QStringLiteral("Version=") + FormatVersionHundredths(Version)
        + crlf + QStringLiteral("Comment=") + Comment + crlf + crlf + QStringLiteral("[NLM]") + crlf;
    for (const QString& line : Modules)
        text += line + crlf;
    text += crlf + QStringLiteral("[SETS]") + crlf;
    for (const QString& line : Parameters)
        text += line + crlf;
    return text;
}

void TCompareSet::LoadDataIni(const QString& text)
{
    enum class Section { None, Header, Modules, Parameters } section = Section::None;
    // Only the version is reset. Modules and parameters are appended to whatever the set already
    // holds.
    Version = 0;
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const QString name = line.toUpper();
            if (name == QLatin1String("[HEADER]"))
                section = Section::Header;
            else if (name == QLatin1String("[NLM]"))
                section = Section::Modules;
            else if (name == QLatin1String("[SETS]"))
                section = Section::Parameters;
            // A bracketed line with an unknown name is skipped and leaves the current section in
            // force.
            continue;
        }
        // The upper-case copy serves only to recognise the key; the value is cut from the original
        // line and keeps its case. Both keys are 8 characters long.
        const QString upper = line.toUpper();
        switch (section) {
        case Section::Header:
            if (upper.startsWith(QLatin1String("VERSION="))) {
                int version = 0;
                Version = ParseVersionHundredths(line.mid(8), version) ? version : 0;
            } else if (upper.startsWith(QLatin1String("COMMENT="))) {
                Comment = line.mid(8);
            }
            break;
        case Section::Modules: Modules.append(line); break;
        case Section::Parameters: Parameters.append(line); break;
        case Section::None: break;
        }
    }
}

QString TCompareSet::ConfigFilesXml() const
{
    TXMLProducer xml = SnapshotXmlWriter();
    xml.OpenTag(QStringLiteral("ConfigFiles"));
    for (size_t i = 0; i < configFiles_.size(); ++i) {
        // Ids are positions counted from 1, not the ids the files were loaded with. Save names its
        // entries by the same count, so the two must stay in step.
        xml.AddIntAttr(QStringLiteral("Id"), qint32(i + 1));
        // Attributes are added ahead of the OpenTag call for the element they belong to.
        xml.AddAttr(QStringLiteral("NameAndPath"), configFiles_[i]->NameAndPath());
        xml.AddAttr(QStringLiteral("NWOrDOSPath"), configFiles_[i]->NWOrDOSPath());
        xml.OpenTag(QStringLiteral("ConfigFile"), true);
    }
    xml.CloseTag();
    return xml.GetText();
}

QString TCompareSet::SearchPathsXml() const
{
    TXMLProducer xml = SnapshotXmlWriter();
    xml.OpenTag(QStringLiteral("SearchPaths"));
    for (const TSearchPathData& path : searchPaths_) {
        xml.AddIntAttr(QStringLiteral("No"), path.No);
        xml.AddAttr(QStringLiteral("IsDOSPath"), XmlBoolText(path.IsDOSPath));
        xml.AddAttr(QStringLiteral("Path"), path.Path);
        xml.OpenTag(QStringLiteral("SearchPath"), true);
    }
    xml.CloseTag();
    return xml.GetText();
}

// The files receive the current archive_, so it must be set before this call. AddConfigFile
// restores the sort order and drops repeated keys; each file keeps its stored Id, so its text is
// found wherever it ends up in the list.
void TCompareSet::LoadConfigFiles(const QString& xml)
{
    configFiles_.clear();
    THTMLParser parser;
    for (const THierarchyNode* node : XmlEntries(parser, xml, QStringLiteral("ConfigFiles")))
        AddConfigFile(std::make_unique<TCfgFileData>(IntAttr(*node, QStringLiteral("Id")),
                                                     node->Attributes().GetValue(QStringLiteral("NameAndPath")),
                                                     node->Attributes().GetValue(QStringLiteral("NWOrDOSPath")),
                                                     archive_));
}

void TCompareSet::LoadSearchPaths(const QString& xml)
{
    searchPaths_.clear();
    // Declared outside the loop because the nodes belong to its tree.
    THTMLParser parser;
    for (const THierarchyNode* node : XmlEntries(parser, xml, QStringLiteral("SearchPaths"))) {
        TSearchPathData path;
        path.No = IntAttr(*node, QStringLiteral("No"));
        path.IsDOSPath = BoolAttr(*node, QStringLiteral("IsDOSPath"));
        path.Path = node->Attributes().GetValue(QStringLiteral("Path"));
        searchPaths_.append(path);
    }
}

void TCompareSet::Save(const QString& fileName)
{
    TZipWriter archive(fileName);
    archive.AddEntry(DataIniName, EncodeSnapshotText(DataIniText()));
    archive.AddFolder(ConfigFilesFolder);
    // Divides 30 among the files, so 60 files report 0.5 each. Without files no save progress is
    // reported.
    const double share = configFiles_.empty() ? 0 : 30.0 / double(configFiles_.size());
    for (size_t i = 0; i < configFiles_.size(); ++i) {
        // Live files are read from the server at this point. One that cannot be read is stored as
        // an empty entry.
        archive.AddEntry(ConfigFilesFolder + QString::number(i + 1), EncodeSnapshotText(configFiles_[i]->GetText()));
        if (OnSaveProgress)
            OnSaveProgress(share);
    }
    archive.AddEntry(ConfigFilesXmlName, EncodeSnapshotText(ConfigFilesXml()));
    archive.AddEntry(SearchPathsXmlName, EncodeSnapshotText(SearchPathsXml()));
    archive.Commit();
}

void TCompareSet::Load(const QString& fileName)
{
    // Only the last suffix is removed, so "FS1 v6.50.cts" is reported as "FS1 v6.50".
    const QString name = QFileInfo(fileName).completeBaseName();
    const QString failure = QStringLiteral("Can't load configuration \"%1\".").arg(name);
    if (!QFileInfo(fileName).isFile())
        throw Exception(failure);
    try {
        IsContainer = IsZipFile(fileName);
        if (IsContainer) {
            // Must come before LoadConfigFiles, which hands this reader to every file it creates.
            archive_ = std::make_shared<const TZipReader>(fileName);
            // An archive without data.ini is no failure: it loads with version 0 and empty lists.
            LoadDataIni(archive_->Contains(DataIniName) ? DecodeSnapshotText(archive_->Read(DataIniName, SnapshotEntryLimit)) : QString());
            auto stream = [this](const QString& entry) {
                return archive_->Contains(entry) ? DecodeSnapshotText(archive_->Read(entry, SnapshotEntryLimit)) : QString();
            };
            LoadConfigFiles(stream(ConfigFilesXmlName));
            LoadSearchPaths(stream(SearchPathsXmlName));
        } else {
            LoadDataIni(DecodeSnapshotText(ReadPlainSnapshotFile(fileName)));
        }
    } catch (const std::exception& e) {
        // Clears what a partly finished load has filled in, so a caller that catches the exception
        // does not find half a snapshot.
        Version = 0;
        Comment.clear();
        Modules.clear();
        Parameters.clear();
        configFiles_.clear();
        searchPaths_.clear();
        archive_.reset();
        // An oversized entry is told as such: the file is no damage but
        // something nobody stores.
        if (dynamic_cast<const EZipEntryTooLarge*>(&e) || dynamic_cast<const ESnapshotTooLarge*>(&e))
            throw Exception(failure + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        throw Exception(failure);
    }
}
