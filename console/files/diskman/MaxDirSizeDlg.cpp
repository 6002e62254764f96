/*
 * Asks for a directory's space limit in KB and turns the answer into one number: OK rounds the
 * entry up to whole blocks, with 0 becoming -1, and "No limit" gives 0. The spin box's step
 * doubles as the block size, so SetIncrement belongs before the dialog is confirmed.
 */
#include "console/files/diskman/MaxDirSizeDlg.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

TMaxDirSizeDlg::TMaxDirSizeDlg(QWidget* parent) : QDialog(parent), size_(new QSpinBox(this))
{
    setObjectName(QStringLiteral("MaxDirSizeDlg"));
    setWindowTitle(QStringLiteral("Maximum space for the directory"));
    // The room below INT_MAX is for rounding up: with a step of 64 the top value 2147483583
    // becomes 2147483584, which still fits an int.
    size_->setObjectName(QStringLiteral("MaxDirSize"));
    // Negative values are not offered: the box stops at 0.
    size_->setRange(0, INT_MAX - 64);
    auto* units = new QLabel(QStringLiteral("KB"), this);
    QFont bold = units->font();
    bold.setBold(true);
    units->setFont(bold);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Set maximum space for the directory:"), this));
    row->addWidget(size_);
    row->addWidget(units);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* noLimit = buttons->addButton(QStringLiteral("No limit"), QDialogButtonBox::ActionRole);
    noLimit->setObjectName(QStringLiteral("NoLimitButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TMaxDirSizeDlg::ConfirmValue);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(noLimit, &QPushButton::clicked, this, &TMaxDirSizeDlg::NoLimit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("The value must be  multiplicity of volume block size"), this));
    layout->addWidget(buttons);
}

void TMaxDirSizeDlg::SetIncrement(int kb)
{
    size_->setSingleStep(std::max(kb, 1));
}

// result_ takes the value after the box has clamped it, and Value() returns it unchanged after
// Cancel.
void TMaxDirSizeDlg::SetValue(int kb)
{
    size_->setValue(std::max(kb, 0));
    result_ = size_->value();
}

int TMaxDirSizeDlg::Value() const
{
    return result_;
}

// RoundUp(70, 64) is 133 / 64 * 64 = 128, while 64 stays 64. The sum is done in 64 bits so that it
// can't overflow.
int TMaxDirSizeDlg::RoundUp(int value, int increment)
{
    increment = std::max(increment, 1);
    return int((qint64(value) + increment - 1) / increment * increment);
}

void TMaxDirSizeDlg::ConfirmValue()
{
    const int value = size_->value();
    result_ = value == 0 ? -1 : RoundUp(value, size_->singleStep());
    accept();
}

void TMaxDirSizeDlg::NoLimit()
{
    size_->setValue(0);
    result_ = 0;
    accept();
}
