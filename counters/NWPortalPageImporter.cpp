/*
 * Fetches a portal page, parses its HTML and copies one table into rows_ as plain cell data,
 * headers first. Load drives this: it clears the old rows, gets the text and calls Parse, which
 * asks the virtual FindTable for the table and passes each row's cells through ReadRow to
 * ReadCell. The getters then read rows_ through Cell and answer out-of-range positions with empty
 * values; they take no lock themselves.
 */
#include "counters/NWPortalPageImporter.h"

#include "counters/HTMLPageSource.h"
#include "foundation/HTMLParser.h"

#include <QStringList>

#include <functional>

namespace {

// Holds the lock for a scope and releases it on each way out, early returns and exceptions
// included. Load calls Reset with the lock already held, so the lock must let one thread acquire
// it twice.
class Guard {
public:
    explicit Guard(TXCriticalSection& lock) : lock_(lock) { lock_.Acquire(); }
    ~Guard() { lock_.Release(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TXCriticalSection& lock_;
};

bool IsElement(const THierarchyNode& node, QLatin1String name)
{
    return node.Kind() == TagKind::Element && node.Name().compare(name, Qt::CaseInsensitive) == 0;
}

// Every element named name below node, depth first in document order.
void CollectElements(const THierarchyNode& node, QLatin1String name, std::vector<const TTagNode*>& out)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const THierarchyNode* child = node.GetChild(i);
        if (IsElement(*child, name))
            out.push_back(static_cast<const TTagNode*>(child));
        // The search goes on below a match, so a nested table is listed after the one around it,
        // and its rows are also found among the outer table's rows.
        CollectElements(*child, name, out);
    }
}

void CollectText(const THierarchyNode& node, QString& text)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const THierarchyNode* child = node.GetChild(i);
        if (child->Kind() == TagKind::Text)
            text += child->Text();
        else
            CollectText(*child, text);
    }
}

QString AllText(const THierarchyNode& node)
{
    QString text;
    CollectText(node, text);
    return text;
}

const THierarchyNode* FirstChildNamed(const THierarchyNode& node, QLatin1String name)
{
    for (int i = 0; i < node.ChildCount(); ++i)
        if (IsElement(*node.GetChild(i), name))
            return node.GetChild(i);
    return nullptr;
}

int ElementChildCount(const THierarchyNode& node)
{
    int n = 0;
    for (int i = 0; i < node.ChildCount(); ++i)
        n += node.GetChild(i)->Kind() == TagKind::Element;
    return n;
}

QString Attribute(const THierarchyNode& node, const char* name)
{
    return node.Attributes().GetValue(QLatin1String(name));
}

// "javascript:newWindow('health/x.html')" is the page "/health/x.html";
// any other link stays as it is.
QString TurnLink(const QString& href)
{
    if (!href.contains(QLatin1String("javascript:newWindow"), Qt::CaseInsensitive))
        return href;
    // Takes what stands between the first two apostrophes. Without any the target stays empty, and
    // no lone slash is made of it.
    QString target = href.section(QLatin1Char('\''), 1, 1);
    if (!target.isEmpty() && !target.startsWith(QLatin1Char('/')))
        target.prepend(QLatin1Char('/'));
    return target;
}

// The cell's first child alone decides text, link and kind, so the caller must pass a cell that
// has one; only Markup is made from the whole cell. An element of a name not handled here leaves
// the text empty.
TCellData ReadCell(const TTagNode& cell)
{
    TCellData data;
    const THierarchyNode& node = *cell.GetChild(0);
    data.BgColor = Attribute(node, "BGCOLOR");
    if (node.Kind() == TagKind::Element) {
        const QString& name = node.Name();
        auto is = [&name](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        if (is("INPUT")) {
            if (Attribute(node, "TYPE").compare(QLatin1String("CHECKBOX"), Qt::CaseInsensitive) == 0) {
                // CHECKED counts by its presence, since HTML lets it stand without a value.
                data.Text = node.Attributes().IndexOf(QStringLiteral("CHECKED")) >= 0 ? QStringLiteral("True")
                                                                                      : QStringLiteral("False");
                data.Kind = CellKind::CheckBox;
            } else {
                data.Text = Attribute(node, "VALUE");
                data.Link = Attribute(node, "ONCLICK");
                data.Kind = CellKind::Input;
            }
        } else if (is("A")) {
            data.Text = AllText(node);
            data.Link = TurnLink(Attribute(node, "HREF"));
            data.Kind = CellKind::Link;
        } else if (is("IMG")) {
            data.Text = Attribute(node, "ALT");
            data.Link = Attribute(node, "SRC");
        } else if (is("FONT")) {
            data.Text = AllText(node);
            data.FontColor = Attribute(node, "COLOR");
        } else if (is("BLINK")) {
            data.Text = AllText(node);
            // A blinking value has its colour on a FONT directly inside; the health page reads its
            // status from that colour.
            if (const THierarchyNode* font = FirstChildNamed(node, QLatin1String("FONT")))
                data.FontColor = Attribute(*font, "COLOR");
        } else if (is("B")) {
            data.Text = AllText(node);
            if (const THierarchyNode* a = FirstChildNamed(node, QLatin1String("A")))
                data.Link = Attribute(*a, "HREF");
        }
    } else if (node.Kind() == TagKind::Text) {
        data.Text = node.Text();
    }
    data.Markup = TagNodeToText(cell, false, true);
    // Trimming lets header names match in FindColumn and lets a cell of mere spaces pass as empty.
    data.Text = data.Text.trimmed();
    return data;
}

} // namespace

