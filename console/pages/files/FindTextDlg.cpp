/*
 * Runs the modal find dialog and the replace dialog derived from it, which adds its widgets to the
 * same grid, buttons and saved state. The constructors build the widgets and then restore the
 * stored history and choices. The Run functions lay the caller's options over these, execute the
 * dialog and read the widgets back. Confirming first moves the typed texts to the top of their
 * lists, then saves, then closes; that order is what gets the new text stored.
 */
#include "console/pages/files/FindTextDlg.h"

#include "ui/ComponentState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Puts the text first in the box's list, once.
void AddToHistory(QComboBox* box)
{
    // Read first, because removing an item can change the box's text. With A, B, C in the list and
    // C typed, the result is C, A, B.
    const QString text = box->currentText();
    if (text.isEmpty())
        return;
    // The default match is exact and case-sensitive, so "abc" and "ABC" are kept as two entries.
    const int at = box->findText(text);
    if (at >= 0)
        box->removeItem(at);
    box->insertItem(0, text);
    // An eleventh text pushes out the one at the bottom.
    while (box->count() > 10)
        box->removeItem(box->count() - 1);
    box->setCurrentIndex(0);
}

const char* const kConsoleKey = "Software\\Tovik\\Kalmora\\7.0";

} // namespace

TFindTextDlg::TFindTextDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Find Text"));
    // This dialog fills rows 0, 2 and 4; rows 1 and 3 are left for the widgets of TTextReplaceDlg.
    grid_ = new QGridLayout(this);
    grid_->addWidget(new QLabel(QStringLiteral("Text to find:"), this), 0, 0);
    EdFindText = new QComboBox(this);
    EdFindText->setObjectName(QStringLiteral("EdFindText"));
    EdFindText->setEditable(true);
    EdFindText->setMaxCount(10);
    // Pressing Enter in the box must not add the text by itself; only the confirming handlers add
    // to the list.
    EdFindText->setInsertPolicy(QComboBox::NoInsert);
    EdFindText->setMinimumWidth(240);
    grid_->addWidget(EdFindText, 0, 1);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* optionsLayout = new QVBoxLayout(options);
    CB_CaseSensitive = new QCheckBox(QStringLiteral("Case sensitive"), options);
    CB_CaseSensitive->setObjectName(QStringLiteral("CB_CaseSensitive"));
    CB_GlobalSearch = new QCheckBox(QStringLiteral("Global Search"), options);
    CB_GlobalSearch->setObjectName(QStringLiteral("CB_GlobalSearch"));
    optionsLayout->addWidget(CB_CaseSensitive);
    optionsLayout->addWidget(CB_GlobalSearch);
    auto* direction = new QGroupBox(QStringLiteral("Direction"), this);
    auto* directionLayout = new QVBoxLayout(direction);
    RB_Forward = new QRadioButton(QStringLiteral("Forward"), direction);
    RB_Backward = new QRadioButton(QStringLiteral("Backward"), direction);
    RB_Backward->setObjectName(QStringLiteral("RB_Backward"));
    RB_Forward->setChecked(true);
    directionLayout->addWidget(RB_Forward);
    directionLayout->addWidget(RB_Backward);
    grid_->addWidget(options, 2, 0);
    grid_->addWidget(direction, 2, 1);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid_->addWidget(buttons_, 4, 0, 1, 2);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        AddToHistory(EdFindText);
        state_->SaveState();
        accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The texts searched for before, and the last choices. Only OK keeps
    // what was changed: a cancelled run stores nothing.
    state_ = new TxOvcComponentState(this);
    state_->SetSection(QStringLiteral("Dialogs\\FindTextDlg"));
    state_->SetStorage(platform::RegRoot::CurrentUser, QLatin1String(kConsoleKey));
    // The part before each dot matches an object name set above. Backward alone is stored for the
    // direction: the two buttons exclude each other, so restoring it as checked unchecks Forward,
    // and otherwise Forward keeps its initial check.
    state_->SetStoredProperties({QStringLiteral("CB_CaseSensitive.Checked"), QStringLiteral("CB_GlobalSearch.Checked"),
                                 QStringLiteral("EdFindText.Text"), QStringLiteral("EdFindText.Items"),
                                 QStringLiteral("RB_Backward.Checked")});
    state_->SetStoresPlacement(true);
    state_->RestoreState();
}

void TFindTextDlg::SetOptions(const TFindOptions& options)
{
    // Called after the constructor has restored the state, so these values win over the stored
    // ones; an empty text blanks the box but leaves its list.
    EdFindText->setCurrentText(options.text);
    CB_CaseSensitive->setChecked(options.caseSensitive);
    CB_GlobalSearch->setChecked(options.global);
    (options.backward ? RB_Backward : RB_Forward)->setChecked(true);
}

