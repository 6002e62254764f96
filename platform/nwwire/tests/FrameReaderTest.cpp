/*
 * Tests how length-prefixed frames are put together again from a byte stream. Pieces go in through
 * append; next gives a body once its frame is whole, nothing before that, and throws on a length
 * out of range. The input is built with frame and Writer, so the reader is held to the sender's
 * encoding.
 */
#include "platform/nwwire/FrameReader.h"

#include <QList>

#include <gtest/gtest.h>

using namespace nwwire;

namespace {

QByteArray bodyOf(int size, char fill)
{
    return QByteArray(size, fill);
}

// Feeds stream to a reader in pieces of the given size and collects the
// bodies it gives.
QList<QByteArray> reassemble(const QByteArray& stream, qsizetype piece, FrameReader& reader)
{
    QList<QByteArray> bodies;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        reader.append(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        // Drained after each append, since one piece can complete several frames: with the whole
        // stream as one piece, all four bodies come from a single append.
        while (auto body = reader.next())
            bodies << *body;
    }
    return bodies;
}

} // namespace

TEST(FrameReader, GivesTheBodiesWhateverTheStreamIsCutInto)
{
    const QList<QByteArray> sent = {bodyOf(2, 'a'), bodyOf(1000, 'b'), bodyOf(3, 'c'), bodyOf(70000, 'd')};
    QByteArray stream;
    for (const QByteArray& b : sent)
        stream += frame(b);
    for (qsizetype piece : {qsizetype(1), qsizetype(3), qsizetype(128), qsizetype(4096), stream.size()}) {
        FrameReader reader(2);
        EXPECT_EQ(reassemble(stream, piece, reader), sent) << piece;
        EXPECT_EQ(reader.buffered(), 0) << piece;
    }
}

TEST(FrameReader, HoldsAPartialFrameUntilItIsWhole)
{
    FrameReader reader;
    QByteArray f = frame(bodyOf(10, 'x'));
    // Seven bytes are the 4-byte length and 3 of the 10 body bytes.
    reader.append(QByteArrayView(f).first(7));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.buffered(), 7);
    reader.append(QByteArrayView(f).sliced(7));
    EXPECT_EQ(reader.next(), bodyOf(10, 'x'));
    EXPECT_FALSE(reader.next());
}

TEST(FrameReader, RefusesLengthsOutOfRange)
{
    struct Case {
        std::uint32_t length;
        bool refused;
    } cases[] = {{0, true}, {1, true}, {2, false}, {MaxFrameSize, false}, {MaxFrameSize + 1, true}, {0xFFFFFFFF, true}};
    for (const Case& c : cases) {
        FrameReader reader(2);
        Writer header;
        header.u32(c.length);
        // Only the length is fed, so a refusal has to come before any body byte arrives.
        reader.append(header.data());
        if (c.refused)
            EXPECT_THROW(reader.next(), WireError) << c.length;
        else
            EXPECT_FALSE(reader.next()) << c.length; // waits for the body
    }
}
