#pragma once
// The rows of the portal's health page ("/NWHealth"), each with a status,
// and the detail text behind each row, fetched once per link and status.
#include "counters/NWPortalPageImporter.h"
#include "counters/StrObjList.h"

namespace HealthStatus {
constexpr int Green = 0;
constexpr int Blue = 1;
constexpr int Red = 2;
constexpr int Lost = 3;
constexpr int Other = 4;
} // namespace HealthStatus

class TNWPortalHealthMonitorPageData : public TNWPortalPageImporter {
public:
    using TNWPortalPageImporter::TNWPortalPageImporter;

    // Loads "/NWHealth" and finds its columns: by their headers, or, when
    // one of the six is missing, all of them by fixed positions after any
    // leading check-box column.
    bool Import();

    // Less one when the last row's first cell is empty (a footer).
    int RowCount() const override;
    int GetStatus(int row) const;
    QString GetCurrent(int row) const { return GetCell(row, current_); }
    QString GetDescription(int row) const { return GetCell(row, description_); }
    QString GetMax(int row) const { return GetCell(row, max_); }
    QString GetPeak(int row) const { return GetCell(row, peak_); }
    // The detail page's text; empty when it cannot be fetched. Only links
    // on the page's own host ("/..." paths) are followed.
    QString GetRowInfo(int row);
    // Blue, red and lost rows.
    int ProblemCount() const;

protected:
    const TTagNode* FindTable(const TTagNode& root) override;

private:
    struct TCacheStr {
        QString Text;
    };

    int firstDataColumn_ = 0;
    int info_ = 0, status_ = 0, max_ = 0, peak_ = 0, description_ = 0, current_ = 0;
    TStrObjList<TCacheStr> detailCache_{true, true};
};
