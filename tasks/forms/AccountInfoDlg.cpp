/*
 * Collects the account a scheduled task runs as and the directory login it needs, and saves that
 * login under the task's id when OK is pressed. A caller gives the id and the run account first;
 * the first show then fills only what is still blank, from the computer, the connections and the
 * current user. Every text change, typed or set by code, runs the same chain of checks, which
 * switches OK on or off. OK repeats the checks, saves, and closes the dialog only once saving has
 * worked.
 */
#include "tasks/forms/AccountInfoDlg.h"

#include "netware/Connections.h"
#include "netware/NDSObjects.h"
#include "tasks/NWLoginSecrets.h"
#include "tasks/WinScheduler.h"
#include "tasks/forms/DirectoryPickers.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString LocalComputer = QStringLiteral("LOCAL COMPUTER");
const QString NoRunUser = QStringLiteral("Please enter user name for \"run account\"!");
const QString NoNdsAccount = QStringLiteral("Please enter information for \"eDirectory account\"!");
const QString BarInNdsAccount =
    QStringLiteral("The eDirectory user name and tree cannot hold \"|\".");
const QString BadNdsPassword = QStringLiteral(
    "The passwords for \"eDirectory account\" do not match or password is empty. Please try again.");

QLineEdit* PasswordEdit()
{
    auto* edit = new QLineEdit;
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Underscores go first and white space second, so padding on both sides of the fill is removed:
// "ACME __" becomes "ACME " and then "ACME".
QString TrimmedTree(QString tree)
{
    while (tree.endsWith(QLatin1Char('_')))
        tree.chop(1);
    return tree.trimmed();
}

} // namespace

// The scan keeps its position in iterator and ends at the first non-zero result. A connection
// whose record cannot be read is skipped and does not end the scan.
QStringList ListConnectedTrees()
{
    QStringList trees;
    std::uint32_t iterator = 0;
    ConnRef ref = 0;
    while (nwclient::ScanConnRefs(iterator, ref) == 0) {
        ConnInfoRecord record{};
        if (ReadConnInfoRecord(ref, 1, record) != 0)
            continue;
        // The length is bounded by the field's size, so a name that fills the field without a
        // terminating zero is not read past its end.
        const QString tree = TrimmedTree(QString::fromLatin1(record.treeName, qstrnlen(record.treeName, sizeof record.treeName)));
        if (!tree.isEmpty() && !trees.contains(tree))
            trees << tree;
    }
    return trees;
}

TdlgAccountInfo::TdlgAccountInfo(IKLShell* shell, QWidget* parent)
    : QDialog(parent), UserPicker([this, shell](ConnRef ref, QString& user, QString& tree) {
          return PickDirectoryObject(this, shell, ref, {QStringLiteral("user")}, QStringLiteral("Select User"), user, &tree);
      })
{
    setWindowTitle(QStringLiteral("Account information"));
    setMinimumWidth(400);
    auto* layout = new QVBoxLayout(this);

    auto* run = new QGroupBox(QStringLiteral(" Run account information "));
    auto* runForm = new QFormLayout(run);
    ntUser_ = new QLineEdit;
    runForm->addRow(QStringLiteral("User name:"), ntUser_);
    domains_ = new QComboBox;
    domains_->setEditable(true);
    runForm->addRow(QStringLiteral("Domain:"), domains_);
    layout->addWidget(run);

    auto* nds = new QGroupBox(QStringLiteral(" NDS account "));
    auto* ndsForm = new QFormLayout(nds);
    tree_ = new QComboBox;
    tree_->setEditable(true);
    ndsForm->addRow(QStringLiteral("Tree:"), tree_);
    auto* userRow = new QHBoxLayout;
    nwUser_ = new QLineEdit;
    browse_ = new QToolButton;
    browse_->setText(QStringLiteral("..."));
    userRow->addWidget(nwUser_, 1);
    userRow->addWidget(browse_);
    ndsForm->addRow(QStringLiteral("User name:"), userRow);
    nwPass_ = PasswordEdit();
    ndsForm->addRow(QStringLiteral("Password:"), nwPass_);
    nwPassConf_ = PasswordEdit();
    ndsForm->addRow(QStringLiteral("Confirm password:"), nwPassConf_);
    layout->addWidget(nds);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons_);
    // The fields are blank and their signals not yet connected, so the starting state is set by
    // hand. buttons_ must exist before this call.
    OkButton()->setEnabled(false);

    for (QLineEdit* edit : {ntUser_, nwUser_, nwPass_, nwPassConf_})
        connect(edit, &QLineEdit::textChanged, this, [this] { Validate(); });
    for (QComboBox* box : {domains_, tree_})
        connect(box, &QComboBox::currentTextChanged, this, [this] { Validate(); });
    connect(browse_, &QToolButton::clicked, this, &TdlgAccountInfo::BrowseUser);
    connect(buttons_, &QDialogButtonBox::accepted, this, &TdlgAccountInfo::StoreLogin);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QPushButton* TdlgAccountInfo::OkButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

