/*
 * Builds a three-tab dialog for console commands, a module name with parameters, or an NCF name,
 * and keeps the two name combos filled from a server folder. Switching to the module or NCF tab
 * lists the matching files of ServerFolder, so that folder must be set before SetActivePage is
 * called. Both browse buttons share one routine that runs a file chooser and writes the chosen
 * name into their combo. OK only closes the dialog; the caller reads the fields afterwards.
 */
#include "console/pages/nlm/NlmLoadDlg.h"

#include "console/pages/nlm/ServerFileDlg.h"
#include "netware/filescore/DirectoryListing.h"
#include "ui/BusyCursor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// BrowseNlm and BrowseNcf pass positions in this list (0 and 1), so the order here must match
// them.
const QStringList LoadFilters = {QStringLiteral("NLM Modules|*.NLM"), QStringLiteral("NCF Files|*.NCF")};

} // namespace

void MakeUpperCaseCombo(QComboBox* combo)
{
    // lineEdit() is null until the combo is editable, so this must come first.
    combo->setEditable(true);
    // textEdited fires for the user's edits but not for setText, so the correction below does not
    // call this handler again.
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        QLineEdit* edit = combo->lineEdit();
        // setText moves the cursor to the end. Restoring it lets the user type in the middle of a
        // name: "SRVER" with "e" typed after the S keeps the cursor at 2.
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

TNLMLoadDlg::TNLMLoadDlg(int connRef, QWidget* parent) : QDialog(parent), connRef_(connRef)
{
    setWindowTitle(QStringLiteral("Load/Execute"));
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("CmdPages"));

    auto* cmdSheet = new QWidget(pages_);
    auto* cmdLayout = new QVBoxLayout(cmdSheet);
    cmdLayout->addWidget(new QLabel(QStringLiteral("Console commands to execute:"), cmdSheet));
    memo_ = new QPlainTextEdit(cmdSheet);
    memo_->setObjectName(QStringLiteral("CmdMemo"));
    // The filter sees Escape before the text box does; see eventFilter.
    memo_->installEventFilter(this);
    cmdLayout->addWidget(memo_);

    auto* nlmSheet = new QWidget(pages_);
    auto* nlmLayout = new QFormLayout(nlmSheet);
    nlmName_ = new QComboBox(nlmSheet);
    nlmName_->setObjectName(QStringLiteral("EdNLMName"));
    MakeUpperCaseCombo(nlmName_);
    auto* browseNlm = new QPushButton(QStringLiteral("..."), nlmSheet);
    browseNlm->setObjectName(QStringLiteral("btnOpenNlm"));
    auto* nlmRow = new QHBoxLayout;
    nlmRow->addWidget(nlmName_, 1);
    nlmRow->addWidget(browseNlm);
    nlmLayout->addRow(QStringLiteral("Module to load"), nlmRow);
    nlmParams_ = new QLineEdit(nlmSheet);
    nlmParams_->setObjectName(QStringLiteral("EdNLmParams"));
    nlmLayout->addRow(QStringLiteral("Parameters"), nlmParams_);

    auto* ncfSheet = new QWidget(pages_);
    auto* ncfLayout = new QFormLayout(ncfSheet);
    ncfName_ = new QComboBox(ncfSheet);
    ncfName_->setObjectName(QStringLiteral("EdNCFName"));
    MakeUpperCaseCombo(ncfName_);
    auto* browseNcf = new QPushButton(QStringLiteral("..."), ncfSheet);
    browseNcf->setObjectName(QStringLiteral("btnOpenNCF"));
    auto* ncfRow = new QHBoxLayout;
    ncfRow->addWidget(ncfName_, 1);
    ncfRow->addWidget(browseNcf);
    ncfLayout->addRow(QStringLiteral("NCF Name"), ncfRow);

    // Tabs must be added in the order of the Page enum, because indexes are cast to Page and back.
    pages_->addTab(cmdSheet, QStringLiteral("Commands"));
    cmdSheet->setProperty("helpContext", 13321);
    nlmSheet->setProperty("helpContext", 13323);
    ncfSheet->setProperty("helpContext", 13322);
    pages_->addTab(nlmSheet, QStringLiteral("NLM"));
    pages_->addTab(ncfSheet, QStringLiteral("NCF"));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the tabs are added, since adding the first one already changes the current
    // index.
    connect(pages_, &QTabWidget::currentChanged, this, &TNLMLoadDlg::PageChanged);
    connect(browseNlm, &QPushButton::clicked, this, &TNLMLoadDlg::BrowseNlm);
    connect(browseNcf, &QPushButton::clicked, this, &TNLMLoadDlg::BrowseNcf);
}

void TNLMLoadDlg::SetActivePage(Page page)
{
    // setCurrentIndex emits nothing when the page is already current, so the names are then listed
    // by a direct call.
    if (pages_->currentIndex() == int(page))
        PageChanged(int(page));
    else
        pages_->setCurrentIndex(int(page));
}

TNLMLoadDlg::Page TNLMLoadDlg::ActivePage() const
{
    return Page(pages_->currentIndex());
}

void TNLMLoadDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (ActivePage() == CommandsPage)
        memo_->setFocus();
}

bool TNLMLoadDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the command box closes the dialog as Cancel does; returning true keeps the key
    // from the box.
    if (watched == memo_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TNLMLoadDlg::PageChanged(int index)
{
    // The Commands page, or index -1, has no name list and leaves without asking the server.
    QComboBox* target = index == NlmPage ? nlmName_ : index == NcfPage ? ncfName_ : nullptr;
    if (!target)
        return;
    const QString mask = index == NlmPage ? QStringLiteral("*.NLM") : QStringLiteral("*.NCF");
    BusyCursor busy;
    QStringList names;
    try {
        if (!ListServerDirectory(static_cast<std::uint32_t>(connRef_), mask, ServerFolder, names))
            return; // the list is replaced only when the listing succeeds
    } catch (const std::exception&) {
        // An exception counts as a failed listing: no message, and the combo keeps its old names
        // and text.
        return;
    }
    names.sort(Qt::CaseInsensitive);
    // clear() and addItems() both change the edit text, the latter by selecting the first name.
    // Saving the text keeps a half-typed name, or an empty field, as the user left it.
    const QString typed = target->currentText();
    target->clear();
    target->addItems(names);
    target->setEditText(typed);
}

void TNLMLoadDlg::Browse(QComboBox* target, int filter)
{
    TServerFileDlg chooser(connRef_, LoadFilters, this);
    chooser.SetFilterIndex(filter);
    // BrowseFolder is shared by both buttons, so browsing for an NCF file starts where the last
    // module was chosen.
    chooser.SetFolder(BrowseFolder.isEmpty() ? ServerFolder : BrowseFolder);
    const int result = RunChooser ? RunChooser(chooser) : chooser.exec();
    if (result != QDialog::Accepted)
        return;
    // Reached only on acceptance: a cancelled chooser changes neither the folder nor the name.
    BrowseFolder = chooser.Folder();
    target->setEditText(chooser.FileName());
}

void TNLMLoadDlg::BrowseNlm()
{
    Browse(nlmName_, 0);
}

void TNLMLoadDlg::BrowseNcf()
{
    Browse(ncfName_, 1);
}
