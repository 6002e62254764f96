#pragma once
// A registry of log analysers: a name (compared without regard to case;
// the first registration of a name wins), a display name, how to build the
// analyser and how to build the viewer of its results. Each log analyser
// manager holds its own. Used on the main thread.
#include "console/pages/logs/analyzer/LogAnalyzers.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ILogViewer;
class QWidget;

using TLogAnalyzerFactory = std::function<std::unique_ptr<TCommonLogAnalyzer>()>;
// Makes the viewer control (owned by owner when given) and its interface.
using TLogViewerFactory = std::function<void(QWidget* owner, QWidget*& control, ILogViewer*& viewer)>;

struct TLogAnalyzerRegData {
    TLogAnalyzerFactory AnalyzerClass;
    QString Name;
    QString DisplayName;
    TLogViewerFactory ViewerFactory;
};

class TLogAnalyzerList {
public:
    const TLogAnalyzerRegData* Find(const QString& name) const;
    // None for an unknown name; the caller owns the result.
    std::unique_ptr<TCommonLogAnalyzer> CreateAnalyzer(const QString& name) const;
    // Both outputs empty for an unknown name.
    void CreateViewer(const QString& name, QWidget* owner, ILogViewer*& viewer, QWidget*& control) const;
    int Count() const { return int(items_.size()); }
    const TLogAnalyzerRegData& Item(int index) const { return items_.at(size_t(index)); }

    // Duplicate names are allowed.
    void Append(TLogAnalyzerRegData data) { items_.push_back(std::move(data)); }
    void Register(const QString& name, const QString& displayName, TLogAnalyzerFactory analyzerClass,
                  TLogViewerFactory viewerFactory)
    {
        Append({std::move(analyzerClass), name, displayName, std::move(viewerFactory)});
    }

private:
    std::vector<TLogAnalyzerRegData> items_;
};

template <class Analyzer>
TLogAnalyzerFactory LogAnalyzerClass()
{
    return [] { return std::unique_ptr<TCommonLogAnalyzer>(std::make_unique<Analyzer>()); };
}
