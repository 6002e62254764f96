/*
 * Shows one set of server statistics chosen by name, and prints or exports what the viewer holds.
 * SetStatistics maps the name to a viewer type, loads it and keeps the server and name that later
 * title the report and the export. Printing and exporting do not ask the server for the statistics
 * again.
 */
#include "console/pages/config/stats/StatForm.h"

#include "console/pages/sets/RepSetsForm.h"
#include "ui/report/preview/ReportPreview.h"
#include "ui/report/ReportLayout.h"

#include <QVBoxLayout>

TStatForm::TStatForm(QWidget* owner, std::shared_ptr<IKLShell> shell, std::shared_ptr<IKLConnection> connection)
    : TStatSubPage(owner, std::move(shell), std::move(connection))
{
    setObjectName(QStringLiteral("StatForm"));
    setProperty("helpContext", 24000);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(viewer_);
}

// Defined here because destroying the unique_ptr needs the complete TRepSetsForm, which the header
// only declares.
TStatForm::~TStatForm() = default;

TStatType TStatForm::TypeOfName(const QString& name)
{
    static const struct {
        const char* name;
        TStatType type;
    } table[] = {
        {"Statistics", TStatType::Cache},        {"Cache", TStatType::Cache},
        {"Processor", TStatType::CPU},           {"Directory Cache", TStatType::DirCache},
        {"File Server Info", TStatType::Server}, {"Garbage Collection", TStatType::Garbage},
        {"IPX & SPX", TStatType::IPX},           {"LSL - ECB's", TStatType::LSL},
        {"Packet Burst", TStatType::PacketBurst}, {"NCP Extensions", TStatType::NCP},
        {"Totals", TStatType::Global},
    };
    // The match is exact, including case and spaces.
    for (const auto& row : table)
        if (name == QLatin1String(row.name))
            return row.type;
    return TStatType::Custom;
}

void TStatForm::SetStatistics(int connRef, const QString& name)
{
    // "Server\Cache" gives "Cache"; without a backslash lastIndexOf returns -1, and starting at 0
    // keeps the whole text.
    const QString last = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    const TStatType type = TypeOfName(last);
    if (type != TStatType::Custom) {
        viewer_->SetStatType(type);
        viewer_->SetStatParam(-1);
        connRef_ = connRef;
        ConnHandleScope scope(static_cast<ConnRef>(connRef));
        if (scope.isOpen())
            viewer_->Load(scope.handle());
    }
    name_ = last;
    UpdateChartAction();
}

TRepSetsForm& TStatForm::PrepareReport()
{
    // Created on first use, then refilled on each call; the form keeps ownership of the returned
    // report.
    if (!report_)
        report_ = std::make_unique<TRepSetsForm>();
    report_->SetData(QStringLiteral("%1 statistics of %2").arg(name_, GetConnServerName(static_cast<ConnRef>(connRef_))),
                     viewer_->GetLines(), TReportLines::StatisticsLines);
    return *report_;
}

void TStatForm::Print()
{
    TRepSetsForm& report = PrepareReport();
    const TReportDocument doc = LayOutReport(report.Report());
    // The preview's callback holds its own copy of the layout, so refilling report_ later does not
    // change it.
    TReportPreview::Open([doc] { return doc; }, window());
}

void TStatForm::Export(bool sendTo) { ExportList(viewer_->View(), name_, sendTo); }
