/*
 * Builds a tree of nodes from HTML or XML-like text in one pass over its characters. A state
 * machine gathers the current token; "<" ends a text and ">" ends a tag, comment, declaration or
 * instruction, and the matching Finish method turns the token into a node. New nodes go under the
 * innermost open element, kept on a stack that start tags push and end tags pop. Malformed input
 * leads to warnings and a best-effort tree. Handlers are called during the pass, so a parser
 * refuses to be run or cleared until it ends.
 */
#include "foundation/HTMLParser.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace Qt::Literals::StringLiterals;

// A start tag of one of these closes a "p" that is the innermost open element.
constexpr QLatin1StringView blockElements[] = {
    "p"_L1, "h1"_L1, "h2"_L1, "h3"_L1, "h4"_L1, "h5"_L1, "h6"_L1, "ul"_L1, "ol"_L1, "dir"_L1, "menu"_L1, "pre"_L1,
    "dl"_L1, "div"_L1, "center"_L1, "noscript"_L1, "noframes"_L1, "blockquote"_L1, "form"_L1, "isindex"_L1,
    "hr"_L1, "table"_L1, "fieldset"_L1, "address"_L1,
};
// A start tag of one of these closes an innermost open element of the same name, so "<li>a<li>b"
// gives two siblings.
constexpr QLatin1StringView endTagOmissible[] = {
    "p"_L1, "dt"_L1, "dd"_L1, "li"_L1, "option"_L1, "thead"_L1, "tfoot"_L1,
    "colgroup"_L1, "tr"_L1, "th"_L1, "td"_L1, "body"_L1, "html"_L1, "head"_L1,
};
// These take no children and expect no end tag, so they are never put on the open-element stack.
constexpr QLatin1StringView emptyElements[] = {
    "basefont"_L1, "br"_L1, "area"_L1, "link"_L1, "img"_L1, "param"_L1, "hr"_L1,
    "input"_L1, "col"_L1, "frame"_L1, "isindex"_L1, "base"_L1, "meta"_L1,
};

template <size_t N>
bool inClass(const QLatin1StringView (&names)[N], QStringView name)
{
    return std::any_of(std::begin(names), std::end(names),
                       [name](QLatin1StringView n) { return name.compare(n, Qt::CaseInsensitive) == 0; });
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Trims the blanks and control characters, but not the non-breaking space.
QString trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= ' ')
        ++start;
    while (end > start && text[end - 1].unicode() <= ' ')
        --end;
    return text.sliced(start, end - start).toString();
}

// Whether the text ends with "--" once trailing blanks are ignored.
bool endsWithDashes(QStringView text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].unicode() <= ' ')
        --end;
    return end >= 2 && text[end - 1] == u'-' && text[end - 2] == u'-';
}

qsizetype firstBlank(QStringView text)
{
    const auto it = std::find_if(text.begin(), text.end(), isBlank);
    return it == text.end() ? -1 : it - text.begin();
}

// One attribute token, "name" or "name=value", by the rules of AddLine but
// with the value decoded.
void addAttribute(const QString& token, TParamList& attributes)
{
    const qsizetype equals = token.indexOf(u'=');
    // A token that begins with "=" has no name and is dropped.
    if (equals == 0)
        return;
    const QString name = equals < 0 ? token : token.left(equals);
    // The value is decoded only after the split, so an "=" written as an entity cannot be taken
    // for the separator.
    const QString value = equals < 0 ? QString() : HTMLDecode(QStringView(token).sliced(equals + 1));
    // An empty value removes an attribute of that name instead of storing it, unless the list is
    // set to keep empty values.
    if (value.isEmpty() && !attributes.KeepEmptyValues())
        attributes.Remove(name);
    else
        attributes.SetParam(name, value);
}

} // namespace

bool IsHTMLEmptyElement(QStringView name)
{
    return inClass(emptyElements, name);
}

