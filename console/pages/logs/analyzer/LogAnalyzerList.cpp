/*
 * Looks up registrations by name and runs their factories; an unknown name or an empty factory
 * gives a null result.
 */
#include "console/pages/logs/analyzer/LogAnalyzerList.h"

// The pointer leads into the vector, so a later Append may invalidate it; use it at once and do
// not keep it.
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
