/*
 * Builds the page's dialogs and keeps track of the user windows. The progress dialog does its work
 * itself: showing it queues Clear, which runs the whole clearing and then closes the dialog. The
 * other two dialogs only collect input for the caller to read after exec. User windows are not
 * modal and delete themselves on closing, so TUserInfoForms holds them through QPointer and finds
 * them by window title.
 */
#include "console/pages/connections/ConnDialogs.h"

#include "netware/ConnectionActions.h"
#include "netware/NDSAttributes.h"
#include "netware/NDSContext.h"
#include "netware/NDSObjects.h"
#include "netware/client/DirectoryClient.h"
#include "ui/ComponentState.h"
#include "ui/TovikComboBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

// --- TClrConnProgressDlg ---------------------------------------------------

TClrConnProgressDlg::TClrConnProgressDlg(std::uint32_t connRef, QWidget* parent)
    : QDialog(parent), connRef_(connRef), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("ClrConnProgressDlg"));
    setWindowTitle(tr("Clearing..."));
    label_->setMinimumWidth(260);
    auto* abort = new QPushButton(tr("Abort"), this);
    abort->setObjectName(QStringLiteral("AbortButton"));
    // Only sets the flag; the running Clear notices it at its next progress call.
    connect(abort, &QPushButton::clicked, this, [this] { abort_ = true; });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(abort, 0, Qt::AlignCenter);
}

void TClrConnProgressDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, but the clearing must start only once.
    if (started_)
        return;
    started_ = true;
    abort_ = false;
    // After the dialog has been drawn.
    QTimer::singleShot(0, this, &TClrConnProgressDlg::Clear);
}

void TClrConnProgressDlg::Clear()
{
    // Clear runs in the GUI thread and blocks it, so the progress call handles waiting events
    // itself. Without that the label would not repaint and a click on Abort would not arrive.
    failures_ = ClearInactiveConnections(connRef_, [this](const QString& text) {
        label_->setText(text);
        QApplication::processEvents();
        return !abort_;
    });
    // Accepts after an abort too, so the dialog's result does not tell the two apart; Aborted()
    // does.
    accept();
}

// --- TClrInactiveDlg -------------------------------------------------------

