/*
 * Runs a modal picker that turns a choice in the object browser into an object id. Execute sets
 * the dialog up through Prepare, runs the modal loop, and on OK hands over to TakeChoice;
 * SelectObject wraps this for callers who also want the name. The methods share connRef_: Prepare
 * sets it, ChooseTree replaces it, and TakeChoice looks the chosen name up on it, so the id
 * belongs to the connection last bound and not necessarily to the one the caller passed.
 */
#include "tasks/forms/GetUserDlg.h"

#include "shell/directory/NDSObjectwin.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "platform/CodePages.h"
#include "tasks/TreeNames.h"
#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

TGetUserDlg::TGetUserDlg(IKLShell* shell, QWidget* parent)
    : QDialog(parent), trees_(new QComboBox(this)), browser_(new TNDSObjectwin(shell, this)), path_(new QLabel(this)),
      subdirs_(new QCheckBox(tr("Set for all subdirectories and files"), this)), state_(new TxOvcComponentState(this))
{
    setProperty("helpContext", HelpContext);
    browser_->setObjectName(QStringLiteral("NDSObjectWin"));
    browser_->SetMultiSelect(true);
    browser_->SetSelectContainers(true);
    browser_->SetClassFilter({QStringLiteral("user"), QStringLiteral("NCP server"), QStringLiteral("server")});
    browser_->SetExcludeObjects({QStringLiteral("[Public]"), QStringLiteral("[Root]")});
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmDirectory);
    browser_->SetShowStatusLine(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Select NDS Tree:"), this));
    layout->addWidget(trees_);
    layout->addWidget(browser_, 1);
    layout->addWidget(path_);
    layout->addWidget(subdirs_);
    layout->addWidget(buttons);
    path_->hide();
    subdirs_->hide();
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // textActivated fires on a user's choice, not on setCurrentIndex, so the selection made in
    // showEvent does not swap the caller's connection for another one of the same tree.
    connect(trees_, &QComboBox::textActivated, this, &TGetUserDlg::ChooseTree);

    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    state_->SetSection(QStringLiteral("Dialogs\\SelectObjectDlg"));
    state_->SetActive(true);
}

TGetUserDlg::~TGetUserDlg()
{
    name_.clear();
}

void TGetUserDlg::Prepare(qint64 connRef, const QString& caption, bool hideSubdirOption, const QString& initialName,
                          const QString& path)
{
    setWindowTitle(caption);
    subdirs_->setVisible(!hideSubdirOption);
    connRef_ = connRef;
    path_->setText(path);
    path_->setVisible(!path.isEmpty());
    name_ = initialName;
    browser_->SetPrefDisplayMode(TDSDisplayMode::dsdmTree);
    // With a zero or negative reference the browser is not rebound, and TakeChoice returns -1
    // unless ChooseTree finds a connection first.
    if (connRef_ > 0)
        browser_->SetConnRef(ConnRef(connRef_));

    QString context = GetDefaultNDSContext();
    QString name = initialName;
    // A bracketed name such as [Root] is browsed with an empty context and is not looked up.
    if (name.startsWith(u'[')) {
        context.clear();
    } else if (!name.isEmpty() && connRef_ > 0) {
        ConnHandleScope conn{ConnRef(connRef_)};
        if (conn.isOpen()) {
            const std::uint32_t id = GetObjectID(conn.handle(), name);
            // 0xFFFFFFFF means the name was not found; the default context and the name as given
            // then stay in use.
            if (id != 0xFFFFFFFF) {
                const QString full = GetObjectFullName(conn.handle(), id);
                // A full name ADMIN.SALES.ACME gives the name ADMIN and the context SALES.ACME.
                // Without a dot there is no context to split off.
                if (full.contains(u'.')) {
                    context = full.section(u'.', 1);
                    name = full.section(u'.', 0, 0);
                }
            }
        }
    }
    startContext_ = context;
    startName_ = name;
    browser_->BrowseContext(context, name);
}

void TGetUserDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    browser_->setFocus();
    trees_->clear();
    trees_->addItems(ListTreeNames());
    trees_->setEnabled(trees_->count() > 0);
    if (connRef_ <= 0) {
        trees_->setCurrentIndex(trees_->count() > 0 ? 0 : -1);
    } else {
        const int at = trees_->findText(GetConnRefTree(ConnRef(connRef_)));
        if (at >= 0)
            trees_->setCurrentIndex(at);
    }
}

void TGetUserDlg::ChooseTree(const QString& tree)
{
    const qint64 ref = FindConnRefByTree(tree);
    // A tree with no connection leaves the current binding alone. Otherwise connRef_ and the
    // browser must change together, because TakeChoice resolves the browser's names on connRef_.
    if (ref <= 0)
        return;
    connRef_ = ref;
    browser_->SetConnRef(ConnRef(ref));
}

std::int64_t TGetUserDlg::TakeChoice()
{
    const auto selected = browser_->GetSelectedObjects();
    if (selected.isEmpty() || connRef_ <= 0)
        return -1;
    // The browser allows several objects to be selected, but the first one alone is taken.
    name_ = selected.first().first;
    ConnHandleScope conn{ConnRef(connRef_)};
    if (!conn.isOpen())
        return -1;
    const std::uint32_t id = GetObjectID(conn.handle(), name_);
    // The unsigned id is widened to 64 bits, so a high id such as 0x80000001 comes back as
    // 2147483649 and cannot be mistaken for -1.
    return id == 0xFFFFFFFF ? -1 : std::int64_t(id);
}

std::int64_t TGetUserDlg::Execute(qint64 connRef, const QString& caption, bool hideSubdirOption,
                                  const QString& initialName, const QString& path)
{
    Prepare(connRef, caption, hideSubdirOption, initialName, path);
    if (exec() != QDialog::Accepted) {
        // Prepare put the initial name here, so a cancelled dialog would otherwise report it as
        // chosen.
        name_.clear();
        return -1;
    }
    return TakeChoice();
}

bool TGetUserDlg::SelectObject(qint64 connRef, const QString& caption, QString& name, std::int64_t& objectId,
                               const QString& initialName)
{
    objectId = Execute(connRef, caption, true, initialName, QString());
    // name_ is set before the id lookup and can hold a name that did not resolve, so the id
    // decides whether the caller gets it.
    name = objectId == -1 ? QString() : name_;
    return objectId != -1;
}
