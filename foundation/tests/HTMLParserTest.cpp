/*
 * Feeds fixed inputs to the HTML parser, the entity functions and the two writers, and compares
 * trees, events and warnings as strings. The dump helpers turn a parsed tree into one line, while
 * RecordingParser collects the names of finished elements and the warning texts as a parse runs.
 * Later tests read writer output back in, then turn to very deep, cut-off and pseudo-random
 * markup. Rows and columns in warnings start at 1, and a row wraps after 256 characters.
 */
#include "foundation/HTMLParser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

// dump and dumpChildren call each other, so one must be declared early. They recurse as deep as
// the tree, which suits the small trees compared here.
QString dumpChildren(const THierarchyNode& node);

// A compact picture of a tree: elements as name[attr=value;...] with "/"
// for empty elements and (children); texts quoted; <!--comments-->;
// declarations as name:text; [[character data]]; ~text for kind 0.
QString dump(const THierarchyNode& node)
{
    QString out;
    switch (node.Kind()) {
    case TagKind::Element: {
        out = node.Name();
        QStringList attributes;
        for (int i = 0; i < node.Attributes().Count(); ++i)
            attributes << node.Attributes().GetLine(i);
        if (!attributes.isEmpty())
            out += QLatin1Char('[') + attributes.join(QLatin1Char(';')) + QLatin1Char(']');
        // The cast is needed to reach EmptyElement; a node that is not a TTagNode gives null here
        // and prints without the slash.
        const auto* tag = dynamic_cast<const TTagNode*>(&node);
        if (tag && tag->EmptyElement())
            out += QLatin1Char('/');
        break;
    }
    case TagKind::Text:
        out = QLatin1Char('"') + node.Text() + QLatin1Char('"');
        break;
    case TagKind::Comment:
        out = QStringLiteral("<!--") + node.Text() + QStringLiteral("-->");
        break;
    case TagKind::Declaration:
        out = node.Name() + QLatin1Char(':') + node.Text();
        break;
    case TagKind::CData:
        out = QStringLiteral("[[") + node.Text() + QStringLiteral("]]");
        break;
    default:
        out = QLatin1Char('~') + node.Text();
        break;
    }
    if (node.ChildCount() > 0)
        out += QLatin1Char('(') + dumpChildren(node) + QLatin1Char(')');
    return out;
}

QString dumpChildren(const THierarchyNode& node)
{
    QStringList children;
    for (int i = 0; i < node.ChildCount(); ++i)
        children << dump(*node.GetChild(i));
    return children.join(QLatin1Char(' '));
}

// A parser that records its events and warnings.
struct RecordingParser {
    // Both handlers capture this, so a RecordingParser has to stay at its address: a copy would
    // still write into the lists of the first object.
    THTMLParser parser;
    // Names in the order elements finish, inner before outer. Nothing empties the two lists
    // between parses, so a second parse on the same object adds to them.
    QStringList finished;
    QStringList warnings;

    RecordingParser()
    {
        parser.SetOnHTMLTag([this](THTMLParser&, TTagNode& node) { finished << node.Name(); });
        parser.SetOnSyntaxWarning([this](THTMLParser&, const QString& text) { warnings << text; });
    }
};

enum class Mode { Parse, ParseEx, ParseExTrim };

// Returns the largest Level below root, where a direct child counts as 1; a root without children
// gives 0. It works on the flat list from FindNodes, so it does not recurse itself.
int maxLevel(const THierarchyNode& root)
{
    TTagNodeList all;
    const_cast<THierarchyNode&>(root).FindNodes(QStringLiteral("*"), all);
    int level = 0;
    for (int i = 0; i < all.Count(); ++i)
        level = std::max(level, all.GetItem(i)->Level());
    return level;
}

} // namespace

