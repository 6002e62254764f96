// The streaming XML writer: escaping rules, depth, late attributes, files.
#include "foundation/XMLWriter.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

QByteArray ReadBytes(const QString& path)
{
    // A file that cannot be opened gives empty bytes, which then fail the checks on the content.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Empty when the text is well-formed XML; else the parser's complaint.
QString XmlError(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    // atEnd is also true after a parse error, so the loop ends on malformed text too.
    while (!reader.atEnd())
        reader.readNext();
    return reader.hasError() ? reader.errorString() : QString();
}

// The texts of the elements with the name, in document order.
QStringList ElementTexts(const QByteArray& bytes, const QString& name)
{
    QXmlStreamReader reader(bytes);
    QStringList texts;
    while (!reader.atEnd()) {
        // readElementText reads on to the element's end tag and reports an error on a child
        // element, so this suits elements that hold text only.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            texts.append(reader.readElementText());
    }
    return texts;
}

TEST(XmlProducer, EscapingRulesForAttributesAndElements)
{
    struct Case {
        TXmlEscaping escaping;
        QString input;
        QString attribute;  // as stored after AddAttr
        QString element;    // the text AddElement writes
    };
    const QString nbsp(QChar(0xA0));
    // Strict turns the ampersand of "R&amp;D" into "&amp;" and leaves "amp;D" behind it, which
    // gives "R&amp;amp;D". The control character 0x01 is dropped, as XML 1.0 does not allow it in
    // any form.
    const Case cases[] = {
        {TXmlEscaping::KeepEntities, QStringLiteral("a<b"), QStringLiteral("a&lt;b"), QStringLiteral("a&lt;b")},
        // Text escaped by the caller stays as it is.
        {TXmlEscaping::KeepEntities, QStringLiteral("R&amp;D"), QStringLiteral("R&amp;D"), QStringLiteral("R&amp;D")},
        {TXmlEscaping::KeepEntities, nbsp, QStringLiteral("&nbsp;"), QStringLiteral("&nbsp;")},
        // Server data: every ampersand is data, the no-break space stays a
        // character, line breaks survive attribute normalisation.
        {TXmlEscaping::Strict, QStringLiteral("R&amp;D"), QStringLiteral("R&amp;amp;D"), QStringLiteral("R&amp;amp;D")},
        {TXmlEscaping::Strict, nbsp + QStringLiteral("'\""), nbsp + QStringLiteral("&#39;&quot;"), nbsp + QStringLiteral("&#39;&quot;")},
        {TXmlEscaping::Strict, QStringLiteral("a\r\nb"), QStringLiteral("a&#13;&#10;b"), QStringLiteral("a&#13;&#10;b")},
        {TXmlEscaping::Strict, QStringLiteral("x\x01y"), QStringLiteral("xy"), QStringLiteral("xy")},
    };
    for (const Case& c : cases) {
        TXMLProducer producer;
        producer.Escaping = c.escaping;
        // Attributes are collected first and written by the next OpenTag. Escaping is set before
        // this call because the text is escaped as it is added.
        producer.AddAttr(QStringLiteral("v"), c.input);
        // With true the tag closes itself, so the depth stays 0 and the element that follows is
        // not indented.
        producer.OpenTag(QStringLiteral("e"), true);
        producer.AddElement(QStringLiteral("t"), c.input);
        EXPECT_EQ(producer.Lines().value(0), QStringLiteral("<e v=\"%1\"/>").arg(c.attribute)) << qPrintable(c.input);
        EXPECT_EQ(producer.Lines().value(1), QStringLiteral("<t>%1</t>").arg(c.element)) << qPrintable(c.input);
    }
}

TEST(XmlProducer, DepthAttributesAndLateAttributes)
{
    TXMLProducer producer;
    // An attribute with an empty value is left out: the expected tag starts with b.
    producer.AddAttr(QStringLiteral("empty"), QString());
    // Hex values get a "$" and a fixed width, so 10 becomes "$0A" with two digits.
    producer.AddHexByteAttr(QStringLiteral("b"), 10);
    producer.AddHexWordAttr(QStringLiteral("w"), 0x1234);
    producer.AddBoolAttr(QStringLiteral("f"), false);
    producer.AddIntAttr(QStringLiteral("i"), -7);
    producer.OpenTag(QStringLiteral("a"));
    producer.OpenTag(QStringLiteral("b"));
    producer.OpenTag(QStringLiteral("c"), true);
    // Only a and b are open; c closed itself and does not count.
    EXPECT_EQ(producer.Depth(), 2);
    // Written without escaping, at the indentation of b's content.
    producer.AddText(QStringLiteral("<raw/>"));
    // Added when b already has content. CloseTag(true) puts it into the start tag of b, written
    // earlier, which becomes <b n="v">.
    producer.AddAttr(QStringLiteral("n"), QStringLiteral("v"));
    producer.CloseTag(true);
    producer.CloseTag();
    EXPECT_EQ(producer.Lines(), QStringList({QStringLiteral("<a b=\"$0A\" w=\"$1234\" f=\"0\" i=\"-7\">"),
                                             QStringLiteral("  <b n=\"v\">"), QStringLiteral("    <c/>"),
                                             QStringLiteral("    <raw/>"), QStringLiteral("  </b>"),
                                             QStringLiteral("</a>")}));
    // Every tag is closed by now, and one more close throws instead of taking the depth below
    // zero.
    EXPECT_THROW(producer.CloseTag(), Exception);
}

TEST(XmlProducer, SaveAndAppendFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xml"));
    TXMLProducer producer;
    producer.Escaping = TXmlEscaping::Strict;
    producer.OpenTag(QStringLiteral("r"));
    // An accented letter, an ampersand and quotes: reading them back below checks the encoding and
    // the escaping together.
    producer.AddElement(QStringLiteral("name"), QStringLiteral("Zoë & \"FS1\""));
    producer.CloseTag();

    producer.AppendToFile(path);  // no file yet: written with the declaration
    const QByteArray first = ReadBytes(path);
    EXPECT_TRUE(first.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n"));
    EXPECT_EQ(XmlError(first), QString());
    EXPECT_EQ(ElementTexts(first, QStringLiteral("name")), QStringList{QStringLiteral("Zoë & \"FS1\"")});

    // The file exists now, so only the producer's text is added, without a second declaration. The
    // file then has two r elements at the top level, which is why it is compared as bytes and not
    // parsed as one document.
    producer.AppendToFile(path);
    const QByteArray second = ReadBytes(path);
    EXPECT_EQ(second, first + producer.GetText().toUtf8());
    EXPECT_EQ(second.count("<?xml"), 1);
}

} // namespace
