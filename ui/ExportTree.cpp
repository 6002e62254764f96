/*
 * Rebuilds a tree from rows whose leading empty texts give the depth, and writes it as CSV, HTML,
 * XML or a spreadsheet. FillData hangs the nodes under Data, and ForEachNode walks them for the
 * formats, counting levels from 1, so its callers subtract 1 for events and columns. The XML
 * export changes node texts in Data itself, while the CSV and HTML exports work on copies.
 */
#include "ui/ExportTree.h"

#include "ui/ExecFile.h"
#include "ui/ExportSaveDlgs.h"
#include "ui/SpreadsheetWriter.h"

#include <QWidget>

TCustomExportTree::TCustomExportTree(QObject* owner) : TCustomExport(owner) {}

bool TCustomExportTree::Execute(QIODevice*)
{
    const bool done = TCustomExport::Execute(nullptr);
    if (done && Preview && !WrittenFileName().isEmpty())
        ExecuteFile(parent(), WrittenFileName());
    return done;
}

bool TCustomExportTree::SelectFile(QString& fileName, TExportDataFormat& format)
{
    return AskTreeExportFile(fileName, format, Preview, qobject_cast<QWidget*>(parent()), OptionsKey);
}

void TCustomExportTree::FillData(const TExportRows& rows)
{
    for (const QStringList& row : rows) {
        // After A and its child B, a row of one empty text and D steps down to A and adds D there
        // at level 1. The last text of a row is not taken as a depth mark, so a node without text
        // keeps its place. Where a level is missing, the descent stops early and the second loop
        // fills the gap with a node of empty text.
        THierarchyNode* current = &Data();
        int i = 0;
        // A row of a node at depth k becomes a child of the last node made
        // at depth k - 1.
        while (current->ChildCount() > 0 && i < row.size() - 1 && row[i].isEmpty()) {
            current = current->GetChild(current->ChildCount() - 1);
            ++i;
        }
        for (; i < row.size(); ++i) {
            auto node = MakeHtmlElement(QStringLiteral("node"), row[i]);
            AddAttribute(*node, QStringLiteral("level"), QString::number(i));
            current = current->AddChild(std::move(node));
        }
    }
}

void TCustomExportTree::ForEachNode(const std::function<void(THierarchyNode& node, int level, int index)>& visit)
{
    // An explicit stack: trees from hostile data may be deep.
    std::vector<std::pair<THierarchyNode*, int>> stack;
    for (int i = Data().ChildCount() - 1; i >= 0; --i)
        stack.emplace_back(Data().GetChild(i), 1);
    while (!stack.empty()) {
        // Copied out, because pop_back destroys the entry. Children are pushed in reverse so that
        // the first is popped first; those below an element of another name are still reached, one
        // level deeper.
        auto [node, level] = stack.back();
        stack.pop_back();
        if (node->Name().compare(QLatin1StringView("node"), Qt::CaseInsensitive) == 0)
            visit(*node, level, node->IndexInParent());
        for (int i = node->ChildCount() - 1; i >= 0; --i)
            stack.emplace_back(node->GetChild(i), level + 1);
    }
}

void TCustomExportTree::ExportCSV(QStringList& lines)
{
    lines.clear();
    ForEachNode([&](THierarchyNode& node, int level, int index) {
        QString text = node.Text();
        // Tested before the event, so a text that the event empties still gives a line. A node at
        // level 3 gets two separators before its text.
        if (text.isEmpty())
            return;
        if (OnCSVNodeText)
            OnCSVNodeText(level - 1, index, text);
        lines << QString(level - 1, QLatin1Char(';')) + CsvField(text, QLatin1Char(';'));
    });
}

void TCustomExportTree::ExportHTML(QStringList& lines)
{
    lines.clear();
    auto content = MakeHtmlNode(QStringLiteral("content"));
    ForEachNode([&](THierarchyNode& node, int level, int index) {
        QString text = TextOrEmptyMark(node.Text());
        int indent = level * 20 - 20;
        // A node without text shows the empty mark and is not offered to the event. At level 3 the
        // indent starts as 40, and the event may change it.
        if (OnHTMLNodeText && text != EmptyCellMark())
            OnHTMLNodeText(level - 1, index, text, indent);
        auto div = MakeHtmlDiv(text, QStringLiteral("node"));
        AddAttribute(*div, QStringLiteral("style"), QStringLiteral("margin-left: %1px").arg(indent));
        content->AddChild(std::move(div));
    });
    WriteHtml(std::move(content), lines);
}

std::unique_ptr<TTagNode> TCustomExportTree::GetHTMLContent(std::unique_ptr<TTagNode> content)
{
    auto div = MakeHtmlNode(QStringLiteral("div"));
    AddAttribute(*div, QStringLiteral("align"), QStringLiteral("center"));
    std::vector<TTagNode*> cells;
    TTagNode* frame = div->AddChild(MakeHtmlTable(1, 1, cells, QStringLiteral("95%"), 1, 0, 20));
    AddAttribute(*frame, QStringLiteral("class"), QStringLiteral("node"));
    // Only the children move into the frame's cell; the content element was just their holder and
    // is freed on return.
    MoveChildNodes(*content, *cells.front());
    // A tree without nodes still has no empty cell.
    if (cells.front()->ChildCount() == 0)
        cells.front()->AddChild(MakeHtmlText(EmptyCellMark()));
    return div;
}

void TCustomExportTree::ExportXML(QStringList& lines)
{
    lines.clear();
    if (OnXMLNodeText) {
        ForEachNode([&](THierarchyNode& node, int level, int index) {
            QString text = node.Text();
            // Nodes with an empty text reach this event too, unlike in the CSV export.
            OnXMLNodeText(level - 1, index, text);
            node.SetText(text);
        });
    }
    WriteXml(Data(), lines);
}

void TCustomExportTree::ExportXLS(QStringList& lines)
{
    TSpreadsheetWriter sheet(HTMLOptions.TableHeader);
    ForEachNode([&](THierarchyNode& node, int level, int) { sheet.AddRow({node.Text()}, level - 1); });
    lines = sheet.Finish();
}
