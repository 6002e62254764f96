/*
 * Lays out two printed reports over the module list page: a form for the selected module and a
 * table of the whole list. Each Bind builds a fresh report of named, empty items and installs
 * callbacks. BeforePrint rewinds the data, and NeedData fills the detail band by item name,
 * returning true for a filled record and false at the end. The callbacks read the page when they
 * run, not at Bind, so the page must outlive the report's use.
 */
#include "console/pages/nlm/NlmReports.h"

#include "console/pages/nlm/NlmFormats.h"
#include "console/pages/nlm/NlmGridModel.h"
#include "console/pages/nlm/NlmListForm.h"
#include "netware/Connections.h"

#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

#include <memory>

namespace {

// An invalid date, which a module has when the server gave none, prints as blank.
QString ShortDate(const QDate& date)
{
    return date.isValid() ? QLocale().toString(date, QLocale::ShortFormat) : QString();
}

} // namespace

void TRepNlmForm::Bind(TNlmListForm* page, const QString& caption)
{
    // Assigning a new report drops the bands and callbacks of an earlier Bind, so binding again
    // does not add the items twice.
    report_ = TReport();
    report_.title = caption;
    report_.font = QFont(QStringLiteral("Arial"), 10);
    report_.page.paper = QPageSize(QPageSize::A4);
    TReportBand& title = report_.Title();
    title.SetHeight(12);
    QFont big(QStringLiteral("Arial"), 14, QFont::Bold);
    title.Add(TReportItem::Label(QRectF(0, 0, 180, 10), caption, QStringLiteral("RHeader")).WithFont(big));

    TReportBand& detail = report_.Detail();
    detail.SetHeight(60);
    const double labelW = 40;
    int row = 0;
    for (const char* name : {"NLMName", "Version", "Dated", "Descr", "Copyr"}) {
        // Rows are 6 units apart and must follow the order of the captions below: "Descr" is row
        // 3, so it lands at 18, beside "Description:".
        detail.Add(TReportItem::Memo(QRectF(labelW, row * 6.0, 140, 6), QString(), QLatin1String(name)));
        ++row;
    }
    detail.Add(TReportItem::Label(QRectF(0, 0, labelW, 6), QStringLiteral("Name:")));
    detail.Add(TReportItem::Label(QRectF(0, 6, labelW, 6), QStringLiteral("Version:")));
    detail.Add(TReportItem::Label(QRectF(0, 12, labelW, 6), QStringLiteral("Date:")));
    detail.Add(TReportItem::Label(QRectF(0, 18, labelW, 6), QStringLiteral("Description:")));
    detail.Add(TReportItem::Label(QRectF(0, 24, labelW, 6), QStringLiteral("Copyright:")));
    detail.Add(TReportItem::Label(QRectF(0, 34, labelW, 6), QStringLiteral("Resource tags")));
    detail.Add(TReportItem::Memo(QRectF(labelW, 34, 100, 6), QString(), QStringLiteral("QRMemo1")));
    detail.Add(TReportItem::Memo(QRectF(labelW + 100, 34, 40, 6), QString(), QStringLiteral("QRMemo2")));
    // The value labels start empty; NeedData finds them by these names, so a rename must be made
    // in both places.
    for (auto [caption2, name, y] : {std::tuple{"Total:", "vlTotal", 42}, std::tuple{"Code:", "vlCode", 48},
                                     std::tuple{"Data:", "vlData", 54}, std::tuple{"Dynamic:", "vlDynamic", 60}}) {
        detail.Add(TReportItem::Label(QRectF(0, y, labelW, 6), QLatin1String(caption2)));
        detail.Add(TReportItem::Label(QRectF(labelW, y, 60, 6), QString(), QLatin1String(name)));
    }
    report_.PageFooter().Add(TReportItem::Field(QRectF(0, 0, 180, 5), TSystemField::PageNumber, QStringLiteral("Page %d")));

    // The detail band prints one record per run. Both callbacks share this flag: BeforePrint sets
    // it, the first NeedData call clears it and fills the band, and the second call returns false.
    // Without the reset, printing the same report again would give no detail.
    auto pending = std::make_shared<bool>(true);
    report_.keepAlive.push_back(pending);
    report_.BeforePrint = [pending] {
        *pending = true;
        return true;
    };
    detail.NeedData = [this, page, pending, &detail] {
        if (!*pending)
            return false;
        *pending = false;
        // With no module selected the record is still produced, with its module fields blank.
        const TNlmObject* m = page->Selected();
        detail.SetText(QStringLiteral("NLMName"), m ? m->Name : QString());
        detail.SetText(QStringLiteral("Version"), m ? m->VersionAsStr() : QString());
        detail.SetText(QStringLiteral("Dated"), m ? ShortDate(m->Date) : QString());
        detail.SetText(QStringLiteral("Descr"), m ? m->Description : QString());
        detail.SetText(QStringLiteral("Copyr"), m ? m->Copyright : QString());
        // Names and counts go into two memos side by side, one line per tag in the same order, so
        // line n of one belongs to line n of the other. Only top-level tree items are read.
        QStringList names, counts;
        QTreeWidget* tags = page->TagList();
        for (int i = 0; i < tags->topLevelItemCount(); ++i) {
            names << tags->topLevelItem(i)->text(0);
            counts << tags->topLevelItem(i)->text(1);
        }
        detail.SetText(QStringLiteral("QRMemo1"), names.join(QLatin1Char('\n')));
        detail.SetText(QStringLiteral("QRMemo2"), counts.join(QLatin1Char('\n')));
        // The memory figures only where the page has them (lists read
        // through the agent).
        const bool memory = page->List().SourceKind() == TNlmList::FromAgent;
        // Copies the text of the page's own labels, so the report shows the figures in the same
        // format as the details pane. For other list sources the labels are not read and the
        // values stay blank.
        auto value = [&](const char* label) { return memory ? page->Details(QLatin1String(label))->text() : QString(); };
        detail.SetText(QStringLiteral("vlTotal"), value("lbl_TotalMem"));
        detail.SetText(QStringLiteral("vlCode"), value("lbl_NlmCode"));
        detail.SetText(QStringLiteral("vlData"), value("lbl_NlmData"));
        detail.SetText(QStringLiteral("vlDynamic"), value("lbl_NlmDynamic"));
        return true;
    };
}