TNWPortalPageImporter::TNWPortalPageImporter(std::shared_ptr<IHTMLPageSource> pageSource)
    : pageSource_(std::move(pageSource))
{
}

TNWPortalPageImporter::~TNWPortalPageImporter() = default;

void TNWPortalPageImporter::Reset()
{
    Guard guard(lock_);
    columnCount_ = 0;
    rowCount_ = 0;
    headerRow_ = -1;
    rows_.clear();
}

bool TNWPortalPageImporter::Load(const QString& path)
{
    if (!pageSource_)
        return false;
    Guard guard(lock_);
    path_ = path;
    // Old rows go before the fetch, so after a failure the getters return empty values, not the
    // previous page's cells.
    Reset();
    if (!pageSource_->GetPage(path))
        return false; // the source keeps its error text
    // Has to be set before Parse, because an override of FindTable may read it through PageText.
    pageText_ = pageSource_->GetPageText();
    return Parse();
}

bool TNWPortalPageImporter::FetchPage(const QString& path, QString& text)
{
    if (!pageSource_)
        return false;
    Guard guard(lock_);
    if (!pageSource_->GetPage(path))
        return false;
    // The text goes to the caller only; rows_, path_ and pageText_ still belong to the page last
    // loaded.
    text = pageSource_->GetPageText();
    return true;
}

const TTagNode* TNWPortalPageImporter::FindTable(const TTagNode& root)
{
    std::vector<const TTagNode*> tables;
    CollectElements(root, QLatin1String("TABLE"), tables);
    if (tables.empty())
        return nullptr;
    return useLastTable_ ? tables.back() : tables.front();
}

bool TNWPortalPageImporter::Parse()
{
    if (pageText_.isEmpty()) {
        SetLastError(QStringLiteral("There is no data available"));
        return false;
    }
    THTMLParser parser;
    parser.Parse(pageText_);
    const TTagNode* table = parser.Root().ChildCount() > 0 ? FindTable(parser.Root()) : nullptr;
    if (!table) {
        SetLastError(QStringLiteral("Unknown data format"));
        return false;
    }
    std::vector<const TTagNode*> rows;
    CollectElements(*table, QLatin1String("TR"), rows);

    std::vector<const TTagNode*> headers;
    CollectElements(*table, QLatin1String("TH"), headers);
    const THierarchyNode* firstParent = headers.empty() ? nullptr : headers.front()->GetParent();
    // Without TH cells, or with the first one inside a TR, the first row of more than one element
    // serves as the header; rows before it, such as a one-cell title, are dropped.
    if (headers.empty() || (firstParent && IsElement(*firstParent, QLatin1String("TR")))) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (ElementChildCount(*rows[i]) <= 1)
                continue;
            headers.clear();
            for (int c = 0; c < rows[i]->ChildCount(); ++c) {
                const THierarchyNode* child = rows[i]->GetChild(c);
                if (IsElement(*child, QLatin1String("TD")) || IsElement(*child, QLatin1String("TH")))
                    headers.push_back(static_cast<const TTagNode*>(child));
            }
            // headerRow_ is the index of the first data row, one past the header. With a title in
            // row 0, headers in row 1 and ten rows in all it becomes 2, and rowCount_ is 8.
            headerRow_ = int(i) + 1;
            break;
        }
    } else {
        headerRow_ = 0; // header cells outside any row
    }
    // ReadRow sizes its rows by this count, so it is set before the first row is read.
    columnCount_ = int(headers.size());
    rows_.push_back(ReadRow(headers));

    rowCount_ = int(rows.size()) - headerRow_;
    for (int index = headerRow_; index < int(rows.size()); ++index) {
        std::vector<const TTagNode*> cells;
        // When no row qualified as header, index starts at -1. That step has no row behind it and
        // adds a blank one, which keeps the data rows in rows_ equal to rowCount_.
        if (index >= 0) {
            CollectElements(*rows[size_t(index)], QLatin1String("TD"), cells);
            if (int(cells.size()) > columnCount_)
                cells.resize(size_t(columnCount_));
        }
        rows_.push_back(ReadRow(cells));
    }
    return true;
}