// Call this before the dialog is shown: the login loaded here then counts as filled in, and
// FillLists leaves it alone. The password fields stay blank, so the user has to enter the password
// again before OK is enabled.
void TdlgAccountInfo::SetTaskId(const QString& taskId)
{
    taskId_ = taskId;
    if (taskId.isEmpty())
        return;
    TNWLoginSecrets secrets;
    secrets.SetTaskId(taskId);
    try {
        secrets.Load();
    } catch (const std::exception&) {
        // An unreadable store shows empty fields; the defaults fill them.
    }
    nwUser_->setText(secrets.User);
    tree_->setEditText(secrets.Tree);
}

// "CORP\anna" has its backslash at index 4, giving domain "CORP" and user "anna". A bare "anna"
// gives index -1, and the whole text is the user.
void TdlgAccountInfo::SetRunAccount(const QString& account)
{
    const qsizetype slash = account.indexOf(QLatin1Char('\\'));
    const QString domain = slash < 0 ? GetComputerDisplayName() : account.left(slash);
    ntUser_->setText(slash < 0 ? account : account.mid(slash + 1));
    bool listed = false;
    // Case is ignored, so "corp" does not become a second entry beside "CORP".
    for (int i = 0; i < domains_->count(); ++i)
        listed = listed || domains_->itemText(i).compare(domain, Qt::CaseInsensitive) == 0;
    if (!listed)
        domains_->addItem(domain);
    // Needed for a listed domain too, since nothing has selected it yet; the box then shows the
    // caller's own spelling.
    domains_->setEditText(domain);
}

QString TdlgAccountInfo::GetRunAccount() const
{
    const QString domain = domains_->currentText();
    if (domain.isEmpty() || domain == LocalComputer)
        return ntUser_->text();
    return domain + QLatin1Char('\\') + ntUser_->text();
}

bool TdlgAccountInfo::Execute()
{
    return exec() == QDialog::Accepted;
}

// Each group of fields is looked at only when the one before it passed, so the tool tips of later
// groups keep their last text until their turn comes.
bool TdlgAccountInfo::Validate()
{
    const auto hint = [](std::initializer_list<QWidget*> widgets, const QString& text) {
        for (QWidget* widget : widgets)
            widget->setToolTip(text);
    };
    bool passes = true;
    // In order, stopping at the first that fails.
    if (ntUser_->text().isEmpty()) {
        hint({ntUser_}, NoRunUser);
        passes = false;
    } else {
        hint({ntUser_}, {});
    }
    if (passes) {
        const QString user = nwUser_->text();
        const QString tree = tree_->currentText();
        if (user.isEmpty() || tree.isEmpty() || user.contains(QLatin1Char('|')) || tree.contains(QLatin1Char('|'))) {
            // Emptiness is reported before the bar: an empty user with the tree "A|B" gets the
            // message about missing information.
            hint({nwUser_, tree_}, user.isEmpty() || tree.isEmpty() ? NoNdsAccount : BarInNdsAccount);
            passes = false;
        } else {
            hint({nwUser_, tree_}, {});
        }
    }
    if (passes) {
        // Testing one field for emptiness is enough, because the other must equal it.
        if (nwPass_->text().isEmpty() || nwPass_->text() != nwPassConf_->text()) {
            hint({nwPass_, nwPassConf_}, BadNdsPassword);
            passes = false;
        } else {
            hint({nwPass_, nwPassConf_}, {});
        }
    }
    OkButton()->setEnabled(passes);
    return passes;
}