// Splits the tag into tokens at blanks outside quotes; the first token is the name and the rest
// are attributes. Quotes are dropped but protect what they enclose: a href="x y" gives the name
// "a" and the token "href=x y". Returns an empty name when there is no token.
QString ParseTagText(QStringView tagText, TParamList& attributes)
{
    QStringView text = tagText;
    if (text.startsWith(u'<'))
        text = text.sliced(1);
    if (text.endsWith(u'>'))
        text.chop(1);

    QString name;
    bool haveName = false;
    QString token;
    auto finishToken = [&] {
        if (token.isEmpty())
            return;
        if (haveName) {
            addAttribute(token, attributes);
        } else {
            name = token;
            haveName = true;
        }
        token.clear();
    };

    // Each kind of quote is plain text inside the other. A quote that is not closed makes
    // everything up to the end part of the same token.
    bool inDouble = false;
    bool inSingle = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'"' && !inSingle) {
            inDouble = !inDouble;
            continue;
        }
        if (c == u'\'' && !inDouble) {
            inSingle = !inSingle;
            continue;
        }
        if (!inDouble && !inSingle) {
            if (isBlank(c)) {
                qsizetype next = i;
                while (next < size && isBlank(text[next]))
                    ++next;
                // Stops one short because the loop's own step moves on to the first character that
                // is not blank.
                i = next - 1;
                // "name = value": blanks before "=" do not end an attribute.
                if (haveName && !token.isEmpty() && next < size && text[next] == u'=')
                    continue;
                finishToken();
                continue;
            }
            if (c == u'=') {
                token += c;
                // Skips the blanks behind "=" so that they do not cut the value off: "name =
                // value" becomes the token "name=value".
                while (i + 1 < size && isBlank(text[i + 1]))
                    ++i;
                continue;
            }
        }
        token += c;
    }
    // The last token has no blank behind it to end it.
    finishToken();
    return name;
}

// ------------------------------------------------------------------ the pass

// One run over a text: the scanner's state and the open-element stack.
class THTMLParser::Pass {
public:
    Pass(THTMLParser& parser, QStringView text, bool instructions, bool trimText)
        : parser_(parser), text_(text), instructions_(instructions), trimText_(trimText)
    {
    }

    void Run();

private:
    // Text is both the starting state and the one returned to after each finished tag. The two
    // declaration sub-states mark stretches in which ">" does not end the declaration.
    enum class State { Text, Tag, EndTag, Comment, Declaration, DeclarationComment, DeclarationBracket, Instruction };

    // Gives a null character past the end, so the scanner can look two places ahead without
    // checking the length.
    QChar At(qsizetype i) const { return i < text_.size() ? text_[i] : QChar(); }
    // The parent for the next node: the innermost open element, or the root when none is open.
    TTagNode* Container() { return open_.empty() ? &parser_.root_ : open_.back().second; }
    TTagNode* AddNode(QString name, int kind, QString text = QString());
    QString Position() const { return QStringLiteral(" [Row:%1,Col:%2]").arg(row_).arg(column_); }
    void Warn(const QString& text);
    // Reports an element as complete. Inner elements come before the outer ones that hold them.
    void Finished(TTagNode* node);
    // A copy of the token; the buffer keeps its capacity for the next one.
    QString TakeToken()
    {
        QString token(token_.constData(), token_.size());
        token_.resize(0);
        return token;
    }

    void FinishText();
    void FinishStartTag();
    void FinishEndTag();
    void FinishComment();
    void FinishDeclaration();
    void FinishInstruction();

    THTMLParser& parser_;
    // Only a view: the caller's text must stay alive and unchanged during the run, also while
    // handlers are called.
    QStringView text_;
    bool instructions_;
    bool trimText_;

    State state_ = State::Text;
    QString token_;
    // The raw character before the current one, recorded even when it was left out of token_.
    QChar previous_;
    int row_ = 1;
    int column_ = 1;
    // Lower-case name and node of each open element, outermost first. The tree owns the nodes, so
    // it must not be cleared while this is in use.
    std::vector<std::pair<QString, TTagNode*>> open_;
    // Limits the depth warning to one per run.
    bool depthWarned_ = false;
};

