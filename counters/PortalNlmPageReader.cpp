/*
 * Splits the reader's work between two objects: settings, aborts and the error text go to the
 * importer, rows and cells to the page data that shares it. Read sets host, login and timeout
 * before it calls Import; the server name is passed separately through SetServerName.
 */
#include "counters/PortalNlmPageReader.h"

#include "counters/HTMLPageImporter.h"
#include "counters/NWPortalExecutedNLMPageData.h"

// importer_ must stay declared before page_, or page_ would be built with a null importer.
TPortalNlmPageReader::TPortalNlmPageReader()
    : importer_(std::make_shared<THTMLPageImporter>()),
      page_(std::make_unique<TNWPortalExecutedNLMPageData>(importer_))
{
}

// Defined here because unique_ptr needs the complete page type to delete it.
TPortalNlmPageReader::~TPortalNlmPageReader() = default;

bool TPortalNlmPageReader::Read(const QString& baseUrl, const QString& user, const QString& password,
                                int timeoutSeconds)
{
    importer_->SetHost(baseUrl);
    importer_->SetCredentials(user, password);
    importer_->SetTimeout(timeoutSeconds);
    return page_->Import();
}

int TPortalNlmPageReader::RowCount() const { return page_->RowCount(); }

int TPortalNlmPageReader::ColumnCount() const { return page_->ColumnCount(); }

QString TPortalNlmPageReader::Cell(int row, int column) const { return page_->GetCell(row, column); }

void TPortalNlmPageReader::Abort() { importer_->Abort(); }

void TPortalNlmPageReader::SetServerName(const QString& server) { importer_->SetServerName(server); }

QString TPortalNlmPageReader::LastError() const { return importer_->GetLastError(); }
