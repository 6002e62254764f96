#pragma once
// A manager of log analysers: it binds server log paths
// ("SYS:SYSTEM\SYS$LOG.ERR", compared without regard to case) to analyser
// names, reads the definition file "loganalyzer.xml", and creates an
// analyser and its viewer for a name from its own registry. The console
// makes one for a run and hands it to every log page. Used on the main
// thread.
#include "console/pages/logs/analyzer/LogAnalyzerList.h"
#include "console/pages/logs/analyzer/LogAnalyzerXml.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>

class TLogAnalyzerManager {
public:
    // The viewer of the analysers the definition file adds (the grid log
    // viewer, which lives with the widgets).
    void SetGridViewerFactory(TLogViewerFactory factory) { gridViewerFactory_ = std::move(factory); }

    // Raises "Log Analyzer List not initialized" while nothing is registered.
    void CheckList() const;
    // Registers every analyzer element, then binds every file element. A
    // failure (a parse error, an unknown analyser) ends the load, keeping
    // what was done before it, and goes to the message log with the
    // parser's line and text; nothing is shown.
    void LoadDefinitions(const QString& fileName);
    // Raises "Unknown Log Analyzer %s" for a name the registry does not know.
    void AssignFile(const QString& path, const QString& analyzerName);
    // Empty when the path is not bound.
    QString GetAnalyzerForFile(const QString& path) const;
    // A new analyser (configured from the definition file when it came
    // from there); none for an unknown name. Raises "Unknown Log Analyzer
    // column type" for a column of an unknown kind.
    std::unique_ptr<TCommonLogAnalyzer> CreateAnalyzer(const QString& name) const;
    // The name's viewer with a new analyser of that name; both empty for an
    // unknown name.
    void CreateViewer(const QString& name, QWidget* owner, ILogViewer*& viewer, QWidget*& control) const;

    const IXMLConfig& Config() const { return config_; }
    TLogAnalyzerList& List() { return list_; }
    const TLogAnalyzerList& List() const { return list_; }

    // Where the definition file is read: the user's data folder when it
    // holds one, else the program's data folder.
    static QString DefinitionsPath();

private:
    TLogAnalyzerList list_;
    QList<QPair<QString, QString>> fileBindings_;
    IXMLConfig config_;
    TLogViewerFactory gridViewerFactory_;
    // Names this manager registered from the file: a reload does not add
    // them again.
    QSet<QString> registeredFromFile_;
};
