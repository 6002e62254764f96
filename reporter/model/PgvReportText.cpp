/*
 * Stores a text as a long string, one alignment byte and a font record, in that order for both
 * reading and writing. Assign and SetFont report through OnChange; reading does not.
 */
#include "reporter/model/PgvReportText.h"

#include "foundation/StreamableObj.h"
#include "reporter/model/PgvStream.h"

namespace {
constexpr qint32 kWindowTextColor = qint32(0xFF000008); // clWindowText
}

TPgvReportText::TPgvReportText() : Font(DefaultFont()) {}

TStreamFont TPgvReportText::DefaultFont()
{
    TStreamFont font;
    font.name = QStringLiteral("Tahoma");
    font.size = 8;
    font.color = kWindowTextColor;
    font.style = QStringLiteral("[]");
    return font;
}

void TPgvReportText::ReadFromStream(QIODevice& stream)
{
    try {
        // The leading :: picks the long string routine, not the short one of the same name in
        // pgvstream. All three parts go into locals first, so a read that fails halfway leaves the
        // object as it was.
        QString text = ::ReadStreamString(stream);
        const quint8 alignment = pgvstream::ReadByte(stream);
        TStreamFont font = ReadStreamFont(stream);
        Text = std::move(text);
        Alignment = alignment;
        Font = std::move(font);
    } catch (const EStreamRecordError&) {
        // Callers then meet one exception type, the one ReadByte already raises.
        pgvstream::ThrowDamaged();
    } catch (const EStreamError&) {
        pgvstream::ThrowDamaged();
    }
}

void TPgvReportText::WriteToStream(QIODevice& stream) const
{
    ::WriteStreamString(stream, Text);
    pgvstream::WriteByte(stream, Alignment);
    WriteStreamFont(stream, Font);
}

void TPgvReportText::Assign(const TPgvReportText* other)
{
    if (!other)
        return;
    Text = other->Text;
    Alignment = other->Alignment;
    Font = other->Font;
    Changed();
}

void TPgvReportText::SetFont(const TStreamFont& font)
{
    Font = font;
    Changed();
}

void TPgvReportText::Changed() const
{
    if (OnChange)
        OnChange();
}