TClrInactiveDlg::TClrInactiveDlg(QWidget* parent)
    : QDialog(parent), timeCnt_(new QSpinBox(this)), clrOpen_(new QCheckBox(tr("Clear even station has files open"), this))
{
    setObjectName(QStringLiteral("ClrInactiveDlg"));
    setWindowTitle(tr("Clear inactive connections"));
    timeCnt_->setObjectName(QStringLiteral("TimeCnt"));
    // The minimum of 1 keeps a limit of zero minutes from being entered.
    timeCnt_->setRange(1, 65535);
    timeCnt_->setValue(1);
    timeCnt_->setSuffix(tr(" minutes"));
    clrOpen_->setObjectName(QStringLiteral("CB_ClrOpen"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Program will clear connections that have been inactive for longer than:"), this));
    layout->addWidget(timeCnt_);
    layout->addWidget(clrOpen_);
    layout->addWidget(buttons);
}

QString InactiveClearedText(int cleared)
{
    // Zero and negative results give the same text.
    return cleared < 1 ? QStringLiteral("No connection to clear")
                       : QStringLiteral("Server cleared %1 connections").arg(cleared);
}

// --- TFindDlg ----------------------------------------------------------------

TFindDlg::TFindDlg(QWidget* parent) : QDialog(parent), textToFind_(new TTovikComboBox(this)), find_(nullptr)
{
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(tr("Find"));
    textToFind_->setObjectName(QStringLiteral("TextToFind"));
    textToFind_->setEditable(true);
    textToFind_->SetHistoryLen(HistoryLength);
    textToFind_->setMaxVisibleItems(10);
    textToFind_->lineEdit()->setMaxLength(MaxTextLength);
    textToFind_->setMinimumWidth(280);
    auto* buttons = new QDialogButtonBox(this);
    find_ = buttons->addButton(tr("Find"), QDialogButtonBox::AcceptRole);
    find_->setDefault(true);
    // Stays off until text is typed; the editTextChanged handler below switches it with each
    // change.
    find_->setEnabled(false);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(textToFind_, &QComboBox::editTextChanged, this,
            [this](const QString& text) { find_->setEnabled(!text.isEmpty()); });
    // The text enters the history before accept closes the dialog. The box's own accepted signal
    // is left unconnected, so the click is handled once.
    connect(find_, &QPushButton::clicked, this, [this] {
        textToFind_->AddToHistory();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout;
    form->addRow(tr("Text to find"), textToFind_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    auto* state = new TxOvcComponentState(this);
    state->SetSection(QStringLiteral("Dialogs\\FindDlg"));
    state->SetStorage(platform::RegRoot::CurrentUser, QStringLiteral("Software\\Tovik\\Kalmora\\7.0"));
    // Of the combo box, only the list of earlier searches is stored, not the current text.
    state->SetStoredProperties({QStringLiteral("TextToFind.Items")});
    state->SetStoresPlacement(true);
    state->SetActive(true);
    state->RestoreState();
    // Must follow RestoreState, which may fill the list: the dialog then opens with its history
    // but an empty edit field.
    textToFind_->setCurrentIndex(-1);
    textToFind_->setEditText(QString());
    textToFind_->setFocus();
}

// --- TUserInfoForm -----------------------------------------------------------

namespace {

struct InfoField {
    const char* attribute;
    const char* label;
};
// One row per entry, in this order; attribute is the directory name to read and label the text
// shown.
constexpr InfoField kFields[] = {{"Full Name", "Full Name:"}, {"Title", "Title:"},
                                 {"L", "Location:"},          {"OU", "Department:"},
                                 {"Telephone Number", "Phone:"}, {"Internet EMail Address", "E-Mail:"}};

} // namespace

TUserInfoForm::TUserInfoForm(const QString& fullName, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("UserInfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The title is also the key: Fill reads the object of this name and TUserInfoForms::Find
    // compares it, so changing the title breaks both.
    setWindowTitle(fullName);
    auto* form = new QFormLayout;
    for (const InfoField& field : kFields) {
        auto* box = new QLineEdit(this);
        box->setReadOnly(true);
        form->addRow(tr(field.label), box);
        boxes_.append({QString::fromLatin1(field.attribute), box});
    }
    auto* close = new QPushButton(tr("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(close, 0, Qt::AlignRight);
}

TUserInfoForm::~TUserInfoForm() = default;

void TUserInfoForm::Fill(const QString& treeName)
{
    DSContext context = 0;
    // Without a context the window still opens, with empty boxes.
    if (CreateNDSContext(context, treeName, QStringLiteral("[Root]")) != 0)
        return;
    for (auto& [attribute, box] : boxes_) {
        // Caught per box, so one unreadable attribute does not cost the remaining ones.
        try {
            box->setText(ReadNDSAttributeText(context, windowTitle(), attribute));
        } catch (const Exception&) {
            box->clear();
        }
    }
    nwclient::FreeContext(context);
}

QString TUserInfoForm::Field(const QString& attribute) const
{
    for (const auto& [name, box] : boxes_) {
        if (name == attribute)
            return box->text();
    }
    return {};
}

TUserInfoForm* TUserInfoForms::Find(const QString& fullName) const
{
    for (const QPointer<TUserInfoForm>& form : forms_) {
        // Closed windows leave null pointers in the list, so the pointer is tested before its
        // title.
        if (form && form->windowTitle().compare(fullName, Qt::CaseInsensitive) == 0)
            return form;
    }
    return nullptr;
}

int TUserInfoForms::OpenCount() const
{
    int open = 0;
    for (const QPointer<TUserInfoForm>& form : forms_)
        open += form ? 1 : 0;
    return open;
}

TUserInfoForm* TUserInfoForms::Show(std::uint32_t connRef, std::uint32_t objectId)
{
    // The name is looked up before the search because windows are told apart by name and not by
    // object id.
    const QString name = GetObjectFullNameByRef(connRef, objectId);
    if (TUserInfoForm* open = Find(name)) {
        open->raise();
        open->activateWindow();
        return open;
    }
    // Removes what closed windows left behind, so the list does not grow with each window opened.
    forms_.removeIf([](const QPointer<TUserInfoForm>& open) { return open.isNull(); });
    // Has no parent, so it is a window of its own that outlives the page until the user closes it.
    auto* form = new TUserInfoForm(name);
    forms_.append(form);
    form->Fill(GetConnTreeName(connRef));
    form->show();
    return form;
}
