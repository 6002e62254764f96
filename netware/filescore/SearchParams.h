#pragma once
// The stored criteria of the search results tab (".spa" files): the values
// of the criteria controls by control name in the section "SPA" of an INI
// file, and the rules that turn them into a search request: the
// three-state attribute boxes, the periods "older" and "newer", the date,
// size and text tests.
#include "netware/filescore/SearchCtrl.h"

#include <QDateTime>
#include <QString>
#include <Qt>
#include <array>
#include <cstdint>

namespace searchparams {

// The attribute boxes in their order, with their attribute bits.
struct TAttrBox {
    const char* name;
    const char* caption;
    std::uint32_t bit;
};
inline constexpr int AttrBoxCount = 17;
extern const std::array<TAttrBox, AttrBoxCount> AttrBoxes;
// Indexes of the boxes with rules of their own.
enum AttrIndex { RO = 0, IC = 13, DC = 15, RI = 9, DI = 10 };

using TAttrStates = std::array<Qt::CheckState, AttrBoxCount>;

// Every box that is not grayed adds its bit to mask, every set one to
// value. Read-only set sets Rename Inhibit and Delete Inhibit first.
void BuildAttrMasks(TAttrStates& boxes, std::uint32_t& value, std::uint32_t& mask);
// Each box grayed when its bit is not in mask, else set or clear by value.
void ApplyAttrMasks(TAttrStates& boxes, std::uint32_t value, std::uint32_t mask);

// Choice indexes of the criteria lists (-1: nothing chosen).
enum DateRelation { DateEqual = 0, DateBefore = 1, DateAfter = 2, DateBetween = 3, DateOlder = 4, DateNewer = 5 };
enum PeriodUnit { Days = 0, Weeks = 1, Months = 2 };

struct TSearchParams {
    QString EdMask;
    QString EdXMask;
    bool Advanced = false;
    QString EdContents;
    int FileDateTypes = -1;
    int FileDateRelation = -1;
    double DateFrom = 0; // days since 1899-12-30
    double DateTo = 0;
    int NDays = 0;
    int PeriodType = -1;
    int SizeRelation = -1;
    int SizeFrom = 0;
    int SizeTo = 0;
    int IdKind = -1;
    int IdRel = -1;
    QString IdName;
    int AttrRel = -1;
    std::uint32_t SetAttr = 0;
    std::uint32_t MaskAttr = 0;
};

inline constexpr const char* Section = "SPA";

// Erases the section and writes the keys (the advanced ones only with
// Advanced). False with a message when the file cannot be written.
bool SaveSearchParams(const QString& fileName, const TSearchParams& params, QString* error = nullptr);
// Reads the keys over params, whose values are the defaults: the masks
// always; the rest only when "Advanced" is present and not "SPA", which
// also sets Advanced; "SetAttr" and "MaskAttr" only when "AttrRel" is 0
// or more.
bool LoadSearchParams(const QString& fileName, TSearchParams& params, QString* error = nullptr);

// today minus count days, weeks or calendar months (the day clamped to
// the target month's length: 31 May less 3 months is the end of February).
QDate PeriodStart(const QDate& today, int count, int unit);

// Fills the date, size, attribute and text tests of ctrl from the
// advanced criteria, as the search then sends them: dates as DOS dates
// alone (the time cut off), "older" as "before" and "newer" as "after"
// the start of the period back from now. caseInsensitive: the "A = a" box.
void FillAdvancedCriteria(const TSearchParams& params, const TAttrStates& boxes, bool caseInsensitive,
                          const QDateTime& now, TSearchCtrl& ctrl);

// The packed DOS date-time of a stored date-time value.
std::uint32_t PackedOf(double delphiDateTime);

} // namespace searchparams
