/*
 * Asks for a file mask and applies it to a file list. The constructor fills the mask box with
 * defaults and then lets the stored state replace them; done() writes the state back when the
 * dialog closes. SelectByMaskDialog runs the dialog modally and passes the mask to the view only
 * after OK.
 */
#include "shell/files/views/FileMaskDlg.h"

#include "shell/files/views/FileListView.h"
#include "ui/BusyCursor.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int HistoryLength = 10;
constexpr int HelpContext = 63910;
const QString AllFiles = QStringLiteral("*.*");
} // namespace

TFileMaskDlg::TFileMaskDlg(QWidget* parent)
    : QDialog(parent), fileMask_(new TTovikComboBox(this)), all_(new QToolButton(this)),
      state_(new TxOvcComponentState(this))
{
    setObjectName(QStringLiteral("FileMaskDlg"));
    setProperty("helpContext", HelpContext);
    fileMask_->setObjectName(QStringLiteral("FileMask"));
    fileMask_->setEditable(true);
    // Keeps the combo box from adding typed text by itself; the OK handler does that through
    // AddToHistory.
    fileMask_->setInsertPolicy(QComboBox::NoInsert);
    fileMask_->setCompleter(nullptr);
    fileMask_->SetHistoryLen(HistoryLength);
    fileMask_->addItems({AllFiles, QStringLiteral("*.EXE"), QStringLiteral("*.BAT")});
    // Stands until RestoreState below, so a first use without stored values starts with "*.*".
    fileMask_->setEditText(AllFiles);
    fileMask_->setMinimumWidth(220);
    all_->setObjectName(QStringLiteral("SpeedButton1"));
    all_->setText(QStringLiteral("*"));
    connect(all_, &QToolButton::clicked, this, [this] { fileMask_->setEditText(AllFiles); });

    auto* label = new QLabel(tr("Mask:"), this);
    label->setBuddy(fileMask_);
    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QDialogButtonBox::Ok);
    ok_->setObjectName(QStringLiteral("OKBtn"));
    ok_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(ok_, &QPushButton::clicked, this, [this] {
        // Has to come before accept(), which leads to done() and the saving of the items.
        fileMask_->AddToHistory();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(fileMask_, 1);
    row->addWidget(all_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(buttons);

    state_->SetSection(QStringLiteral("Dialogs\\FileMaskDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // The part before the dot is the object name given to the box above; keep the two alike.
    state_->SetStoredProperties({QStringLiteral("FileMask.Text"), QStringLiteral("FileMask.Items")});
    // Comes last, after the box has its defaults and the storage place is set.
    state_->RestoreState();
}

TFileMaskDlg::~TFileMaskDlg() = default;

QString TFileMaskDlg::Mask() const
{
    return fileMask_->currentText();
}

void TFileMaskDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fileMask_->setFocus();
}

void TFileMaskDlg::done(int result)
{
    // Both accept() and reject() end here, so the text is stored on Cancel as well. It is saved
    // before the base class closes the dialog.
    state_->SaveState();
    QDialog::done(result);
}

bool SelectByMaskDialog(TFileListView* view, bool select)
{
    if (!view)
        return false;
    // Done before the dialog opens, so that the list is the widget that had the focus in its
    // window.
    view->setFocus();
    TFileMaskDlg dialog(view->window());
    dialog.setWindowTitle(select ? QObject::tr("Select files") : QObject::tr("Unselect files"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Created after the dialog has closed, so it covers just the selecting.
    BusyCursor busy;
    view->SelectByMask(dialog.Mask(), select);
    return true;
}