void THTMLParser::Pass::Run()
{
    const qsizetype size = text_.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text_[i];
        const QChar next = At(i + 1);
        // Whether c belongs to the token. Delimiters switch it off so that tokens arrive without
        // their "<", ">" or leading "/".
        bool counts = true;
        switch (c.unicode()) {
        case u'!':
            // "!" is special only directly after "<". It is left out of the token but the dashes
            // behind it are not, so a comment's token starts with "--".
            if (state_ == State::Tag && previous_ == u'<') {
                state_ = next == u'-' && At(i + 2) == u'-' ? State::Comment : State::Declaration;
                token_.resize(0);
                counts = false;
            }
            break;
        case u'-':
            // Demanding a blank before the dashes keeps the second dash of a closing "--" from
            // opening a new comment.
            if (state_ == State::Declaration && isBlank(previous_) && next == u'-')
                state_ = State::DeclarationComment;
            else if (state_ == State::DeclarationComment && next == u'-')
                state_ = State::Declaration;
            break;
        case u'/':
            if (state_ == State::Tag) {
                if (previous_ == u'<') {
                    state_ = State::EndTag;
                    token_.resize(0);
                    counts = false;
                } else if (next == u'>') {
                    counts = false; // the slash of "<name/>"
                }
            }
            break;
        case u'<':
            switch (state_) {
            // A second "<" inside a tag is dropped with a warning and the tag goes on.
            case State::Tag:
                Warn(QStringLiteral("Unexpected \"<\" encountered") + Position());
                counts = false;
                break;
            case State::Comment:
            case State::DeclarationComment:
            case State::DeclarationBracket:
                break;
            // In the other states, whatever was gathered becomes a text node before the new tag
            // begins.
            default:
                FinishText();
                state_ = State::Tag;
                counts = false;
                break;
            }
            break;
        case u'>':
            counts = false;
            switch (state_) {
            case State::Tag:
                FinishStartTag();
                state_ = State::Text;
                break;
            case State::EndTag:
                FinishEndTag();
                state_ = State::Text;
                break;
            case State::Comment:
                // A ">" ends a comment only after "--"; in "<!-- a > b -->" the first one is
                // content.
                if (endsWithDashes(token_)) {
                    FinishComment();
                    state_ = State::Text;
                } else {
                    counts = true;
                }
                break;
            case State::Declaration:
                FinishDeclaration();
                state_ = State::Text;
                break;
            // Markup between the brackets of a declaration, such as "<!ELEMENT ...>", is kept as
            // text.
            case State::DeclarationBracket:
                counts = true;
                break;
            case State::Instruction:
                FinishInstruction();
                state_ = State::Text;
                break;
            case State::Text:
            case State::DeclarationComment:
                Warn(QStringLiteral("Unexpected \">\" encountered") + Position());
                break;
            }
            break;
        case u'?':
            if (state_ == State::Tag && previous_ == u'<') {
                // Parse() treats "<?" as the start of a declaration; only ParseEx() reads
                // instructions.
                state_ = instructions_ ? State::Instruction : State::Declaration;
                token_.resize(0);
                counts = false;
            } else if (state_ == State::Instruction) {
                counts = false;
            }
            break;
        case u'[':
            if (state_ == State::Declaration)
                state_ = State::DeclarationBracket;
            break;
        case u']':
            // Only "]" directly before ">" leaves the bracket. In "<![CDATA[x]]>" that is the
            // second one, and the ">" behind it then ends the declaration.
            if (state_ == State::DeclarationBracket && next == u'>')
                state_ = State::Declaration;
            break;
        default:
            break;
        }
        if (counts)
            token_ += c;

        // Set after the switch, so the Finish methods still see the character before the ">".
        previous_ = c;
        // Lines longer than 256 characters count as wrapped.
        if (c == u'\n' || ++column_ > 256) {
            ++row_;
            column_ = 1;
        }
    }
    // Text after the last tag and an unfinished tag make no node; elements
    // still open stay open, without events.
}

TTagNode* THTMLParser::Pass::AddNode(QString name, int kind, QString text)
{
    auto node = std::make_unique<TTagNode>(std::move(name), kind);
    node->SetText(std::move(text));
    return Container()->AddChild(std::move(node));
}

void THTMLParser::Pass::Warn(const QString& text)
{
    if (parser_.onSyntaxWarning_)
        parser_.onSyntaxWarning_(parser_, text);
}

void THTMLParser::Pass::Finished(TTagNode* node)
{
    if (parser_.onHTMLTag_)
        parser_.onHTMLTag_(parser_, *node);
}

void THTMLParser::Pass::FinishText()
{
    // Taking the token empties the buffer even when no node results, so the next token starts
    // clean.
    const QString token = TakeToken();
    if (token.isEmpty())
        return;
    // Decoding comes before trimming: a blank written as "&#32;" is cut off at the ends, while
    // "&nbsp;" survives because its code is above that of the space.
    QString text = HTMLDecode(token);
    if (trimText_) {
        text = trimmed(text);
        if (text.isEmpty())
            return;
    }
    AddNode(QStringLiteral("PCDATA"), TagKind::Text, std::move(text));
}

void THTMLParser::Pass::FinishStartTag()
{
    // The node is built before it joins the tree, so a tag without a name simply discards it.
    auto node = std::make_unique<TTagNode>(QString(), TagKind::Element);
    const QString name = ParseTagText(TakeToken(), node->Attributes());
    if (name.isEmpty())
        return; // "<>" or "< >": no element
    // The node keeps the spelling of the source; comparisons use the lower-case copy.
    node->SetName(name);
    const QString lname = name.toLower();

    if (!open_.empty()) {
        // Only the innermost element is considered: in "<li><b>x<li>" the second "li" goes inside
        // the "b". top refers into open_ and must not be read after pop_back(). An element closed
        // here raises no event.
        const QString& top = open_.back().first;
        if (top == lname && inClass(endTagOmissible, lname))
            open_.pop_back();
        else if (top == u"p" && inClass(blockElements, lname))
            open_.pop_back();
    }
    // Container() has to be asked after the pops above, or the new element would become a child of
    // the one it just closed.
    TTagNode* element = Container()->AddChild(std::move(node));

    if (IsHTMLEmptyElement(lname) || previous_ == u'/') {
        element->SetEmptyElement(true);
        Finished(element);
    } else if (int(open_.size()) >= MaxNestingDepth) {
        if (!depthWarned_) {
            depthWarned_ = true;
            Warn(QStringLiteral("Elements nested deeper than %1 levels are not nested further")
                     .arg(MaxNestingDepth)
                 + Position());
        }
        Finished(element);
    } else {
        open_.emplace_back(lname, element);
    }
}