void TRepNlmList::Bind(TNlmListForm* page)
{
    report_ = TReport();
    // The server name is fixed here, while the modules are read during printing. If the page moves
    // to another server, Bind must run again to keep the heading in step with the rows.
    header_ = QStringLiteral("Loaded NLM's on server %1").arg(GetConnServerName(page->List().Server()));
    report_.title = header_;
    report_.font = QFont(QStringLiteral("Arial"), 9);
    TReportBand& header = report_.PageHeader();
    header.SetHeight(14);
    header.Add(TReportItem::Field(QRectF(0, 0, 60, 5), TSystemField::DateTime));
    header.Add(TReportItem::Label(QRectF(0, 6, 180, 7), header_, QStringLiteral("RHeader"))
                   .WithFont(QFont(QStringLiteral("Arial"), 12, QFont::Bold)));
    TReportBand& detail = report_.Detail();
    detail.SetHeight(6);
    // Despite its name this item holds text: the module type in words.
    detail.Add(TReportItem::Label(QRectF(0, 0, 20, 5), QString(), QStringLiteral("NlmImg")));
    detail.Add(TReportItem::Label(QRectF(20, 0, 35, 5), QString(), QStringLiteral("NLMName")));
    detail.Add(TReportItem::Label(QRectF(55, 0, 20, 5), QString(), QStringLiteral("Version")));
    detail.Add(TReportItem::Label(QRectF(75, 0, 25, 5), QString(), QStringLiteral("Dated")));
    detail.Add(TReportItem::Memo(QRectF(100, 0, 80, 5), QString(), QStringLiteral("Descr")));
    report_.PageFooter().Add(TReportItem::Field(QRectF(0, 0, 180, 5), TSystemField::PageNumber, QStringLiteral("Page %d")));

    report_.BeforePrint = [this, page] {
        // Starts each run at the first module; without it a second print would begin past the end.
        // An empty list makes this return false.
        record_ = 0;
        return page->List().Count() > 0;
    };
    detail.NeedData = [this, page, &detail] {
        const QList<TNlmObject>& modules = page->List().Objects();
        // With three modules, calls one to three fill records 0 to 2 and the fourth returns false.
        // The size is checked on every call, before indexing.
        if (record_ >= modules.size())
            return false;
        // Advances the position as it takes the module, so each call must fill exactly one row.
        const TNlmObject& m = modules[record_++];
        detail.SetText(QStringLiteral("NlmImg"), QString::fromLatin1(TNlmGridModel::TypeText(m.NlmType)));
        detail.SetText(QStringLiteral("NLMName"), m.Name);
        detail.SetText(QStringLiteral("Version"), m.VersionAsStr());
        detail.SetText(QStringLiteral("Dated"), ShortDate(m.Date));
        detail.SetText(QStringLiteral("Descr"),
                       m.Copyright.isEmpty() ? m.Description : m.Description + QLatin1Char('\n') + m.Copyright);
        return true;
    };
}
