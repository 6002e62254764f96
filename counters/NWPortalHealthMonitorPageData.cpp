/*
 * Loads the portal's health table, works out which column holds what and turns the colours and
 * links of its cells into a status per row. Import has to run first, because the getters index
 * cells by the column numbers it leaves behind. Load calls FindTable here while parsing, and
 * GetRowInfo follows a row's link for detail text that it caches.
 */
#include "counters/NWPortalHealthMonitorPageData.h"

#include "foundation/TagNode.h"
#include "foundation/HTMLParser.h"

bool TNWPortalHealthMonitorPageData::Import()
{
    const bool loaded = Load(QStringLiteral("/NWHealth"));
    firstDataColumn_ = 0;
    if (TNWPortalPageImporter::RowCount() > 0)
        for (int col = 0; col < ColumnCount(); ++col)
            if (GetCellKind(0, col) != CellKind::CheckBox) {
                firstDataColumn_ = col;
                break;
            }
    int* const columns[] = {&info_, &status_, &max_, &peak_, &description_, &current_};
    const char* const names[] = {"Info", "Status", "Max", "Peak", "Description", "Current"};
    for (int i = 0; i < 6; ++i) {
        // A local index takes the -1 of a failed search. One missing header moves all six columns:
        // with one leading check-box column f is 1, so info_ is 1 and max_ is 6.
        int index = -1;
        if (!FindColumn(QLatin1String(names[i]), index)) {
            const int f = firstDataColumn_;
            info_ = f;
            description_ = f + 1;
            status_ = f + 2;
            current_ = f + 3;
            peak_ = f + 4;
            max_ = f + 5;
            break;
        }
        *columns[i] = index;
    }
    return loaded;
}

const TTagNode* TNWPortalHealthMonitorPageData::FindTable(const TTagNode& root)
{
    // A page with a services list after the health table: the first table.
    useLastTable_ = !PageText().contains(QLatin1String(">Services<"));
    return TNWPortalPageImporter::FindTable(root);
}

int TNWPortalHealthMonitorPageData::RowCount() const
{
    int count = TNWPortalPageImporter::RowCount();
    if (count > 0 && ColumnCount() > 0 && GetCell(count - 1, 0).isEmpty())
        --count;
    return count;
}

int TNWPortalHealthMonitorPageData::GetStatus(int row) const
{
    // The colour of the current value decides first; the status link is looked at only when that
    // colour is none of the three.
    const QString colour = GetCellFontColor(row, current_);
    if (colour.compare(QLatin1String("GREEN"), Qt::CaseInsensitive) == 0)
        return HealthStatus::Green;
    if (colour.compare(QLatin1String("BLUE"), Qt::CaseInsensitive) == 0)
        return HealthStatus::Blue;
    if (colour.compare(QLatin1String("RED"), Qt::CaseInsensitive) == 0)
        return HealthStatus::Red;
    if (GetCellLink(row, status_).contains(QLatin1String("LOST"), Qt::CaseInsensitive))
        return HealthStatus::Lost;
    return HealthStatus::Other;
}

int TNWPortalHealthMonitorPageData::ProblemCount() const
{
    int problems = 0;
    for (int row = 0; row < RowCount(); ++row) {
        const int status = GetStatus(row);
        problems += status != HealthStatus::Green && status != HealthStatus::Other;
    }
    return problems;
}

QString TNWPortalHealthMonitorPageData::GetRowInfo(int row)
{
    const QString link = GetCellLink(row, info_);
    // The status text is part of the key, so a row whose status changes gets its detail fetched
    // anew. A failed fetch stores nothing and is tried again on the next call.
    const QString key = link + GetCell(row, status_);
    if (const TCacheStr* cached = detailCache_.FindObject(key))
        return cached->Text;
    // A link to another host or scheme is not followed with this login.
    if (!link.startsWith(QLatin1Char('/')) || link.startsWith(QLatin1String("//")))
        return {};
    QString page;
    if (!FetchPage(link, page))
        return {};
    auto entry = std::make_unique<TCacheStr>();
    entry->Text = BodyText(page);
    const QString text = entry->Text;
    detailCache_.AddObject(key, std::move(entry));
    return text;
}
