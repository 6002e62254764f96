#pragma once
// The NLM profiler's page reader on the server's web portal: the executed
// NLM page through the libcurl importer, with its certificate and
// plain-HTTP rules.
#include "counters/NlmProfiler.h"

#include <memory>

class THTMLPageImporter;
class TNWPortalExecutedNLMPageData;

class TPortalNlmPageReader : public TNlmPageReader {
public:
    TPortalNlmPageReader();
    ~TPortalNlmPageReader() override;

    // The importer the pages are read through (certificate settings).
    THTMLPageImporter& Importer() { return *importer_; }

    bool Read(const QString& baseUrl, const QString& user, const QString& password, int timeoutSeconds) override;
    int RowCount() const override;
    int ColumnCount() const override;
    QString Cell(int row, int column) const override;
    void Abort() override;
    void SetServerName(const QString& server) override;
    QString LastError() const;

private:
    std::shared_ptr<THTMLPageImporter> importer_;
    std::unique_ptr<TNWPortalExecutedNLMPageData> page_;
};
