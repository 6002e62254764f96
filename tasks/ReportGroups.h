#pragma once
// The groups a files-analyze report adds found files up in: by owner, by
// file type, by size or by creation date. Every file counts once in the
// totals and in every group it falls into.
#include "netware/Connections.h"
#include "netware/DirEntries.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TXMLProducer;

enum class TReportGroupKind : std::int32_t { Owners = 0, FileTypes = 1, Sizes = 2, CreationDates = 3 };

class TReportGroups {
public:
    virtual ~TReportGroups() = default;

    // The connection owner ids are resolved on.
    void SetConnection(ConnRef ref) { connection_ = ref; }
    ConnRef Connection() const { return connection_; }

    void AddFile(const QString& path, const TNWEntryInfo& entry);
    // reporttotal, then one reportgroup per group in definition order.
    void WriteXml(TXMLProducer& producer) const;

    std::uint64_t TotalSize() const { return totalSize_; }
    std::uint64_t TotalCount() const { return totalCount_; }
    int GroupCount() const { return int(sizes_.size()); }
    std::uint64_t GroupSize(int index) const { return sizes_.at(index); }
    std::uint64_t GroupFileCount(int index) const { return counts_.at(index); }

protected:
    explicit TReportGroups(int groupCount) : sizes_(groupCount, 0), counts_(groupCount, 0) {}
    virtual bool InGroup(int index, const QString& path, const TNWEntryInfo& entry) = 0;
    // The group's type and its own attributes.
    virtual void AddGroupAttributes(int index, TXMLProducer& producer) const = 0;

private:
    ConnRef connection_ = 0;
    std::uint64_t totalSize_ = 0;
    std::uint64_t totalCount_ = 0;
    std::vector<std::uint64_t> sizes_;
    std::vector<std::uint64_t> counts_;
};

// "$" and the value in upper-case hexadecimal, at least two digits.
QString ReportHex(std::uint32_t value);

// One user list per line: items separated by ';'; "*.<container>" stands
// for every user of the container and its sub-containers, any other item
// for one user. A file counts when its creator's full name is in the list
// (ignoring case; a leading '.' does not matter).
class TOwnerGroups : public TReportGroups {
public:
    // Resolves the containers on the connection's tree.
    TOwnerGroups(const QStringList& definitions, ConnRef ref);
    const QStringList& Users(int index) const { return users_.at(index); }

protected:
    bool InGroup(int index, const QString& path, const TNWEntryInfo& entry) override;
    void AddGroupAttributes(int index, TXMLProducer& producer) const override;

private:
    QString OwnerOf(std::uint32_t id);

    QStringList definitions_;
    std::vector<QStringList> users_;
    QHash<std::uint32_t, QString> ownerNames_;
    std::uint32_t lastId_ = 0;
    QString lastOwner_;
};

// One pattern list per line, separated by ';' and trimmed.
class TTypeGroup : public TReportGroups {
public:
    explicit TTypeGroup(const QStringList& definitions);
    const QStringList& Patterns(int index) const { return patterns_.at(index); }

protected:
    bool InGroup(int index, const QString& path, const TNWEntryInfo& entry) override;
    void AddGroupAttributes(int index, TXMLProducer& producer) const override;

private:
    std::vector<QStringList> patterns_;
};

// "low:high" in unsigned 32-bit decimal numbers; runs of ':' count as one.
// Raises an Exception naming a bound that is no such number.
void ParseGroupBounds(const QString& line, std::uint32_t& low, std::uint32_t& high);

// low <= data size <= high.
class TSizeGroups : public TReportGroups {
public:
    explicit TSizeGroups(const QStringList& definitions);

protected:
    bool InGroup(int index, const QString& path, const TNWEntryInfo& entry) override;
    void AddGroupAttributes(int index, TXMLProducer& producer) const override;

private:
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bounds_;
};

// Two packed DOS date-times; the dates alone bound the creation date. The
// bounds are unsigned, so dates from 2044 on (whose packed value passes
// 2^31) read as they are.
class TTimeGroups : public TReportGroups {
public:
    explicit TTimeGroups(const QStringList& definitions);
    std::uint16_t FirstDate(int index) const { return dates_.at(index).first; }
    std::uint16_t LastDate(int index) const { return dates_.at(index).second; }

protected:
    bool InGroup(int index, const QString& path, const TNWEntryInfo& entry) override;
    void AddGroupAttributes(int index, TXMLProducer& producer) const override;

private:
    std::vector<std::pair<std::uint16_t, std::uint16_t>> dates_;
};

bool IsReportGroupKind(std::int32_t kind);
// The groups of a kind; for a kind outside 0 to 3 totals alone.
std::unique_ptr<TReportGroups> MakeReportGroups(std::int32_t kind, const QStringList& definitions, ConnRef ref);
