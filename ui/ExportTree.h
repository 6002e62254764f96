#pragma once
// The tree export: an indented tree. Leaves give one row per node: as
// many empty texts as the node's depth, then the node's text.
#include "ui/CustomExport.h"

#include <functional>

class TCustomExportTree : public TCustomExport {
    Q_OBJECT
public:
    explicit TCustomExportTree(QObject* owner = nullptr);

    // Level is 0 for top-level nodes; Index is the node's position among
    // its siblings.
    using NodeTextEvent = std::function<void(int level, int index, QString& nodeText)>;
    using HTMLNodeTextEvent = std::function<void(int level, int index, QString& nodeText, int& indent)>;

    bool Preview = false;
    NodeTextEvent OnCSVNodeText;
    HTMLNodeTextEvent OnHTMLNodeText;
    NodeTextEvent OnXMLNodeText;

    // Always to a file (a stream argument is not used); with Preview the
    // file is then opened for viewing.
    bool Execute(QIODevice* stream = nullptr) override;

protected:
    void FillData(const TExportRows& rows) override;
    // A line per node with a text: (level) ";" then the text.
    void ExportCSV(QStringList& lines) override;
    // A div per node, indented 20 pixels per level.
    void ExportHTML(QStringList& lines) override;
    // Nested "node" elements with their "level" attribute.
    void ExportXML(QStringList& lines) override;
    // A row per node, the text in the column of its level.
    void ExportXLS(QStringList& lines) override;
    std::unique_ptr<TTagNode> GetHTMLContent(std::unique_ptr<TTagNode> content) override;
    bool SelectFile(QString& fileName, TExportDataFormat& format) override;

private:
    // Visits the "node" elements depth first, parents before children.
    void ForEachNode(const std::function<void(THierarchyNode& node, int level, int index)>& visit);
};
