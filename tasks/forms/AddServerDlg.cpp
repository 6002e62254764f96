/*
 * Asks for one server name, which can be typed, chosen from the connection list or taken from a
 * directory picker. All three ways end in the text of the same editable box, and ServerName reads
 * the result from there. The list is refreshed at each show, not in the constructor.
 */
#include "tasks/forms/AddServerDlg.h"

#include "shell/NWConnRefBox.h"
#include "tasks/forms/DirectoryPickers.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TAddServerDlg::TAddServerDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), PickServerObject([shell](QWidget* owner) { return PickDirectoryServer(owner, shell); }), servers_(new TNWConnRefBox(this)), browse_(new QPushButton(QStringLiteral("..."), this))
{
    setWindowTitle(tr("Add server"));
    servers_->MustBeLogged = true;
    servers_->ShowMessages = false;
    servers_->setEditable(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Enter server name:"), this), 0, 0, 1, 2);
    grid->addWidget(servers_, 1, 0);
    grid->addWidget(browse_, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &TAddServerDlg::Browse);
}

void TAddServerDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    try {
        servers_->RefreshList();
    } catch (const std::exception&) {
        // Without a NetWare client the name is typed in.
    }
    // Runs at every show, so a text left from an earlier run is replaced by the first listed
    // server. With an empty list the text stays.
    if (servers_->count() > 0)
        servers_->setEditText(servers_->itemText(0));
}

void TAddServerDlg::Browse()
{
    if (!PickServerObject)
        return;
    const QString name = PickServerObject(this);
    // "FS1.Servers.Acme" gives "FS1". An empty name means the picker was cancelled, and the box
    // keeps its text.
    if (!name.isEmpty())
        servers_->setEditText(name.section(u'.', 0, 0));
}

QString TAddServerDlg::ServerName() const
{
    // The result can be empty, because OK does not depend on the text; callers have to expect
    // that.
    return servers_->currentText().trimmed();
}

bool TAddServerDlg::Execute()
{
    return exec() == QDialog::Accepted;
}
