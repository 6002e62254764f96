/*
 * Runs a modal login form that switches between a tree layout and a bindery layout with a server
 * label. The Execute methods load the fields and call Run, which shows the window and blocks in a
 * local event loop until Finish, reached from the buttons, the keys or the close box, stores the
 * result and ends that loop. OK first hands the entries to the checker, if one is set. Run copies
 * the fields out only after a confirmed end, so a cancelled login leaves the caller's strings as
 * they were.
 */
#include "ui/NWPassDlg.h"

#include "ui/BusyCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Gives the trimmed names in case-insensitive order without blanks or doubles: " corp", "Beta" and
// "CORP" come back as "Beta" and one of the two spellings. Which spelling stays is open, because
// std::sort promises no order between equal names.
QStringList SortedUnique(QStringList trees)
{
    for (QString& tree : trees)
        tree = tree.trimmed();
    // Trimming came first, so names made of spaces alone are empty by now and go too.
    trees.removeAll(QString());
    std::sort(trees.begin(), trees.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // std::unique drops only neighbours that match, so it needs the sort above with the same
    // case-blind comparison.
    trees.erase(std::unique(trees.begin(), trees.end(),
                            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                trees.end());
    return trees;
}

} // namespace

TNWPassDlg::TNWPassDlg(QWidget* owner) : TTransparentForm(owner)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Enter eDirectory user name and password"));
    setObjectName(QStringLiteral("NWPassDlg"));

    edTree = new QComboBox(this);
    edTree->setObjectName(QStringLiteral("edTree"));
    edTree->setEditable(true);
    // Without this, Enter in the box would add the typed text to the list.
    edTree->setInsertPolicy(QComboBox::NoInsert);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    lbServer = new QLabel(this);
    lbServer->setObjectName(QStringLiteral("lbServer"));

    auto* fields = new QGridLayout;
    const auto addRow = [&](int row, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        fields->addWidget(label, row * 2, 0);
        fields->addWidget(field, row * 2 + 1, 0);
        return label;
    };
    fields->addWidget(lbServer, 0, 0);
    treeLabel_ = addRow(1, QStringLiteral("&eDirectory Tree:"), edTree);
    // The caption is empty here because ShowForm sets it for the layout in use.
    nameLabel_ = addRow(2, QString(), edName);
    addRow(3, QStringLiteral("&Password:"), edPassword);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(360);

    connect(edName, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(edTree, &QComboBox::currentTextChanged, this, [this] { UpdateOkButton(); });
    // Only the user's own typing counts as an edit; the asterisks do not.
    connect(edPassword, &QLineEdit::textEdited, this, [this] { passwordEdited_ = true; });
    // A login that fails the check and that the user does not keep ends
    // the dialog unconfirmed.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // A refused bindery login does not reach Finish, so the event loop in Run simply goes on.
        if (!bindery_)
            Finish(CheckCredentials());
        else if (CheckBinderyCredentials())
            Finish(true);
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { Finish(false); });
    ShowForm(false);
}

void TNWPassDlg::ShowForm(bool bindery)
{
    // Set before UpdateOkButton below, which reads it to decide whether a tree is required.
    bindery_ = bindery;
    setWindowTitle(bindery ? QStringLiteral("Enter bindery user name and password")
                           : QStringLiteral("Enter eDirectory user name and password"));
    nameLabel_->setText(bindery ? QStringLiteral("&User Name:")
                                : QStringLiteral("&User Name (eDirectory name with full context):"));
    treeLabel_->setVisible(!bindery);
    edTree->setVisible(!bindery);
    lbServer->setVisible(bindery);
    UpdateOkButton();
}

TNWPassDlg::~TNWPassDlg()
{
    if (loop_)
        loop_->exit();
}

// Looks at the name box, so callers fill edName first: with a user name and an empty preset the
// mask appears, with both empty the box stays blank.
void TNWPassDlg::SetPassword(const QString& password)
{
    presetPassword_ = password;
    const bool mask = !edName->text().isEmpty() || !password.isEmpty();
    edPassword->setText(mask ? MaskText() : QString());
    // setText does not emit textEdited, so an edit flag left from earlier use has to be cleared
    // here.
    passwordEdited_ = false;
}

QString TNWPassDlg::GetPassword() const
{
    return passwordEdited_ ? edPassword->text() : presetPassword_;
}

void TNWPassDlg::FillTrees()
{
    // Set even without a lister, so that showEvent does not ask again.
    treesFilled_ = true;
    if (!treeLister_)
        return;
    const BusyCursor busy;
    // Read before clear(), which also empties the edit text.
    const QString typed = edTree->currentText();
    edTree->clear();
    edTree->addItems(SortedUnique(treeLister_()));
    // MatchFixedString ignores case: a typed "corp " selects "CORP" from the list. An empty text
    // takes entry 0 if there is one, and a name that is not in the list stays as typed.
    const int index = typed.isEmpty() ? 0 : edTree->findText(typed.trimmed(), Qt::MatchFixedString);
    if (index >= 0 && edTree->count() > 0)
        edTree->setCurrentIndex(index);
    else
        edTree->setEditText(typed);
}

void TNWPassDlg::UpdateOkButton()
{
    const bool tree = bindery_ || !edTree->currentText().trimmed().isEmpty();
    OKBtn->setEnabled(!edName->text().trimmed().isEmpty() && tree);
}