TEST(HTMLParser, EdgeCases)
{
    struct Case {
        const char* what;
        QString input;
        QString tree;
        QString finished = {};
        QString warnings = {};
        Mode mode = Mode::Parse;
    };
    // Warning positions name the character that triggered them. For the unmatched end tag, the
    // start tag takes columns 1 to 3, x is 4 and the end tag runs from 5 to 8, hence Col:8. In the
    // long line the bracket is character 301, and 301 - 256 = 45 on row 2. As for events, an
    // element closed by an outer end tag is reported, as span is before div, but one closed by a
    // following start tag, like the first p or li, is not.
    const Case cases[] = {
        {"two paragraphs: the first closes silently", u"<p>a<p>b</p>"_s, u"p(\"a\") p(\"b\")"_s, u"p"_s},
        {"a block element closes a paragraph", u"<p>a<div>b</div>"_s, u"p(\"a\") div(\"b\")"_s, u"div"_s},
        {"empty elements, last one at the very end", u"<br><x/>"_s, u"br/ x/"_s, u"br,x"_s},
        {"list items close each other", u"<ul><li>a<li>b</ul>"_s, u"ul(li(\"a\") li(\"b\"))"_s, u"li,ul"_s},
        {"an end tag closes the elements inside", u"<div><span>x</div>"_s, u"div(span(\"x\"))"_s,
         u"span,div"_s},
        {"names keep their case, compare without", u"<P>a<P>b</p>"_s, u"P(\"a\") P(\"b\")"_s, u"P"_s},
        {"unmatched end tag", u"<a>x</b></a>"_s, u"a(\"x\")"_s, u"a"_s,
         u"End tag found without matching start tag: b [Row:1,Col:8]"_s},
        {"rows count line feeds", u"<a>\n  </b></a>"_s, u"a(\"\n  \")"_s, u"a"_s,
         u"End tag found without matching start tag: b [Row:2,Col:6]"_s},
        {"long lines count as wrapped", QString(300, u'x') + u"><i/>"_s,
         u"\""_s + QString(300, u'x') + u"\" i/"_s, u"i"_s, u"Unexpected \">\" encountered [Row:2,Col:45]"_s},
        {"> in text is dropped", u"a>b<i/>"_s, u"\"ab\" i/"_s, u"i"_s,
         u"Unexpected \">\" encountered [Row:1,Col:2]"_s},
        {"< inside a tag is dropped", u"<a <b>"_s, u"a[b=]"_s, {}, u"Unexpected \"<\" encountered [Row:1,Col:4]"_s},
        {"tags without a name make no element", u"a<>b< >c<i/>"_s, u"\"a\" \"b\" \"c\" i/"_s, u"i"_s},
        {"text after the last tag is dropped", u"<a>x</a>tail"_s, u"a(\"x\")"_s, u"a"_s},
        {"text is decoded", u"<b>AT&T &amp; &#8364;&lt;</b>"_s, u"b(\"AT&T & \u20AC<\")"_s, u"b"_s},
        {"attributes: quotes, bare names, decoded values",
         u"<a href=\"x y\" title='say \"hi\"' checked data-v=&lt;&#8364; e=\"\">"_s,
         u"a[href=x y;title=say \"hi\";checked=;data-v=<\u20AC;e=]"_s},
        {"attributes across lines and around =", u"<a\nhref = 'x'\r\n\tid=y/>"_s, u"a[href=x;id=y]/"_s, u"a"_s},
        {"a comment may hold >", u"<!-- x > y --><i/>"_s, u"<!--x > y--> i/"_s, u"i"_s},
        {"declaration", u"<!DOCTYPE html PUBLIC \"x\"><i/>"_s, u"!DOCTYPE:html PUBLIC \"x\" i/"_s, u"i"_s},
        {"comment inside a declaration", u"<!ELEMENT x -- a > b -- ><i/>"_s, u"!ELEMENT:x -- a  b -- i/"_s,
         u"i"_s, u"Unexpected \">\" encountered [Row:1,Col:18]"_s},
        {"character data is kept exactly", u"<r><![CDATA[ a<b>&amp; ]] ]]></r>"_s,
         u"r([[ a<b>&amp; ]] ]])"_s, u"r"_s},
        {"empty declaration", u"<!><i/>"_s, u"~ i/"_s, u"i"_s},
        {"<? is a declaration for Parse", u"<?xml version=\"1.0\"?><r/>"_s, u"!xml:version=\"1.0\"? r/"_s,
         u"r"_s},
        {"processing instruction", u"<?xml version=\"1.0\"?><r/>"_s, u"?xml:version=\"1.0\"? r/"_s, u"r"_s, {},
         Mode::ParseEx},
        {"instruction without data", u"<?pi?><i/>"_s, u"~ i/"_s, u"i"_s, {}, Mode::ParseEx},
        {"whitespace between tags is text", u"<r>\n<a/></r>"_s, u"r(\"\n\" a/)"_s, u"a,r"_s, {}, Mode::ParseEx},
        {"trimmed text", u"<r>\n  <a> x&nbsp;</a>\n</r>"_s, u"r(a(\"x\u00A0\"))"_s, u"a,r"_s, {},
         Mode::ParseExTrim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingParser p;
        if (c.mode == Mode::Parse)
            p.parser.Parse(c.input);
        else
            p.parser.ParseEx(c.input, c.mode == Mode::ParseExTrim);
        EXPECT_EQ(dumpChildren(p.parser.Root()).toStdString(), c.tree.toStdString());
        EXPECT_EQ(p.finished.join(QLatin1Char(',')).toStdString(), c.finished.toStdString());
        EXPECT_EQ(p.warnings.join(QLatin1Char('|')).toStdString(), c.warnings.toStdString());
    }
}

TEST(HTMLParser, EventHandlersCannotRestartOrClearAParse)
{
    THTMLParser parser;
    bool busyInside = false;
    parser.SetOnHTMLTag([&](THTMLParser& sender, TTagNode& node) {
        busyInside = sender.Busy();
        sender.Parse(u"<other/>");
        sender.Clear();
        // Checked after the Parse and Clear calls: the node must still hang under the same root.
        // This holds for both events because a and b are top-level elements.
        EXPECT_EQ(node.GetParent(), &sender.Root());
    });
    parser.Parse(u"<a>1</a><b/>");
    EXPECT_TRUE(busyInside);
    EXPECT_FALSE(parser.Busy());
    EXPECT_EQ(dumpChildren(parser.Root()), u"a(\"1\") b/"_s);

    // An exception from a handler leaves the parser usable.
    parser.SetOnHTMLTag([](THTMLParser&, TTagNode&) { throw Exception(QStringLiteral("stop")); });
    EXPECT_THROW(parser.Parse(u"<a/>"), Exception);
    EXPECT_FALSE(parser.Busy());
    parser.SetOnHTMLTag(nullptr);
    // The tree must hold c alone, so nothing of the interrupted parse may remain.
    parser.Parse(u"<c/>");
    EXPECT_EQ(dumpChildren(parser.Root()), u"c/"_s);
    parser.Clear();
    EXPECT_EQ(parser.Root().ChildCount(), 0);
}

TEST(HTMLEntities, TableIsCompleteSortedAndDecodes)
{
    const auto table = HTMLEntityTable();
    ASSERT_EQ(table.size(), 104u);
    std::set<int> codes;
    for (size_t i = 0; i < table.size(); ++i) {
        const THTML2Char& entry = table[i];
        SCOPED_TRACE(entry.Name);
        if (i > 0) {
            // Strictly less, so a repeated name fails as well as a wrong order. strcmp compares
            // bytes, which puts upper case before lower: AElig comes ahead of aelig.
            EXPECT_LT(std::strcmp(table[i - 1].Name, entry.Name), 0);
        }
        codes.insert(entry.Code);
        const QString name = QString::fromLatin1(entry.Name);
        EXPECT_EQ(EntityCode(name), entry.Code);
        EXPECT_EQ(HTMLDecode(QLatin1Char('&') + name + QLatin1Char(';')), QString(QChar(entry.Code)));
    }
    // count on a set is 0 or 1, so this asks whether each of the 96 codes from 160 to 255 has a
    // name; it does not forbid a second one.
    for (int code = 160; code <= 255; ++code)
        EXPECT_EQ(codes.count(code), 1u) << code;
    EXPECT_EQ(EntityCode(u"macr"), 175);
    EXPECT_EQ(EntityCode(u"hibar"), 175);
    EXPECT_EQ(EntityCode(u"AElig"), 198);
    EXPECT_EQ(EntityCode(u"aelig"), 230);
    EXPECT_EQ(EntityCode(u"AMP"), 0) << "names are case-sensitive";
    EXPECT_EQ(EntityCode(u""), 0);
}

TEST(HTMLEntities, DecodeKeepsWhatIsNotAnEntity)
{
    struct Case { QString text; QString decoded; };
    // Numeric references may be decimal or hexadecimal with x or X: 65, x42 and X43 are 65, 66 and
    // 67, hence ABC. What cannot be resolved stays as written: zero, a sign, a letter among
    // decimal digits, the surrogate D800, 1114112 (hex 110000, one past the last code point
    // 10FFFF) and a number too large for 32 bits. In the doubled ampersand case the first stays
    // text and the second starts the reference.
    const Case cases[] = {
        {u"&amp;&lt;&gt;&quot;&apos;"_s, u"&<>\"'"_s},
        {u"&#65;&#x42;&#X43;"_s, u"ABC"_s},
        {u"&#8364; &#x1F600;"_s, u"\u20AC \U0001F600"_s},    // whole code points, not their low bytes
        {u"&#256;"_s, u"\u0100"_s},
        {u"AT&T"_s, u"AT&T"_s},
        {u"AT&T; rocks"_s, u"AT&T; rocks"_s},
        {u"&bogus;x"_s, u"&bogus;x"_s},
        {u"&amp"_s, u"&amp"_s},
        {u"&;&#;&#x;"_s, u"&;&#;&#x;"_s},
        {u"&#0;&#-1;&#12a;&#1114112;&#xD800;&#99999999999;"_s, u"&#0;&#-1;&#12a;&#1114112;&#xD800;&#99999999999;"_s},
        {u"&abcdefghijk;"_s, u"&abcdefghijk;"_s},
        {u"&&amp;"_s, u"&&"_s},
        {u"tail&"_s, u"tail&"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTMLDecode(c.text).toStdString(), c.decoded.toStdString()) << c.text.toStdString();
}

TEST(HTMLEntities, EncodeAndDecodeRoundTrip)
{
    // With false, ampersands are escaped whatever follows them. With true, those that already
    // start &amp; or &#39; are left alone, but the one in &copy; is escaped like a bare ampersand.
    EXPECT_EQ(HTMLEncode(u"<a & b>\"'\u00A0x", false), u"&lt;a &amp; b&gt;&quot;&#39;&nbsp;x"_s);
    EXPECT_EQ(HTMLEncode(u"&amp; &#39; &copy; &", true), u"&amp; &#39; &amp;copy; &amp;"_s);

    QString every;
    for (const THTML2Char& entry : HTMLEntityTable())
        every += QChar(entry.Code);
    const QString samples[] = {
        every,
        u"AT&amp;T is &lt;not&gt; \"AT&T\"; &#65; &bogus;"_s,
        u"\U0001F600 \u65E5\u672C \t\r\n"_s,
    };
    for (const QString& text : samples) {
        // Only false can round-trip text that already looks encoded: &amp; becomes &amp;amp; and
        // decodes back to &amp;. With true it would stay &amp; and decode to a bare ampersand.
        EXPECT_EQ(HTMLDecode(HTMLEncode(text, false)), text);
        EXPECT_FALSE(HTMLEncode(text, false).contains(u'<'));
    }
}

TEST(HTMLWriter, LayoutOfBothSerialisers)
{
    THTMLParser parser;
    const QString page = u"<html><head><meta charset=\"utf-8\"></head><body><p class=\"x\">Hi &amp; bye</p>"
                         "<br><x/><ul><li>a</li></ul></body></html>"_s;
    parser.Parse(page);
    const TTagNode& root = parser.Root();

    // The two flags select indented output and whether the node itself is written, so here only
    // the root's children come out. The plain writer returns the page unchanged: br and meta stay
    // without a slash, while x keeps the one it was read with. The strict writer gives all three a
    // slash.
    EXPECT_EQ(TagNodeToText(root, false, false), page);
    EXPECT_EQ(TagNodeToTextStrict(root, false, false),
              u"<html><head><meta charset=\"utf-8\"/></head><body><p class=\"x\">Hi &amp; bye</p>"
              "<br/><x/><ul><li>a</li></ul></body></html>"_s);
    // Indented output adds two spaces per level and ends lines with CR LF. An element holding only
    // text stays on one line, as li does, because a line break inside it would become part of its
    // text.
    EXPECT_EQ(TagNodeToText(root, true, false),
              u"<html>\r\n  <head>\r\n    <meta charset=\"utf-8\">\r\n  </head>\r\n  <body>\r\n"
              "    <p class=\"x\">Hi &amp; bye</p>\r\n    <br>\r\n    <x/>\r\n    <ul>\r\n      <li>a</li>\r\n"
              "    </ul>\r\n  </body>\r\n</html>\r\n"_s);
    EXPECT_EQ(TagNodeToTextStrict(root, true, false),
              u"<html>\r\n  <head>\r\n    <meta charset=\"utf-8\"/>\r\n  </head>\r\n  <body>\r\n"
              "    <p class=\"x\">Hi &amp; bye</p>\r\n    <br/>\r\n    <x/>\r\n    <ul>\r\n      <li>a</li>\r\n"
              "    </ul>\r\n  </body>\r\n</html>\r\n"_s);

    // One node with or without itself.
    THierarchyNode* p = parser.Root().FindPath(u"html.body.p"_s);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TagNodeToText(*p, false, true), u"<p class=\"x\">Hi &amp; bye</p>"_s);
    EXPECT_EQ(TagNodeToText(*p, false, false), u"Hi &amp; bye"_s);

    // Pretty output drops whitespace-only text and reads back the same.
    parser.Parse(u"<r>\n  <a>x</a>\n  <!-- c -->\n  <![CDATA[<d>]]>\n</r>"_s);
    // The line breaks of the source are text nodes in the parsed tree, and the writer replaces
    // them with its own layout. Comment text is held without its outer blanks, and the writer puts
    // one back on each side.
    const QString pretty = TagNodeToTextStrict(parser.Root(), true, false);
    EXPECT_EQ(pretty, u"<r>\r\n  <a>x</a>\r\n  <!-- c -->\r\n  <![CDATA[<d>]]>\r\n</r>\r\n"_s);
    parser.ParseEx(pretty, true);
    EXPECT_EQ(TagNodeToTextStrict(parser.Root(), true, false), pretty);
}

TEST(HTMLWriter, TextAndAttributesSurviveARoundTrip)
{
    const QString nasty[] = {
        u"He said \"it's\" <ok>"_s,
        u"AT&T &amp; &#65; &bogus;"_s,
        u"  padded\ttab  "_s,
        u"a\r\nb"_s,
        u"\u00A0x\u00A0"_s,
        u"\u20AC \U0001F600 \u65E5\u672C"_s,
        u"a=b"_s,
        QString(),
    };
    TTagNode root;
    auto* item = root.AddChild(std::make_unique<TTagNode>(u"item"_s, TagKind::Element));
    for (int i = 0; i < int(std::size(nasty)); ++i)
        item->Attributes().SetValue(u"v%1"_s.arg(i), nasty[i]);
    auto* text = item->AddChild(std::make_unique<TTagNode>(u"PCDATA"_s, TagKind::Text));
    text->SetText(u"x < y && z > w; &amp; \"q\" 'a' \U0001F600"_s);

    for (const bool strict : {false, true}) {
        for (const bool pretty : {false, true}) {
            SCOPED_TRACE(std::string(strict ? "strict" : "normal") + (pretty ? ", pretty" : ""));
            const QString written = strict ? TagNodeToTextStrict(root, pretty, false) : TagNodeToText(root, pretty, false);
            THTMLParser parser;
            QStringList warnings;
            parser.SetOnSyntaxWarning([&](THTMLParser&, const QString& w) { warnings << w; });
            parser.Parse(written);
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'|').toStdString();
            THierarchyNode* read = parser.Root().FindPath(u"item"_s);
            ASSERT_NE(read, nullptr) << written.toStdString();
            EXPECT_EQ(read->Attributes().Count(), int(std::size(nasty)));
            // Looks the values up as V0 to V7 although they were written as v0 to v7, so attribute
            // names have to match without regard to case.
            for (int i = 0; i < int(std::size(nasty)); ++i)
                EXPECT_EQ(read->Attributes().GetValue(u"V%1"_s.arg(i)).toStdString(), nasty[i].toStdString());
            EXPECT_EQ(read->GetText(), text->Text());
        }
    }

    // Parsed text that looks like an entity stays text.
    THTMLParser parser;
    // Decoding must happen exactly once: the source AT&amp;amp;T becomes AT&amp;T in the tree, and
    // encoding that gives back the source. A second decoding would leave AT&T.
    const QString source = u"<a title=\"AT&amp;amp;T\">AT&amp;amp;T</a>"_s;
    parser.Parse(source);
    EXPECT_EQ(parser.Root().FindPath(u"a"_s)->Attributes().GetValue(u"title"_s), u"AT&amp;T"_s);
    EXPECT_EQ(TagNodeToText(parser.Root(), false, false), source);
}