TNWPortalPageImporter::Row TNWPortalPageImporter::ReadRow(const std::vector<const TTagNode*>& cells) const
{
    // Each row gets exactly columnCount_ cells: short rows are filled up with empty ones, and a
    // cell without children stays empty as well.
    Row row(static_cast<size_t>(columnCount_));
    for (size_t i = 0; i < row.size() && i < cells.size(); ++i)
        if (cells[i]->ChildCount() > 0)
            row[i] = ReadCell(*cells[i]);
    return row;
}

const TCellData* TNWPortalPageImporter::Cell(int row, int col) const
{
    // rows_ begins with the headers, so data row 0 is at index 1 and row -1 is the header. The
    // cell getters turn negative rows away themselves, which leaves the headers to GetHeader.
    const int index = row + 1;
    if (index < 0 || index >= int(rows_.size()) || col < 0 || col >= int(rows_[size_t(index)].size()))
        return nullptr;
    return &rows_[size_t(index)][size_t(col)];
}

QString TNWPortalPageImporter::GetHeader(int col) const
{
    const TCellData* c = Cell(-1, col);
    return c ? c->Text : QString();
}

QString TNWPortalPageImporter::GetCell(int row, int col) const
{
    const TCellData* c = row >= 0 ? Cell(row, col) : nullptr;
    return c ? c->Text : QString();
}

QString TNWPortalPageImporter::GetCellLink(int row, int col) const
{
    const TCellData* c = row >= 0 ? Cell(row, col) : nullptr;
    return c ? c->Link : QString();
}

QString TNWPortalPageImporter::GetCellFontColor(int row, int col) const
{
    const TCellData* c = row >= 0 ? Cell(row, col) : nullptr;
    return c ? c->FontColor : QString();
}

int TNWPortalPageImporter::GetCellKind(int row, int col) const
{
    const TCellData* c = row >= 0 ? Cell(row, col) : nullptr;
    return c ? c->Kind : CellKind::Text;
}

bool TNWPortalPageImporter::FindColumn(const QString& name, int& index) const
{
    for (int col = 0; col < columnCount_; ++col)
        if (GetHeader(col).compare(name, Qt::CaseInsensitive) == 0) {
            index = col;
            return true;
        }
    index = -1;
    return false;
}

void TNWPortalPageImporter::SetLastError(const QString& text)
{
    if (pageSource_)
        pageSource_->SetLastError(text);
}

QString TNWPortalPageImporter::BodyText(const QString& html)
{
    THTMLParser parser;
    parser.Parse(html);
    std::vector<const TTagNode*> bodies;
    CollectElements(parser.Root(), QLatin1String("BODY"), bodies);
    if (bodies.empty())
        return {};
    std::vector<const THierarchyNode*> texts;
    std::function<void(const THierarchyNode&)> walk = [&](const THierarchyNode& node) {
        for (int i = 0; i < node.ChildCount(); ++i) {
            const THierarchyNode* child = node.GetChild(i);
            if (child->Kind() == TagKind::Text)
                texts.push_back(child);
            walk(*child);
        }
    };
    walk(*bodies.front());
    QStringList parts;
    // The first text piece is left out. From the pieces "T", " a \n" and "b" the result is a, an
    // empty line and b, since the CR LF added to a piece is followed by the one from join.
    for (size_t i = 1; i < texts.size(); ++i) {
        QString t = texts[i]->Text();
        if (t.endsWith(QLatin1Char('\n')))
            t = t.trimmed() + QStringLiteral("\r\n");
        parts << t;
    }
    return parts.join(QStringLiteral("\r\n"));
}
