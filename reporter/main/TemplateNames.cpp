/*
 * Lists the templates anew on each call and takes the first match in name order, ignoring case.
 * BusyCursor lives only while the templates are being listed.
 */
#include "reporter/main/TemplateNames.h"

#include "reporter/model/PgvFolders.h"
#include "ui/BusyCursor.h"

#include <algorithm>

qint32 FindTemplateByName(const QString& name)
{
    QList<TTemplateEntry> list;
    {
        BusyCursor busy;
        ListTemplates(list);
    }
    std::sort(list.begin(), list.end(), [](const TTemplateEntry& a, const TTemplateEntry& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    for (const TTemplateEntry& entry : list)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second;
    return 0;
}