void THTMLParser::Pass::FinishEndTag()
{
    const QString name = trimmed(TakeToken());
    const QString lname = name.toLower();
    // Checking first guarantees that the loop below meets the name before the stack runs empty,
    // and that a stray end tag closes nothing.
    const bool isOpen = std::any_of(open_.begin(), open_.end(), [&](const auto& e) { return e.first == lname; });
    if (!isOpen) {
        Warn(QStringLiteral("End tag found without matching start tag: ") + name + Position());
        return;
    }
    // Close everything up to the innermost element of that name.
    for (;;) {
        // A copy, since pop_back() destroys the entry. For "<b><i>x</b>" the loop finishes "i"
        // first and then "b".
        const auto [openName, element] = open_.back();
        open_.pop_back();
        Finished(element);
        if (openName == lname)
            break;
    }
}

void THTMLParser::Pass::FinishComment()
{
    // The token still has its dashes: "<!-- a -->" arrives as "-- a --" and is stored as "a".
    QString text = trimmed(TakeToken());
    if (!text.startsWith(QLatin1StringView("--"))) {
        AddNode(QString(), TagKind::None);
        return;
    }
    text.remove(0, 2);
    if (text.endsWith(QLatin1StringView("--")))
        text.chop(2);
    AddNode(QStringLiteral("!"), TagKind::Comment, trimmed(text));
}

void THTMLParser::Pass::FinishDeclaration()
{
    const QString text = trimmed(TakeToken());
    // "<!>" leaves a nameless node of kind None in the tree.
    if (text.isEmpty()) {
        AddNode(QString(), TagKind::None);
        return;
    }
    if (text.startsWith(QLatin1StringView("[CDATA"))) {
        // The content between "<![CDATA[" and "]]>", exactly as written.
        QStringView content = QStringView(text).sliced(6);
        if (content.startsWith(u'['))
            content = content.sliced(1);
        if (content.endsWith(QLatin1StringView("]]")))
            content.chop(2);
        AddNode(QStringLiteral("CDATA"), TagKind::CData, content.toString());
        return;
    }
    // The first word, with "!" in front, is the name and the rest is the text: "DOCTYPE html"
    // gives "!DOCTYPE" and "html".
    const qsizetype blank = firstBlank(text);
    AddNode(QLatin1Char('!') + (blank < 0 ? text : text.left(blank)), TagKind::Declaration,
            blank < 0 ? QString() : text.mid(blank + 1));
}

void THTMLParser::Pass::FinishInstruction()
{
    const QString text = trimmed(TakeToken());
    const qsizetype blank = firstBlank(text);
    // An instruction of a single word gives a node without name or text.
    if (blank < 0) {
        AddNode(QString(), TagKind::None);
        return;
    }
    // Example: <?xml version="1.0"?> becomes the node "?xml" with the text version="1.0"? at the
    // end.
    AddNode(QLatin1Char('?') + text.left(blank), TagKind::Declaration, text.mid(blank + 1) + QLatin1Char('?'));
}

// ---------------------------------------------------------------- the parser

THTMLParser::THTMLParser() = default;

THTMLParser::~THTMLParser() = default;

void THTMLParser::Parse(QStringView text)
{
    Run(text, false, false);
}

void THTMLParser::ParseEx(QStringView text, bool trimText)
{
    Run(text, true, trimText);
}

void THTMLParser::Clear()
{
    // Ignored during a run, because the open-element stack still points into the tree.
    if (!busy_)
        root_.Clear();
}

void THTMLParser::Run(QStringView text, bool instructions, bool trimText)
{
    // A handler that calls Parse() or ParseEx() on the same parser gets no effect, and the run in
    // progress continues.
    if (busy_)
        return;
    busy_ = true;
    // The destructor resets the flag even when a handler throws; otherwise the parser would refuse
    // every later run.
    struct BusyGuard {
        bool& busy;
        ~BusyGuard() { busy = false; }
    } guard{busy_};
    // The tree of the previous run goes, so pointers to its nodes must not be kept across runs.
    root_.Clear();
    Pass(*this, text, instructions, trimText).Run();
}
