#pragma once
// The attribute check boxes of the properties tabs as plain state: each box
// is on, off or grey (the selected files differ), with the rules that tie
// boxes together (read-only locks renaming and deleting, "Don't Compress"
// excludes immediate compression, "Execute Only" is one-way) and the word
// a set of boxes writes.
#include <QList>
#include <QString>
#include <cstdint>

namespace attr {
constexpr std::uint32_t ReadOnly = 0x1;
constexpr std::uint32_t Hidden = 0x2;
constexpr std::uint32_t System = 0x4;
constexpr std::uint32_t ExecuteOnly = 0x8;
constexpr std::uint32_t Archive = 0x20;
constexpr std::uint32_t Shareable = 0x80;
constexpr std::uint32_t DontSuballocate = 0x800;
constexpr std::uint32_t Transactional = 0x1000;
constexpr std::uint32_t PurgeImmediate = 0x10000;
constexpr std::uint32_t RenameInhibit = 0x20000;
constexpr std::uint32_t DeleteInhibit = 0x40000;
constexpr std::uint32_t Migrated = 0x400000;
constexpr std::uint32_t DontMigrate = 0x800000;
constexpr std::uint32_t ImmediateCompress = 0x2000000;
constexpr std::uint32_t Compressed = 0x4000000;
constexpr std::uint32_t DontCompress = 0x8000000;
constexpr std::uint32_t CantCompress = 0x20000000;
} // namespace attr

enum class BoxState { Off, On, Grey };

struct TAttrBox {
    std::uint32_t bit = 0;
    QString caption;
    BoxState state = BoxState::Off;
    bool enabled = true;
};

// What the volume of the entries offers (the feature-gated boxes).
struct TVolumeFeatures {
    bool migration = false;
    bool compression = false;
    bool suballocation = false;
};

class TAttributeBoxes {
public:
    // The boxes of the directory tab and of the file tab, in tab order.
    static TAttributeBoxes ForDirectory();
    static TAttributeBoxes ForFile();

    QList<TAttrBox>& Boxes() { return boxes_; }
    const QList<TAttrBox>& Boxes() const { return boxes_; }
    // Null for a bit the tab has no box for.
    TAttrBox* Box(std::uint32_t bit);
    const TAttrBox* Box(std::uint32_t bit) const;
    BoxState State(std::uint32_t bit) const;
    void SetState(std::uint32_t bit, BoxState state);

    // The boxes of one entry's word.
    void Load(std::uint32_t word);
    // The boxes of several: the first word sets them, and a box turns grey
    // where a further word differs in its bit.
    void LoadSelection(const QList<std::uint32_t>& words);

    // The ties of a user's click: read-only on forces rename and delete
    // inhibit on; "Don't Compress" on forces immediate compression off.
    void Enforce();
    // The word the boxes make of an entry's word: on sets, off clears, grey
    // keeps the entry's own bit.
    std::uint32_t ApplyTo(std::uint32_t word) const;

    // Which boxes can be clicked. Directory: the inhibit boxes only while
    // read-only is off, migration and compression boxes by the volume,
    // immediate compression only while "Don't Compress" is enabled and off.
    void EnableForDirectory(const TVolumeFeatures& volume);
    // File: as a directory, plus suballocation by the volume; "Execute
    // Only" only for one file, while off, named ".EXE" or ".COM" (its DOS
    // name), so that it can be set once and never cleared here.
    void EnableForFile(const TVolumeFeatures& volume, int selectedCount, const QString& dosName);

private:
    QList<TAttrBox> boxes_;
};

// "Compressed, Can't Compress, Migrated" as far as the word has them.
QString FileStatusText(std::uint32_t word);

// Directory space limits: the server counts 4 KB blocks, the tab shows KB.
struct TSpaceTexts {
    QString limit;
    QString available;
};
// -1 (no space at all) shows "0" twice, 0 "No limits" twice; otherwise the
// sizes in KB (a negative available space counts as 0).
TSpaceTexts SpaceLimitTexts(std::int32_t limitBlocks, std::int32_t availableBlocks);
// The dialog's value from the tab's text ("No limits" is 0).
int LimitKbFromText(const QString& shown);
// The blocks a limit in KB is written as: 0 and -1 pass unchanged, a size
// rounds up to whole blocks.
std::int32_t LimitBlocksFromKb(std::int32_t kb);
