#pragma once
// Arrays of signed integers kept in the narrowest of four widths (8, 16, 32
// or 64 bits) that holds every value stored so far; a larger value widens
// the whole array. Counter histories travel as a TDynSmartArray inside a
// packet (a streamed object), so the stream layout is part of the protocol:
//   byte kind (0 to 4), int32 count n, int32 byte size n x width, the
//   elements little-endian; TDynSmartArray adds int32 UsedCount.
// Loading checks the layout before it allocates anything.
#include "foundation/Exception.h"
#include "foundation/StreamableObj.h"

#include <QtGlobal>

#include <cstdint>
#include <vector>

// Element kinds; all signed. Kind None holds a count but no values.
enum class TElementKind : quint8 { None = 0, Int8 = 1, Int16 = 2, Int32 = 3, Int64 = 4 };

// "Smart array index out of bounds (%d)", "Invalid smart array length (%d)",
// "Invalid smart array element kind (%d)".
class ESmartArrayError : public Exception {
public:
    using Exception::Exception;
};

// The longest array a stream may announce (256 MiB of 64-bit elements).
inline constexpr qint32 MaxSmartArrayLength = 32 * 1024 * 1024;

class TSmartArray : public TStreamableObj {
public:
    explicit TSmartArray(qint32 count = 0, TElementKind kind = TElementKind::None);
    ~TSmartArray() override;

    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) const override;

    // Elements of kinds 1 to 3 are sign-extended; kind None gives -1. The
    // index must lie within 0..Length()-1.
    virtual qint64 GetItem(qint32 index) const;
    // Widens first when AutoWiden is on and the value needs it; stores the
    // value truncated to the element width (kind None stores nothing).
    virtual void SetItem(qint32 index, qint64 value);
    // Kind None keeps n as its count; other kinds resize (new elements 0).
    virtual void SetLength(qint32 n);
    // Converts the first Count() elements to the new width.
    virtual void ChangeKind(TElementKind kind);
    virtual qint32 Count() const { return Length(); }
    virtual void Clear() { SetLength(0); }

    // The allocated length (kind None: its count).
    qint32 Length() const;
    TElementKind ElementKind() const { return kind_; }
    int ElementWidth() const { return WidthOf(kind_); }
    static int WidthOf(TElementKind kind);
    bool AutoWiden() const { return autoWiden_; }
    void SetAutoWiden(bool on) { autoWiden_ = on; }

protected:
    // The layout without the TDynSmartArray tail.
    void LoadArray(QIODevice& stream);
    void SaveArray(QIODevice& stream) const;
    // Moves count elements from index + 1 one place down to index.
    void MoveDown(qint32 index, qint32 count);
    // Takes source's width, widening flag and whole storage.
    void AssignArray(const TSmartArray& source);

private:
    void CheckIndex(qint32 index) const;
    static void CheckKind(int kind);

    std::vector<std::uint8_t> storage_; // Length() x ElementWidth() bytes
    TElementKind kind_ = TElementKind::None;
    bool autoWiden_ = true;
    qint32 noneCount_ = 0; // the count of kind None
};

// A smart array with room beyond its used elements: Count() is UsedCount.
class TDynSmartArray : public TSmartArray {
public:
    explicit TDynSmartArray(qint32 count = 0, TElementKind kind = TElementKind::None, qint32 growthStep = 0);

    void LoadFromStream(QIODevice& stream) override;
    void SaveToStream(QIODevice& stream) const override;
    // Lowers UsedCount to n when it was larger.
    void SetLength(qint32 n) override;
    qint32 Count() const override { return usedCount_; }
    void Clear() override;

    qint32 UsedCount() const { return usedCount_; }
    // Clamped to 0..Length().
    void SetUsedCount(qint32 count);
    qint32 GrowthStep() const { return growthStep_; }
    // Appends a value, growing the room by GrowthStep (at least 1).
    void Add(qint64 value);
    // Removes the value at index, moving the later ones down; the room
    // stays. An index outside 0..Count()-1 raises ESmartArrayError.
    void DeleteAt(qint32 index);
    // Becomes an independent copy of source (its width, room, values,
    // count and growth step).
    void Assign(const TDynSmartArray& source);

private:
    qint32 growthStep_;
    qint32 usedCount_ = 0;
};
