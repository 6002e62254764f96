#include "console/pages/logs/analyzer/LogAnalyzerList.h"

namespace {

std::unique_ptr<TLogAnalyzerList>& List()
{
    static std::unique_ptr<TLogAnalyzerList> list;
    return list;
}

} // namespace

TLogAnalyzerList* TLogAnalyzerList::Instance()
{
    return List().get();
}

void TLogAnalyzerList::Free()
{
    List().reset();
}

const TLogAnalyzerRegData* TLogAnalyzerList::Find(const QString& name) const
{
    for (const TLogAnalyzerRegData& item : items_)
        if (item.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &item;
    return nullptr;
}

std::unique_ptr<TCommonLogAnalyzer> TLogAnalyzerList::CreateAnalyzer(const QString& name) const
{
    const TLogAnalyzerRegData* data = Find(name);
    if (!data || !data->AnalyzerClass)
        return nullptr;
    return data->AnalyzerClass();
}

void TLogAnalyzerList::CreateViewer(const QString& name, QWidget* owner, ILogViewer*& viewer, QWidget*& control) const
{
    viewer = nullptr;
    control = nullptr;
    const TLogAnalyzerRegData* data = Find(name);
    if (data && data->ViewerFactory)
        data->ViewerFactory(owner, control, viewer);
}

void RegisterLogAnalyzer(const QString& name, const QString& displayName, TLogAnalyzerFactory analyzerClass,
                         TLogViewerFactory viewerFactory)
{
    if (!List())
        List() = std::make_unique<TLogAnalyzerList>();
    List()->Append({std::move(analyzerClass), name, displayName, std::move(viewerFactory)});
}
