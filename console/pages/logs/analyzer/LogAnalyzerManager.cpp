/*
 * Ties server log paths to analysers and builds those analysers, with their viewers, on request.
 * Loading the definition file registers its analysers and file bindings and keeps the parsed
 * configuration. The columns are not built then but each time an analyser is created, so a faulty
 * column shows up at that point. At least one analyser must be registered before paths are bound
 * or anything is created.
 */
#include "console/pages/logs/analyzer/LogAnalyzerManager.h"

#include "console/pages/logs/analyzer/LogAnalyzerError.h"
#include "console/pages/logs/analyzer/LogViewerIntf.h"
#include "foundation/Exception.h"
#include "foundation/MessageLog.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDefinitionsFile = QStringLiteral("loganalyzer.xml");

// Column kinds of the definition file, compared without regard to case.
std::unique_ptr<TSubValueColumn> MakeColumn(const QString& type, const QString& name)
{
    if (type.compare(QLatin1String("datetime"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TDateTimeLogColumn>(name);
    if (type.compare(QLatin1String("string"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TStringLogColumn>(name);
    if (type.compare(QLatin1String("integer"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TIntegerLogColumn>(name);
    // An unknown kind fails the whole analyser instead of leaving the column out.
    throw ELogAnalyzer(QStringLiteral("Unknown Log Analyzer column type"));
}

void AddXmlColumn(TXmlExprLogAnalyzer& analyzer, const TXMLColumnType& element)
{
    std::unique_ptr<TSubValueColumn> column = MakeColumn(element.Get_Type(), element.Get_Name());
    column->Mandatory = element.Get_Mandatory();
    column->Visible = element.Get_Visible();
    column->Grouping = element.Get_Grouping();
    column->Filtering = element.Get_Filtering();
    column->Sorting = element.Get_Sorting();
    column->SetExpression(element.Get_Expression());
    column->SetSubExpression(element.Get_Value());
    // Other column kinds have no format settings, so the format element is read for date columns
    // alone.
    if (auto* dateTime = dynamic_cast<TDateTimeLogColumn*>(column.get())) {
        // Only the format's seven values, nothing of a locale.
        const TXMLFormatType format = element.Get_Format();
        TLogFormatSettings settings;
        settings.DateSeparator = format.Get_Dateseparator(TLogFormatSettings::WorkstationDateSeparator());
        settings.ShortDateFormat = format.Get_Dateformat();
        settings.TimeSeparator = format.Get_Timeseparator(TLogFormatSettings::WorkstationTimeSeparator());
        settings.TimeAMString = format.Get_Timeamstring();
        settings.TimePMString = format.Get_Timepmstring();
        settings.ShortTimeFormat = format.Get_Timeformat();
        settings.DecimalSeparator = format.Get_Decimalseparator(TLogFormatSettings::WorkstationDecimalSeparator());
        dateTime->FormatSettings = settings;
    }
    // Ownership passes to the analyser here, so all settings are made before this line.
    analyzer.AddColumn(std::move(column));
}

} // namespace

QString TLogAnalyzerManager::DefinitionsPath()
{
    const QString user = QDir(platform::paths::dataFolder()).filePath(kDefinitionsFile);
    // The user's file replaces the program's as a whole; the two are not merged.
    if (QFileInfo(user).isFile())
        return user;
    return QDir(platform::paths::programDataFolder()).filePath(kDefinitionsFile);
}

void TLogAnalyzerManager::CheckList() const
{
    if (list_.Count() == 0)
        throw ELogAnalyzer(QStringLiteral("Log Analyzer List not initialized"));
}

void TLogAnalyzerManager::LoadDefinitions(const QString& fileName)
{
    if (!QFileInfo(fileName).isFile())
        return;
    try {
        // Assigned only after a successful parse, so a file that does not parse leaves the earlier
        // configuration in place.
        config_ = LoadConfig(fileName);
        const TXMLAnalyzerlistType analyzers = config_->Get_Analyzerlist();
        for (int i = 0; i < analyzers.Count(); ++i) {
            const TXMLAnalyzerType analyzer = analyzers.Get_Analyzer(i);
            // Lower case matches the registry's disregard for case: "Errors" and "ERRORS" count as
            // one name. On a reload the name is skipped here, yet new analysers take their columns
            // from the new configuration.
            const QString key = analyzer.Get_Name().toLower();
            if (registeredFromFile_.contains(key))
                continue;
            registeredFromFile_.insert(key);
            // The viewer factory is copied into the registration, so SetGridViewerFactory must
            // come before the load; a later change does not reach names already registered.
            list_.Register(analyzer.Get_Name(), analyzer.Get_Displayname(), LogAnalyzerClass<TXmlExprLogAnalyzer>(),
                           gridViewerFactory_);
        }
        // Files come after analysers because AssignFile throws for a name not yet registered.
        const TXMLFileListType files = config_->Get_Filelist();
        for (int i = 0; i < files.Count(); ++i) {
            const TXMLFileType file = files.Get_File(i);
            AssignFile(file.Get_Name(), file.Get_Analyzer());
        }
    } catch (const std::exception& e) {
        LogMessage(tmsError, QStringLiteral("Log Analyzer"), ExceptionMessage(e));
    }
}

void TLogAnalyzerManager::AssignFile(const QString& path, const QString& analyzerName)
{
    CheckList();
    if (!list_.Find(analyzerName))
        throw ELogAnalyzer(QStringLiteral("Unknown Log Analyzer %1").arg(analyzerName));
    // Binding a path again replaces its analyser, so a path has one entry at most and the lookup
    // below can stop at its first match.
    for (auto& binding : fileBindings_) {
        if (binding.first.compare(path, Qt::CaseInsensitive) == 0) {
            binding.second = analyzerName;
            return;
        }
    }
    fileBindings_.append({path, analyzerName});
}

QString TLogAnalyzerManager::GetAnalyzerForFile(const QString& path) const
{
    for (const auto& binding : fileBindings_)
        if (binding.first.compare(path, Qt::CaseInsensitive) == 0)
            return binding.second;
    return QString();
}

std::unique_ptr<TCommonLogAnalyzer> TLogAnalyzerManager::CreateAnalyzer(const QString& name) const
{
    CheckList();
    std::unique_ptr<TCommonLogAnalyzer> analyzer = list_.CreateAnalyzer(name);
    if (!analyzer)
        return nullptr;
    // Analysers of other classes set themselves up and are returned as built, even when the file
    // has an element of the same name.
    if (auto* xml = dynamic_cast<TXmlExprLogAnalyzer*>(analyzer.get()); xml && config_) {
        const TXMLAnalyzerType element = config_->FindAnalyzer(name);
        // A name the current configuration lacks, such as one dropped before a reload, gives an
        // analyser without columns.
        if (!element.IsNull()) {
            xml->SetSeparator(element.Get_Separator());
            xml->SetBufferLength(element.Get_Bufflength());
            for (int i = 0; i < element.Count(); ++i)
                AddXmlColumn(*xml, element.Get_Column(i));
        }
    }
    return analyzer;
}

void TLogAnalyzerManager::CreateViewer(const QString& name, QWidget* owner, ILogViewer*& viewer,
                                       QWidget*& control) const
{
    CheckList();
    viewer = nullptr;
    control = nullptr;
    if (!list_.Find(name))
        return;
    // The analyser first: a definition that fails leaves no viewer behind.
    std::unique_ptr<TCommonLogAnalyzer> analyzer = CreateAnalyzer(name);
    list_.CreateViewer(name, owner, viewer, control);
    // The viewer takes over the analyser; with no viewer made, it is destroyed on return.
    if (viewer)
        viewer->SetAnalyzer(std::move(analyzer));
}
