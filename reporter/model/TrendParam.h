#pragma once
// The analysis and period settings of one chart, and how its analysis
// period is worked out from them.
#include "reporter/model/ChartSerie.h"

#include <QDateTime>
#include <QStringList>

class QIODevice;

enum TAnalysisKind : quint8 { akTrends = 0, akByHours = 1, akByWeekdays = 2, akByDaysOfMonth = 3, akSummary = 4 };
enum TPeriodKind : quint8 { pkDay = 0, pkWeek = 1, pkMonth = 2, pkQuarter = 3, pkYear = 4 };
enum TPeriodMode : quint8 { pmFixed = 0, pmCurrent = 1, pmPrevious = 2 };

// "Trends", "Distribution by Hours", ...; empty for other kinds.
QString AnalysisKindName(int kind);
// The granularity the editors propose for an analysis and period kind.
quint8 DefaultGranularity(int analysisKind, int periodKind);

class TTrendParam {
public:
    QString Text;
    quint8 AnalysisKind = akTrends;
    quint8 Granularity = 3;
    quint8 ChartStyle = 0;
    quint8 PeriodKind = pkWeek;
    quint8 PeriodMode = pmCurrent;
    QDateTime From;
    QDateTime To;
    quint8 PeriodFromNumber = 1;
    quint8 PeriodToNumber = 1;
    quint8 RangeAFirst = 1;
    quint8 RangeALast = 7;
    quint8 RangeBFirst = 0;
    quint8 RangeBLast = 23;
    bool View3D = false;
    QByteArray Mask = DefaultDayTimeMask();
    QStringList Title;
    QStringList Footer;
    QString AxisDescription;
    quint8 MultiBar = 1;
    QString AxisFont;

    // Works the period out against the present time, or against the
    // reference date given.
    TTrendParam();
    explicit TTrendParam(const QDateTime& reference);

    // Version in hundredths (106 for 1.06).
    void Read(QIODevice& stream, int version);
    void Write(QIODevice& stream) const;

    // Sets From and To from the period settings. Relative periods (modes 1
    // and 2) contain the reference date; fixed months and quarters lie in
    // the reference date's year. Weeks run Monday 00:00 to Sunday, and
    // every period ends at 23:59:59.999 of its last day.
    void ComputePeriod(const QDateTime& reference);

    bool operator==(const TTrendParam&) const = default;
};
