#pragma once
// The table export: rows and columns with per-column properties, captions
// and cell-text events. Leaves supply the columns (GetColumns) and the rows
// (GetRows, with only the visible columns' texts, captions first when
// ColumnCaptions is on).
#include "ui/CustomExport.h"

#include "foundation/ParamList.h"

#include <functional>
#include <memory>
#include <vector>

struct TColumnProperty {
    TParamList Params;         // extra attributes of the column's cells (name=value)
    QString Caption;
    bool Visible = true;       // the column is exported
    int Width = 0;
    bool WidthInPercent = true;
    quint8 Align = 0;          // data cells: 0 left, 1 right, 2 center
    quint8 CaptionAlign = 2;   // caption cell, same coding
};

class TColumnsProperty {
public:
    int Count() const { return int(items_.size()); }
    // Frees surplus items from the end, appends default ones.
    void SetCount(int count);
    TColumnProperty& operator[](int index) { return *items_.at(size_t(index)); }
    const TColumnProperty& operator[](int index) const { return *items_.at(size_t(index)); }
    int VisibleCount() const;
    // The visible columns' widths in percent become shares of 100: three
    // visible columns of 100, 50 and 50 give 50, 25 and 25, hidden ones
    // taking no share. Halves round to even.
    void NormalizeWidths();

private:
    std::vector<std::unique_ptr<TColumnProperty>> items_;
};

struct TTableProperty {
    int CellPadding = 3;
    int CellSpacing = 0;
    int Border = 1;
    int Width = 100;
    bool WidthInPercent = true;
};

class TCustomExportTable : public TCustomExport {
    Q_OBJECT
public:
    explicit TCustomExportTable(QObject* owner = nullptr);

    // Row counts data rows from 0 (the caption row not counted); Col is the
    // column index among all columns, hidden ones included.
    using CellTextEvent = std::function<void(int row, int col, QString& cellText)>;
    using HTMLCellTextEvent = std::function<void(int row, int col, QString& cellText, bool& plainText)>;
    using ColumnPropertyEvent = std::function<void(int col, TColumnProperty& column)>;
    using TablePropertyEvent = std::function<void(TTableProperty& table)>;

    // For each exported position, the column index (set at the start of
    // the CSV and XML exports).
    std::vector<int> VisibleColumns;
    bool Preview = false;
    bool ColumnCaptions = true;
    CellTextEvent OnCSVCellText;
    HTMLCellTextEvent OnHTMLCellText;
    // The leaf's own hook (widths and alignments); pages use the HTML one.
    ColumnPropertyEvent OnColumnProperty;
    ColumnPropertyEvent OnHTMLColumnProperty;
    TablePropertyEvent OnHTMLTableProperty;
    CellTextEvent OnXMLCellText;
    TColumnsProperty Columns;
    // The file dialog's choices: offer "Selected only", offer "Options".
    bool AllowSelectedOnly = false;
    bool ShowOptions = false;
    bool SelectedOnly = false;

    // After a file export with Preview the file is opened for viewing.
    bool Execute(QIODevice* stream = nullptr) override;
    // Prepares the columns (captions, column events, widths) first.
    QStringList GetLines() override;

    void UpdateVisibleColumns();

protected:
    // Sets the column count and captions.
    virtual void GetColumns(TColumnsProperty& columns) = 0;

    void PrepareExport() override;
    void FillData(const TExportRows& rows) override;
    void ExportCSV(QStringList& lines) override;
    void ExportHTML(QStringList& lines) override;
    void ExportXML(QStringList& lines) override;
    void ExportXLS(QStringList& lines) override;
    std::unique_ptr<TTagNode> GetHTMLContent(std::unique_ptr<TTagNode> content) override;
    bool SelectFile(QString& fileName, TExportDataFormat& format) override;

private:
    int CaptionRows() const { return ColumnCaptions ? 1 : 0; }
    std::unique_ptr<TTagNode> MakeTable();
};
