#pragma once
// The four printed disk reports as band reports: "Volume Information" (a
// page per volume with the capacity, directory entries and files pies),
// "Volume Restrictions" (every object with a space limit on a volume),
// "Volume Usage" (limits and use of chosen users on a volume) and
// "Directory information" (the folder's dates, owners, limit, attributes,
// inherited rights filter and trustees, also those of its parents). Each
// run of a report starts again at its first volume, user or folder; the
// figures are read from the server while the report is laid out.
#include "netware/Connections.h"
#include "netware/DirEntries.h"
#include "netware/filescore/DiskReportTexts.h"
#include "ui/report/Report.h"

#include <QColor>
#include <QStringList>

#include <array>
#include <memory>

class TPrinterFacts;

// A pie of a report page: its slices in order, drawn with a legend of
// percentages ("05%") and labels below it.
struct TReportPie {
    struct Slice {
        double value = 0;
        QString label;
        QColor color;
    };
    QString title;
    QList<Slice> slices;
    void Clear() { slices.clear(); }
    void Add(double value, const QString& label, const QColor& color) { slices.append({value, label, color}); }
};

class TDiskReport {
public:
    enum class Kind { Volume, Restrictions, Usage, Directory };
    virtual ~TDiskReport() = default;
    virtual Kind ReportKind() const = 0;
    TReport& Report() { return report_; }
    QString Header() const { return header_; }

protected:
    // Title, A4 portrait with 12.7 mm margins, "Arial"; the page header with
    // the date and time (8 pt) and the header text on every page, the
    // footer with a rule and "Page " and the number.
    void Setup(const QString& title, const QString& header);

    TReport report_;
    QString header_;
};

class TRepVolForm : public TDiskReport {
public:
    TRepVolForm();
    Kind ReportKind() const override { return Kind::Volume; }
    void Bind(ConnRef ref, const QString& serverName, const QStringList& volumes);
    // The pies as last filled (tests).
    const TReportPie& CapacityPie() const { return *capacity_; }
    const TReportPie& EntriesPie() const { return *entries_; }
    const TReportPie& FilesPie() const { return *files_; }

private:
    bool NextVolume();

    ConnRef ref_ = 0;
    QStringList volumes_;
    int index_ = 0;
    std::shared_ptr<TReportPie> capacity_, entries_, files_;
};

class TRepVolRestrForm : public TDiskReport {
public:
    TRepVolRestrForm();
    ~TRepVolRestrForm() override;
    Kind ReportKind() const override { return Kind::Restrictions; }
    // scan: the reader of the volumes' restriction lists.
    void Bind(ConnRef ref, const QString& serverName, const QStringList& volumes, diskreports::TRestrictionScan scan);

private:
    bool Start();
    void NextVolume();
    bool NextRow();
    void Close();

    ConnRef ref_ = 0;
    QStringList volumes_;
    diskreports::TRestrictionScan scan_;
    nwclient::ConnHandle handle_ = 0;
    int volIndex_ = 0;
    QString volName_;
    std::uint32_t volNumber_ = 0;
    bool haveVolume_ = false;
    TVolInfo volInfo_;
    QList<diskreports::TRestrictionEntry> part_;
    std::uint32_t sequence_ = 0;
    bool scanOk_ = false;
    int entryIndex_ = 0;
    bool rowPrinted_ = false;
};

class TRepVolUsageForm : public TDiskReport {
public:
    TRepVolUsageForm();
    ~TRepVolUsageForm() override;
    Kind ReportKind() const override { return Kind::Usage; }
    // users: sorted by the caller; the report keeps a copy.
    void Bind(ConnRef ref, const QString& serverName, const QStringList& volumes, const QStringList& users);

private:
    bool Start();
    bool NextRow();
    void Close();

    ConnRef ref_ = 0;
    QStringList volumes_;
    QStringList users_;
    nwclient::ConnHandle handle_ = 0;
    bool nds_ = false;
    QString volName_;
    std::uint32_t volNumber_ = 0;
    bool haveVolume_ = false;
    TVolInfo volInfo_;
    int userIndex_ = 0;
};

class TRepDirForm : public TDiskReport {
public:
    TRepDirForm();
    Kind ReportKind() const override { return Kind::Directory; }
    void Bind(ConnRef ref, const QString& serverName, const QStringList& paths, bool includeInherited);
    // The trustee paths of the folder last read (tests).
    QStringList TrusteePaths() const { return trusteePaths_; }

private:
    bool NextTrusteePath();
    void ReadPath(const QString& path);
    bool NextTrustee();

    ConnRef ref_ = 0;
    QStringList paths_;
    bool inherited_ = true;
    int pathIndex_ = 0;
    int currentPath_ = -1;
    bool needPath_ = true;
    bool lineGiven_ = false;
    QStringList trusteePaths_;
    int trusteePathIndex_ = 0;
    TTrusteeList trustees_;
    int trusteeIndex_ = 0;
    // Bits of the inherited rights filter that are set, in letter order;
    // read by the marker drawings when they are placed.
    std::shared_ptr<std::array<bool, 7>> filter_;
    std::shared_ptr<std::uint16_t> trusteeKind_;
};

// The inherited rights filter's letters and bits, in order.
inline constexpr std::array<std::pair<char, std::uint16_t>, 7> FilterLetters = {
    {{'R', 0x1}, {'W', 0x2}, {'C', 0x8}, {'E', 0x10}, {'M', 0x80}, {'F', 0x40}, {'A', 0x20}}};
