#pragma once
// Reads one table of a portal page into rows of cells: the headers as row
// 0, the data rows after them. Every Load replaces all rows. Load holds
// the importer's lock while it fetches and parses; a reader on another
// thread brackets its reads with Lock and Unlock.
#include "counters/CellData.h"
#include "foundation/XCriticalSection.h"

#include <QString>

#include <memory>
#include <vector>

class IHTMLPageSource;
class TTagNode;

class TNWPortalPageImporter {
public:
    explicit TNWPortalPageImporter(std::shared_ptr<IHTMLPageSource> pageSource);
    virtual ~TNWPortalPageImporter();
    TNWPortalPageImporter(const TNWPortalPageImporter&) = delete;
    TNWPortalPageImporter& operator=(const TNWPortalPageImporter&) = delete;

    void Reset();
    // Fetches path and reads its table; false with the page source's last
    // error set when the fetch fails, the page is empty or holds no table.
    bool Load(const QString& path);

    virtual int RowCount() const { return rowCount_; }
    int ColumnCount() const { return columnCount_; }
    QString GetHeader(int col) const;
    // Data rows count from 0; out of range gives an empty text, kind 0.
    QString GetCell(int row, int col) const;
    QString GetCellLink(int row, int col) const;
    QString GetCellFontColor(int row, int col) const;
    int GetCellKind(int row, int col) const;
    // The first header equal to name, ignoring case; index -1 when none.
    bool FindColumn(const QString& name, int& index) const;

    std::shared_ptr<IHTMLPageSource> GetPageSource() const { return pageSource_; }
    void SetLastError(const QString& text);
    QString Path() const { return path_; }
    QString PageText() const { return pageText_; }

    void Lock() { lock_.Acquire(); }
    void Unlock() { lock_.Release(); }

    // The text of a page's body: its text pieces after the first, each one
    // that ends a line trimmed and ended with CR LF, joined by CR LF.
    static QString BodyText(const QString& html);

protected:
    // The table to read; nullptr when the page has none.
    virtual const TTagNode* FindTable(const TTagNode& root);
    // The cell of data row row (headers: row -1); nullptr out of range.
    const TCellData* Cell(int row, int col) const;
    // Fetches a page through the page source under the lock (detail pages).
    bool FetchPage(const QString& path, QString& text);

    bool useLastTable_ = true;

private:
    using Row = std::vector<TCellData>;

    bool Parse();
    Row ReadRow(const std::vector<const TTagNode*>& cells) const;

    int columnCount_ = 0;
    int rowCount_ = 0;
    int headerRow_ = -1;
    std::vector<Row> rows_; // 0: headers, then the data rows
    QString path_;
    QString pageText_;
    mutable TXCriticalSection lock_{QStringLiteral("TNWPortalPageImporter.Lock")};
    std::shared_ptr<IHTMLPageSource> pageSource_;
};
