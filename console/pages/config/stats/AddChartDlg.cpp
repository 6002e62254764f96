/*
 * Asks whether a counter is charted as its plain value or as a rate. ShowAddChartDialog converts
 * the path once, labels both buttons from it, and after OK hands the bare path and the choice to
 * the callback.
 */
#include "console/pages/config/stats/AddChartDlg.h"

#include "counters/CounterPath.h"
#include "shell/KLShell.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

TAddChartDlg::TAddChartDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AddChartDlg"));
    setWindowTitle(QStringLiteral("Create Chart"));
    auto* group = new QGroupBox(QStringLiteral(" Counter: "), this);
    rbObject_ = new QRadioButton(group);
    rbObject_->setObjectName(QStringLiteral("rbObject"));
    rbObjectPerSec_ = new QRadioButton(group);
    rbObjectPerSec_->setObjectName(QStringLiteral("rbObjectPerSec"));
    // Per second is the default, so OK without a click reports perSec as true. Both buttons share
    // the group box as parent, which makes them exclude each other.
    rbObjectPerSec_->setChecked(true);
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(rbObject_);
    inner->addWidget(rbObjectPerSec_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void TAddChartDlg::SetCounterPath(const QString& counterPath)
{
    rbObject_->setText(counterPath);
    // The "/Sec" is label text only: the callback gets the path without it and learns the choice
    // from perSec.
    rbObjectPerSec_->setText(counterPath + QStringLiteral("/Sec"));
}

bool ShowAddChartDialog(const QString& counterPath, QWidget* parent,
                        const std::function<void(const QString& path, bool perSec)>& add)
{
    const QString path = DottedToCounterPath(counterPath);
    TAddChartDlg dialog(parent);
    dialog.SetCounterPath(path);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const bool perSec = dialog.PerSecButton()->isChecked();
    // An empty callback is allowed; the result still says the user pressed OK.
    if (add)
        add(path, perSec);
    return true;
}