void TdlgAccountInfo::FillLists()
{
    // Set before the work starts, so a part that fails is not tried again on the next show.
    filled_ = true;
    // Each part on its own: what cannot be read (no client, no
    // connection) stays empty and the rest is still filled.
    const auto quietly = [](auto&& part) {
        try {
            part();
        } catch (const std::exception&) {
        }
    };
    quietly([this] {
        // A user timer runs on this computer: its name is the one domain.
        const QString host = GetComputerDisplayName();
        // Read before clear(), which also wipes the text of an editable box.
        const QString domain = domains_->currentText();
        domains_->clear();
        domains_->addItem(host);
        domains_->setEditText(domain.isEmpty() ? host : domain);
    });
    quietly([this] {
        // The trees are read before the box is touched, so an exception here leaves its content as
        // it was.
        QStringList trees = ListConnectedTrees();
        trees.sort(Qt::CaseInsensitive);
        const QString tree = tree_->currentText();
        tree_->clear();
        tree_->addItems(trees);
        // Adding items can put the first one into the edit field, so the earlier text is written
        // back. With none, "beta" and "Alpha" are sorted without regard to case and "Alpha" is
        // offered.
        tree_->setEditText(tree.isEmpty() && !trees.isEmpty() ? trees.first() : tree);
    });
    quietly([this] {
        // Runs after the domain list was rebuilt, because SetRunAccount may add a domain that
        // clear() would remove. An account given earlier is kept.
        if (ntUser_->text().isEmpty()) {
            const QString account = CurrentUserAccount();
            if (!account.isEmpty())
                SetRunAccount(account);
        }
    });
    quietly([this] {
        const ConnRef primary = PrimaryConnRef();
        ConnInfoRecord record{};
        // This return leaves only the lambda; the closing Validate still runs.
        if (!primary || ReadConnInfoRecord(primary, 1, record) != 0)
            return;
        if (nwUser_->text().isEmpty() && record.userId != 0)
            nwUser_->setText(GetObjectFullNameByRef(primary, record.userId));
        // Still empty here only when neither a stored login nor the connection list supplied a
        // tree.
        if (tree_->currentText().isEmpty())
            tree_->setEditText(TrimmedTree(GetConnTreeName(primary)));
    });
    // Setting a text to its present value emits no signal, so the checks are run once more for the
    // final state.
    Validate();
}

void TdlgAccountInfo::showEvent(QShowEvent* event)
{
    // Calling FillLists directly beforehand also counts, and showing then does not fill again.
    if (!filled_)
        FillLists();
    QDialog::showEvent(event);
}

void TdlgAccountInfo::BrowseUser()
{
    const ConnRef primary = PrimaryConnRef();
    if (!primary || !UserPicker)
        return;
    QString user;
    QString tree;
    // A cancelled picker leaves both fields alone. User and tree are set together because the name
    // belongs to that tree.
    if (UserPicker(primary, user, tree)) {
        nwUser_->setText(user);
        tree_->setEditText(tree);
    }
}

// Without a task id nothing is saved and the dialog is simply accepted; the caller can still read
// the fields.
void TdlgAccountInfo::StoreLogin()
{
    if (!Validate())
        return;
    if (!taskId_.isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            TNWLoginSecrets secrets;
            secrets.SetTaskId(taskId_);
            secrets.Tree = tree_->currentText();
            secrets.User = nwUser_->text();
            secrets.Password = nwPass_->text();
            secrets.Save();
        } catch (const std::exception& e) {
            // Override cursors are stacked, so each way out must restore exactly once. Here it
            // happens before the message box, which would otherwise show the wait cursor.
            QApplication::restoreOverrideCursor();
            // Not stored: the task could not log in, so the dialog stays.
            QMessageBox::critical(this, windowTitle(), QString::fromUtf8(e.what()));
            return;
        }
        QApplication::restoreOverrideCursor();
    }
    accept();
}