TEST(HTMLParser, HostileInputNeitherCrashesNorLoops)
{
    // Deep nesting stops at the limit; the rest is added at that depth.
    {
        RecordingParser p;
        const int count = 100000;
        p.parser.Parse(u"<div>"_s.repeated(count) + u"x"_s + u"</div>"_s.repeated(count) + u"<end/>"_s);
        TTagNodeList divs;
        p.parser.Root().FindNodes(u"div"_s, divs);
        EXPECT_EQ(divs.Count(), count);
        // At most 256 elements are open, so the rest sit one level below them.
        EXPECT_EQ(maxLevel(p.parser.Root()), THTMLParser::MaxNestingDepth + 1);
        ASSERT_GE(p.warnings.size(), 1);
        // The 257th start tag ends at character 1285: row 6 of wrapped 256-character rows.
        EXPECT_EQ(p.warnings.first(), u"Elements nested deeper than 256 levels are not nested further [Row:6,Col:5]"_s);
        EXPECT_FALSE(TagNodeToTextStrict(p.parser.Root(), true, false).isEmpty());
    }
    // A huge attribute value, plain and full of entities.
    {
        THTMLParser parser;
        const QString big(4 * 1024 * 1024, u'v');
        parser.Parse(u"<a title=\""_s + big + u"\" amp=\""_s + u"&amp;"_s.repeated(200000) + u"\">t</a>"_s);
        THierarchyNode* a = parser.Root().FindPath(u"a"_s);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Attributes().GetValue(u"title"_s).size(), big.size());
        EXPECT_EQ(a->Attributes().GetValue(u"amp"_s), QString(200000, u'&'));
    }
    // Truncated markup of every kind.
    const char* truncated[] = {"<", "<a", "<a href='x", "<a href=\"x>", "</", "</a", "<!", "<!-", "<!--", "<!-- x -",
                               "<!DOCTYPE", "<![CDATA[x", "<![CDATA[x]", "<?xml", "<?", "<a/", "&", "&#", "&#x",
                               "<a>&am", "<a>x&#12"};
    for (const char* text : truncated) {
        SCOPED_TRACE(text);
        for (const bool ex : {false, true}) {
            THTMLParser parser;
            if (ex)
                parser.ParseEx(QString::fromLatin1(text), true);
            else
                parser.Parse(QString::fromLatin1(text));
            // Input that ends inside a construct may leave one top-level node at most. The writer
            // calls below check no text; they only have to cope with such a tree, this time with
            // the root written too.
            EXPECT_LE(parser.Root().ChildCount(), 1);
            TagNodeToText(parser.Root(), true, true);
            TagNodeToTextStrict(parser.Root(), true, true);
        }
    }
    // Random markup soup, parsed, written and parsed again.
    const QString alphabet = u"<>/!-?[]&#;=\"' \n\tabpxli0"_s;
    quint32 seed = 12345;
    for (int round = 0; round < 200; ++round) {
        QString soup;
        for (int i = 0; i < 2000; ++i) {
            // quint32 arithmetic wraps modulo 2 to the power 32 by definition. The low bits of
            // such a generator repeat quickly, so the next line picks a character with the upper
            // 16.
            seed = seed * 1664525u + 1013904223u;
            soup += alphabet[int((seed >> 16) % quint32(alphabet.size()))];
        }
        RecordingParser p;
        // Trimming is on in every second round and indentation in every third, so six rounds cover
        // each pairing: round 0 has both, 1 neither, 2 trims only and 3 indents only.
        p.parser.ParseEx(soup, round % 2 == 0);
        // Allows one warning per character, a bound that a parser warning repeatedly without
        // moving on would break. It has to come before the second parse, which adds to the same
        // list.
        EXPECT_LE(p.warnings.size(), soup.size());
        const QString written = TagNodeToTextStrict(p.parser.Root(), round % 3 == 0, false);
        p.parser.Parse(written);
        TagNodeToText(p.parser.Root(), true, false);
    }
}
