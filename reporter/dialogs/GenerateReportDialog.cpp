/*
 * Asks for a base date and a set of servers for a report. The server list is filled once, in the
 * constructor, by the lister passed in; Date and CheckedServers read the widgets when called, and
 * accept lets the dialog close with OK only if a server is ticked.
 */
#include "reporter/dialogs/GenerateReportDialog.h"

#include "trendcommon/LocalAtlasBase.h"
#include "trendcommon/ui/ListRoutines.h"

#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QVBoxLayout>

TServerLister MonitorServerLister()
{
    // The atlas is created inside the lambda, so it exists only while a listing runs.
    return [](QList<TServerName>& servers) {
        TLocalAtlasBase atlas;
        atlas.ListServers(servers);
    };
}

TPgvGenerateReportDialog::TPgvGenerateReportDialog(QWidget* parent, const TServerLister& lister) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Generate Report"));
    auto* layout = new QVBoxLayout(this);
    auto* dateLabel = new QLabel(QStringLiteral("&Base Report Date:"), this);
    date_ = new QDateTimeEdit(QDateTime::currentDateTime(), this);
    date_->setObjectName(QStringLiteral("dtpDate"));
    date_->setCalendarPopup(true);
    dateLabel->setBuddy(date_);
    auto* serversLabel = new QLabel(QStringLiteral("&Server List:"), this);
    servers_ = new QListWidget(this);
    servers_->setObjectName(QStringLiteral("cbxServers"));
    serversLabel->setBuddy(servers_);
    layout->addWidget(dateLabel);
    layout->addWidget(date_);
    layout->addWidget(serversLabel);
    layout->addWidget(servers_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // accept is virtual, so this connection reaches the override below with its check for ticked
    // servers.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    QList<TServerName> list;
    // An empty lister is allowed and leaves the list empty, in which case accept refuses OK.
    if (lister)
        lister(list);
    for (const TServerName& server : list) {
        auto* item = new QListWidgetItem(server.name, servers_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // An item shows a check box only once a check state is set; the flag alone is not enough.
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, server.id);
    }
}

QDateTime TPgvGenerateReportDialog::Date() const { return date_->dateTime(); }
void TPgvGenerateReportDialog::SetDate(const QDateTime& date) { date_->setDateTime(date); }

QList<TServerName> TPgvGenerateReportDialog::CheckedServers() const
{
    QList<TServerName> checked;
    for (const auto& [name, id] : GetCheckedItems(servers_))
        checked.append(TServerName{name, id.toInt()});
    return checked;
}

void TPgvGenerateReportDialog::accept()
{
    if (!AnyChecked(servers_)) {
        QMessageBox::critical(this, windowTitle(), QStringLiteral("Please select servers for report"));
        // Returning without the base call keeps the dialog open with its date and list as they
        // were.
        return;
    }
    QDialog::accept();
}
