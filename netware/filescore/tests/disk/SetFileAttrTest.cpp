// The file-properties controller: its 42-byte block byte for byte, the
// size gate of the agent's open block, the attribute boxes, owners that
// stay when their id is -1, typed names that name nothing, and the client
// run against the simulator.
#include "DiskTestSupport.h"
#include "netware/filescore/AttributeBoxes.h"
#include "netware/filescore/SetFileAttrCtrl.h"
#include "foundation/EAbort.h"
#include "netware/DirEntries.h"

#include <gtest/gtest.h>

#include <functional>

using namespace disktest;

namespace {

// Plays the user for the controller without any screen: it stores whatever is shown and can stop a
// run at a chosen check.
class ScriptedAttr : public TFileAttrInteraction {
public:
    void CheckCancel() override
    {
        // A cancelAt of 0 short-circuits the test, so checks is not even counted. With 3, the
        // first two calls return and the third throws, as does each later one.
        if (cancelAt > 0 && ++checks >= cancelAt)
            throw EAbort();
    }
    void ShowPath(const QString& path) override { paths.append(path); }
    void ShowCounts(int c, int e) override
    {
        // Only the latest pair is kept, and a value still at -1 means that no counts were ever
        // shown.
        changed = c;
        errors = e;
    }
    Answer Error(const QString& text) override
    {
        texts.append(text);
        return Answer::Ignore;
    }
    int cancelAt = 0, checks = 0, changed = -1, errors = -1;
    QStringList paths, texts;
};

// The spaces only group the digits by field. Bytes stand in block order, so a little-endian 0x21
// is written 21000000.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

TEST(SetFileAttr, TheChangeBlockCarriesOnlyWhatIsSet)
{
    // Each case fills a fresh controller, so a field it leaves alone shows its default in the
    // expected block.
    struct Case {
        const char* name;
        std::function<void(TSetFileAttrCtrl&)> fill;
        const char* block;
    };
    const Case cases[] = {
        {"dates only",
         [](TSetFileAttrCtrl& c) {
             // The block opens with three 32-bit values: attributes, keep mask and change flags.
             // The flags here are 0x49, which is bit 0 for the creation date, bit 3 for the modify
             // time and bit 6 for the last access date. Seven 16-bit halves follow in the order of
             // those bits.
             c.Attributes = 0x21;
             c.KeepMask = 0x0A8718A6;
             c.SetEntryInfo = true;
             c.CreationDate = 0x5A210000 | 0x1234; // only the date half travels
             c.ModifyTime = 0xFFFF6000;            // only the time half
             c.LastAccessDate = 0x5A220000;
             c.CreatorID = 0x01000011; // not sent: SetOwners is off
             c.IncludeSubdirs = true;
         },
         "21000000 a618870a 49000000 215a 0000 0000 0060 0000 0000 225a 00000000 00000000 00000000 01 01 0000"},
        {"owners only",
         [](TSetFileAttrCtrl& c) {
             // The ids follow the dates as creator, modifier and archiver, with flag bits 8, 9 and
             // 10. Creator and archiver give 0x500; the unset modifier leaves both its bit clear
             // and its id 0.
             c.SetEntryInfo = true;
             c.SetOwners = true;
             c.CreatorID = 0x01000011;
             c.ArchiverID = 0x0B000021;
         },
         "00000000 00000000 00050000 0000 0000 0000 0000 0000 0000 0000 11000001 00000000 2100000b 00 01 0000"},
        {"mixed, with an owner of -1 left alone",
         [](TSetFileAttrCtrl& c) {
             // Archive date and time are bits 4 and 5 and the modifier is bit 9, hence 0x230. Near
             // the end, the byte for IncludeSubdirs is 00 and the one for SetEntryInfo is 01.
             c.Attributes = 0x1;
             c.SetEntryInfo = true;
             c.SetOwners = true;
             c.ArchiveDate = 0x5A230000;
             c.ArchiveTime = 0x00007BCD;
             c.ModifierID = 0x01000010;
         },
         "01000000 00000000 30020000 0000 0000 0000 0000 235a cd7b 0000 00000000 10000001 00000000 00 01 0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSetFileAttrCtrl ctrl;
        c.fill(ctrl);
        const QByteArray block = ctrl.ChangeBlock();
        // Stops here on a wrong length, since a field-by-field comparison would then mislead. The
        // spaced hex below makes a differing byte easy to find in the failure text.
        ASSERT_EQ(block.size(), 42);
        EXPECT_EQ(block.toHex(' ').toStdString(), hex(c.block).toHex(' ').toStdString());
    }
}

TEST(SetFileAttr, TheAgentsOpenBlockIsRefusedAbove513Bytes)
{
    TSetFileAttrCtrl ctrl;
    const QByteArray block = ctrl.ChangeBlock();
    // 42 + 2 + path + 2 + masks: 513 fits, 514 does not (a 499-character
    // pair of texts under a 500-character rule would still give 545).
    const QByteArray masks = "*.*";
    // Fills the path so that the total is exactly the limit: 513 - 42 - 4 - 3 = 464 bytes, which
    // is 0x01D0 and appears as d0 01 in the length field.
    const QByteArray fits(513 - 42 - 4 - masks.size(), 'P');
    const QByteArray params = TSetFileAttrCtrl::OpenParameters(block, fits, masks);
    ASSERT_EQ(params.size(), 513);
    EXPECT_EQ(params.mid(42, 2), hex("d001")) << "the path's length, little-endian";
    // The masks end the block as a length and bare text, with no NUL after it. The explicit size
    // of 5 is needed because the literal holds a zero byte that would otherwise cut it short.
    EXPECT_EQ(params.right(5), QByteArray("\x03\x00*.*", 5));
    // One byte more makes 514, and the refusal shows as an empty result rather than a shortened
    // block.
    EXPECT_TRUE(TSetFileAttrCtrl::OpenParameters(block, fits + 'P', masks).isEmpty());
    EXPECT_TRUE(TSetFileAttrCtrl::OpenParameters(block, QByteArray(250, 'P'), QByteArray(249, 'M')).isEmpty());
}

TEST(SetFileAttr, BoxesGiveAttributesAndKeepMask)
{
    using S = TBoxState;
    std::array<S, 13> grey;
    grey.fill(S::Grey);
    std::uint32_t set = 0, keep = 0;
    AttributesFromBoxes(grey, set, keep);
    EXPECT_EQ(set, 0u);
    EXPECT_EQ(keep, AllAttributeBits) << "all grey changes nothing";
    // With nothing set and every bit kept, a file's old attributes must come back unchanged.
    EXPECT_EQ(ApplyAttributes(0x40021, set, keep), 0x40021u);

    std::array<S, 13> mixed = grey;
    mixed[0] = S::On;  // Read-only forces both inhibits on
    mixed[9] = S::Off; // Delete Inhibit, overruled
    mixed[11] = S::On; // Immediate Compression, overruled by Don't Compress
    mixed[12] = S::On;
    mixed[1] = S::Off; // Hidden cleared
    AttributesFromBoxes(mixed, set, keep);
    EXPECT_EQ(set, 0x1u | 0x20000 | 0x40000 | 0x8000000);
    // A bit leaves the keep mask when its box is On or Off, or when another box overrules it; grey
    // boxes leave theirs in.
    EXPECT_EQ(keep & (0x2 | 0x20000 | 0x40000 | 0x2000000), 0u);
    // The old value loses 0x2, which was cleared, and 0x2000000, which was overruled. It keeps
    // 0x20, whose box is grey, and gains the four set bits.
    EXPECT_EQ(ApplyAttributes(0x2 | 0x20 | 0x2000000, set, keep), 0x1u | 0x20 | 0x20000 | 0x40000 | 0x8000000);
}

TEST(SetFileAttr, TheClientRunChangesMatchingFilesAndLeavesOwnersOfMinusOne)
{
    // A named local, so that the setting spans the whole test and not just one statement.
    SwitchScope clientRoad(nwswitches::RP_SetProperties, false);
    // One match at the top, one file outside the mask and one match in a subdirectory, so a count
    // of 2 needs both the mask and the descent to work.
    writeFile("FS1", "DATA", "T50P/A.TXT", "a");
    writeFile("FS1", "DATA", "T50P/B.DOC", "b");
    writeFile("FS1", "DATA", "T50P/SUB/C.TXT", "c");
    const ConnRef fs1 = refOf("FS1");
    TNWEntryInfo before{};
    {
        ConnHandleScope conn(fs1);
        ASSERT_EQ(GetEntryInfo(conn.handle(), "DATA:T50P\\A.TXT", before, SearchFiles), 0);
    }
    ScriptedAttr ui;
    TSetFileAttrCtrl ctrl;
    ctrl.Masks = "*.TXT";
    ctrl.IncludeSubdirs = true;
    ctrl.Attributes = 0x1;
    // Bit 0x1 is supplied by Attributes, so it is left out of the mask, while every other bit is
    // kept from the file.
    ctrl.KeepMask = AllAttributeBits & ~0x1u;
    ctrl.SetEntryInfo = true;
    ctrl.SetOwners = true;
    ctrl.ModifierID = 0x01000011; // jsmith
    // The high half 0x5A21 splits into year 45 after 1980, month 1 and day 1. The entry read back
    // holds just this 16-bit half.
    ctrl.ModifyDate = 0x5A210000; // 2025-01-01
    ctrl.Execute(fs1, "DATA:T50P", ui);
    EXPECT_EQ(ctrl.Changed, 2);
    EXPECT_EQ(ctrl.Errors, 0);
    EXPECT_EQ(ui.changed, 2);
    ConnHandleScope conn(fs1);
    for (const char* path : {"DATA:T50P\\A.TXT", "DATA:T50P\\SUB\\C.TXT"}) {
        SCOPED_TRACE(path);
        TNWEntryInfo after{};
        ASSERT_EQ(GetEntryInfo(conn.handle(), path, after, SearchFiles), 0);
        EXPECT_EQ(after.attributes & 0x1, 0x1u);
        // The values to compare with were read from A.TXT alone, so this also relies on C.TXT
        // having been created with the same 0x20 bit, creator and archiver.
        EXPECT_EQ(after.attributes & 0x20, before.attributes & 0x20) << "grey boxes keep their bits";
        EXPECT_EQ(after.modifierId, 0x01000011u);
        EXPECT_EQ(after.modifyDate, 0x5A21);
        EXPECT_EQ(after.creatorId, before.creatorId) << "a creator of -1 stays";
        EXPECT_EQ(after.archiverId, before.archiverId);
    }
    TNWEntryInfo doc{};
    ASSERT_EQ(GetEntryInfo(conn.handle(), "DATA:T50P\\B.DOC", doc, SearchFiles), 0);
    EXPECT_EQ(doc.attributes & 0x1, 0u) << "outside the mask";
}

TEST(SetFileAttr, ATypedNameResolvesLikeTheCreatorAndAnUnknownOneGivesMinusOne)
{
    const ConnRef fs1 = refOf("FS1");
    // An empty box gives -1 even when an id is passed along, so clearing the text means leaving
    // the owner as it is.
    EXPECT_EQ(ResolveOwnerBox(fs1, "", 0x123), -1);
    EXPECT_EQ(ResolveOwnerBox(fs1, "anything", 0x0100000A), 0x0100000A) << "the button's choice wins";
    // An id of -1 says that nothing was picked with the button, and only then is the typed name
    // looked up.
    EXPECT_EQ(ResolveOwnerBox(fs1, ".jsmith.sales.corp", -1), 0x01000011);
    EXPECT_EQ(ResolveOwnerBox(fs1, "nobody.nowhere", -1), -1);
}