bool TNWPassDlg::CheckCredentials()
{
    if (!checker_)
        return true;
    // The inner block ends the busy cursor before the message box opens.
    QString error;
    {
        const BusyCursor busy;   // the check is a login to the tree
        error = checker_(edTree->currentText().trimmed(), edName->text().trimmed(), GetPassword());
    }
    if (error.isEmpty())
        return true;
    const QString question =
        QStringLiteral("Error checking name and password (%1).\rDo you want to save credentials anyway?").arg(error);
    QString shown = question;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // No is the default button, so a quick Enter does not keep a login that failed.
    return QMessageBox::question(this, windowTitle(), shown, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

bool TNWPassDlg::CheckBinderyCredentials()
{
    if (!checker_)
        return true;
    QString error;
    {
        const BusyCursor busy;   // the check is a login to the server
        error = checker_(QString(), edName->text().trimmed(), GetPassword());
    }
    if (error.isEmpty())
        return true;
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("Can't log in to %1 as %2: %3")
                             .arg(lbServer->property("server").toString(), edName->text().trimmed(), error));
    // The whole entry is selected so that typing replaces it, asterisks included.
    edPassword->selectAll();
    edPassword->setFocus();
    return false;
}

bool TNWPassDlg::Execute(QString& tree, QString& user, QString& password)
{
    ShowForm(false);
    edTree->setEnabled(true);
    // FillTrees reads this text to choose the entry, so it has to be set first.
    edTree->setEditText(tree);
    FillTrees();
    edName->setText(user);
    SetPassword(password);
    return Run(tree, user, password);
}

bool TNWPassDlg::ExecuteFor(const QString& tree, QString& user, QString& password)
{
    ShowForm(false);
    edTree->clear();
    edTree->addItem(tree);
    edTree->setCurrentIndex(0);
    edTree->setEnabled(false);
    treesFilled_ = true;
    edName->setText(user);
    SetPassword(password);
    // Run writes the tree back, but the caller's is const, so a copy takes it.
    QString chosen = tree;
    return Run(chosen, user, password);
}

bool TNWPassDlg::ExecuteForBindery(const QString& serverName, QString& user, QString& password)
{
    edTree->clear();
    treesFilled_ = true;   // no tree to choose
    // The bare name is kept for the error message, since the label's text carries a prefix.
    lbServer->setProperty("server", serverName);
    lbServer->setText(QStringLiteral("Server: %1").arg(serverName));
    ShowForm(true);
    edName->setText(user);
    SetPassword(password);
    QString noTree;
    return Run(noTree, user, password);
}

bool TNWPassDlg::Run(QString& tree, QString& user, QString& password)
{
    if (loop_)
        return false;   // already shown
    // Stays false until Finish(true), so a loop that ends in another way, such as on application
    // quit, counts as Cancel.
    confirmed_ = false;
    UpdateOkButton();
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
    (edName->text().isEmpty() ? edName : edPassword)->setFocus();
    QEventLoop loop;
    // Finish ends the loop through this pointer. It is cleared right after exec because the loop
    // lives on this stack frame.
    loop_ = &loop;
    loop.exec(QEventLoop::DialogExec);
    loop_ = nullptr;
    hide();
    if (!confirmed_)
        return false;
    tree = edTree->currentText().trimmed();
    user = edName->text().trimmed();
    // Tree and user are trimmed, but spaces in a password count and stay.
    password = GetPassword();
    return true;
}

// Without a running loop this only stores the result.
void TNWPassDlg::Finish(bool confirmed)
{
    confirmed_ = confirmed;
    if (loop_)
        loop_->exit();
}

void TNWPassDlg::showEvent(QShowEvent* event)
{
    TTransparentForm::showEvent(event);
    if (!treesFilled_ && edTree->count() == 0) {
        // Paints the form at once, so that it does not stand blank while the lister works.
        repaint();
        FillTrees();
    }
}

void TNWPassDlg::closeEvent(QCloseEvent* event)
{
    Finish(false);
    TTransparentForm::closeEvent(event);
}

void TNWPassDlg::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // click() emits the same signal as the mouse, so the keys share the buttons' handlers.
        CancelBtn->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (OKBtn->isEnabled())
            OKBtn->click();
        // Enter is used up even while OK is disabled and does not reach the base class.
        return;
    default:
        TTransparentForm::keyPressEvent(event);
    }
}

namespace {

// Owned by owner, stay-on-top and centred on the screen.
void PlaceLoginDialog(TNWPassDlg& dialog, QWidget* owner)
{
    // Has to come before the dialog is shown, because changing a window flag hides a visible
    // widget.
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The size must be settled before the frame is centred.
    dialog.adjustSize();
    // Without an owner the primary screen is used; with no screen at all the position is left
    // alone.
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = dialog.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        dialog.move(frame.topLeft());
    }
}

} // namespace

// Blocks until the dialog ends; user and password change only when it returns true.
bool RunNWLoginDialog(QWidget* owner, const QString& tree, QString& user, QString& password,
                      const TNWPassDlg::TreeLister& lister, const TNWPassDlg::CredentialChecker& checker)
{
    TNWPassDlg dialog(owner);
    dialog.SetTreeLister(lister);
    dialog.SetCredentialChecker(checker);
    PlaceLoginDialog(dialog, owner);
    return dialog.ExecuteFor(tree, user, password);
}

// Works like RunNWLoginDialog but takes no lister, since the bindery form hides the tree box and
// marks it as filled.
bool RunBinderyLoginDialog(QWidget* owner, const QString& serverName, QString& user, QString& password,
                           const TNWPassDlg::CredentialChecker& checker)
{
    TNWPassDlg dialog(owner);
    dialog.SetCredentialChecker(checker);
    PlaceLoginDialog(dialog, owner);
    return dialog.ExecuteForBindery(serverName, user, password);
}
