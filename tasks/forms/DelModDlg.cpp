/*
 * Collects the parts of one text-update rule: how a line is matched, the text to match, two
 * options and the replacement lines. SetDeleteMode switches the same dialog between replacing and
 * deleting, and Rule builds the result from the widgets according to that mode. OK is available
 * only while there is a match text.
 */
#include "tasks/forms/DelModDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDelModDlg::TDelModDlg(QWidget* parent)
    : QDialog(parent), mode_(new QComboBox(this)), match_(new QLineEdit(this)),
      ignoreCase_(new QCheckBox(tr("A = a"), this)), applyToAll_(new QCheckBox(tr("Apply to all"), this)),
      linesArea_(new QWidget(this)), linesLabel_(new QLabel(tr("Replace with:"), linesArea_)),
      lines_(new QPlainTextEdit(linesArea_)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Delete/Modify"));
    mode_->addItems({tr("beginning with"), tr("containing"), tr("equal to")});
    mode_->setCurrentIndex(0);
    ignoreCase_->setChecked(true);
    applyToAll_->setChecked(true);
    applyToAll_->setToolTip(tr("Apply to all occurrences"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(tr("Match line"), this));
    top->addWidget(mode_);
    top->addWidget(match_, 1);
    top->addWidget(ignoreCase_);
    top->addWidget(applyToAll_);
    auto* linesLayout = new QVBoxLayout(linesArea_);
    linesLayout->setContentsMargins(0, 0, 0, 0);
    linesLayout->addWidget(linesLabel_);
    linesLayout->addWidget(lines_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(linesArea_, 1);
    layout->addWidget(buttons_);

    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(match_, &QLineEdit::textChanged, this, &TDelModDlg::UpdateOk);
    // The empty field has sent no change signal yet, so the first state of OK is set by hand.
    UpdateOk();
}

QPushButton* TDelModDlg::OkButton() const
{
    return buttons_->button(QDialogButtonBox::Ok);
}

void TDelModDlg::UpdateOk()
{
    OkButton()->setEnabled(!match_->text().isEmpty());
}

void TDelModDlg::SetDeleteMode(bool on)
{
    // A repeated call must not resize the dialog again, which would discard a height the user has
    // chosen.
    if (on == deleteMode_)
        return;
    deleteMode_ = on;
    linesArea_->setVisible(!on);
    setWindowTitle(on ? tr("Delete") : tr("Delete/Modify"));
    // Deleting needs no lines: the dialog shrinks to its controls and keeps
    // that height.
    if (on) {
        adjustSize();
        // This sets the minimum and the maximum height alike, so the other branch has to lift both
        // before its resize can take effect. There a size hint of 200 gives a height of 300, the
        // extra going to the lines.
        setFixedHeight(sizeHint().height());
    } else {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        resize(width(), sizeHint().height() + 100);
    }
}

int TDelModDlg::MatchMode() const
{
    // The mode is the position in the list filled by the constructor; reordering those entries
    // would change the meaning of the rules made here.
    return mode_->currentIndex();
}

QString TDelModDlg::MatchText() const
{
    return match_->text();
}

bool TDelModDlg::IgnoreCase() const
{
    return ignoreCase_->isChecked();
}

bool TDelModDlg::ApplyToAll() const
{
    return applyToAll_->isChecked();
}

QStringList TDelModDlg::Lines() const
{
    // In delete mode typed lines stay in the hidden memo but are left out of the rule; they count
    // again once the mode is switched back.
    return deleteMode_ ? QStringList() : SplitTaskLines(lines_->toPlainText());
}

TTextRule TDelModDlg::Rule() const
{
    const TTextRuleType type = deleteMode_ ? TTextRuleType::Delete : TTextRuleType::Replace;
    // An empty match text is not refused here; the disabled OK button is what holds it back.
    return {TTextRuleKey::Make(type, MatchText(), MatchMode(), IgnoreCase(), ApplyToAll()), Lines()};
}