TFindOptions TFindTextDlg::Options() const
{
    TFindOptions options;
    options.text = EdFindText->currentText();
    options.caseSensitive = CB_CaseSensitive->isChecked();
    options.global = CB_GlobalSearch->isChecked();
    options.backward = RB_Backward->isChecked();
    return options;
}

bool RunFindTextDlg(QWidget* parent, TFindOptions& options)
{
    TFindTextDlg dialog(parent);
    dialog.SetOptions(options);
    // On cancel the caller's options stay as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options = dialog.Options();
    return true;
}

TTextReplaceDlg::TTextReplaceDlg(QWidget* parent) : TFindTextDlg(parent)
{
    setWindowTitle(QStringLiteral("Replace text"));
    grid_->addWidget(new QLabel(QStringLiteral("Replace with:"), this), 1, 0);
    EdReplaceText = new QComboBox(this);
    EdReplaceText->setObjectName(QStringLiteral("EdReplaceText"));
    EdReplaceText->setEditable(true);
    EdReplaceText->setMaxCount(10);
    EdReplaceText->setInsertPolicy(QComboBox::NoInsert);
    grid_->addWidget(EdReplaceText, 1, 1);
    CB_WholeWords = new QCheckBox(QStringLiteral("Whole words only"), this);
    CB_PromptOnReplace = new QCheckBox(QStringLiteral("Prompt on replace"), this);
    grid_->addWidget(CB_WholeWords, 3, 0);
    grid_->addWidget(CB_PromptOnReplace, 3, 1);
    // A button with the action role doesn't emit accepted, so it gets a click handler of its own
    // below.
    ReplaceAllBtn = buttons_->addButton(QStringLiteral("Replace All"), QDialogButtonBox::ActionRole);
    // Drops the handler connected by the base constructor. Otherwise OK would first save and
    // accept without the replacement in its list, and then run the second handler as well.
    disconnect(buttons_, &QDialogButtonBox::accepted, nullptr, nullptr);
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        AddToHistory(EdFindText);
        AddToHistory(EdReplaceText);
        state_->SaveState();
        accept();
    });
    connect(ReplaceAllBtn, &QPushButton::clicked, this, [this] {
        AddToHistory(EdFindText);
        AddToHistory(EdReplaceText);
        state_->SaveState();
        // Closes with a result of its own, by which the caller tells Replace All from OK.
        done(ReplaceAllResult);
    });
    // The replacements typed before join the find texts' section.
    state_->SetStoredProperties(state_->StoredProperties() << QStringLiteral("EdReplaceText.Items"));
    // The base constructor restored the state before EdReplaceText existed, so a second pass is
    // needed to fill its list.
    state_->RestoreState();
}

void TTextReplaceDlg::SetReplaceOptions(const TReplaceOptions& options)
{
    SetOptions(options);
    EdReplaceText->setCurrentText(options.replaceWith);
    CB_WholeWords->setChecked(options.wholeWords);
    CB_PromptOnReplace->setChecked(options.prompt);
}

TReplaceOptions TTextReplaceDlg::ReplaceOptions() const
{
    TReplaceOptions options;
    // Copies just the part shared with a plain search; the three replace fields follow.
    static_cast<TFindOptions&>(options) = Options();
    options.replaceWith = EdReplaceText->currentText();
    options.wholeWords = CB_WholeWords->isChecked();
    options.prompt = CB_PromptOnReplace->isChecked();
    return options;
}

QStringList TFindTextDlg::History() const
{
    QStringList texts;
    for (int i = 0; i < EdFindText->count(); ++i)
        texts << EdFindText->itemText(i);
    return texts;
}

QStringList TTextReplaceDlg::ReplaceHistory() const
{
    QStringList texts;
    for (int i = 0; i < EdReplaceText->count(); ++i)
        texts << EdReplaceText->itemText(i);
    return texts;
}

int RunTextReplaceDlg(QWidget* parent, TReplaceOptions& options)
{
    TTextReplaceDlg dialog(parent);
    dialog.SetReplaceOptions(options);
    const int result = dialog.exec();
    // Unlike RunFindTextDlg, this writes the options back after a cancel too, so the caller has to
    // judge the result, as ReplaceConfirmed does.
    options = dialog.ReplaceOptions();
    return result;
}

bool ReplaceConfirmed(int result, const TReplaceOptions& options)
{
    // An empty search text never counts as confirmed, but an empty replacement does.
    return (result == QDialog::Accepted || result == TTextReplaceDlg::ReplaceAllResult) && !options.text.isEmpty();
}
