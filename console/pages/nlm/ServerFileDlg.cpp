/*
 * Lets the user browse a folder on the server and pick one file by mask. Folder, format and the
 * explicit setters all lead to ListFiles, which refills the list; the list's current row is copied
 * into the name field, and that field decides whether Load is enabled. Callers set the folder and
 * format first and read FileName after the dialog was accepted.
 */
#include "console/pages/nlm/ServerFileDlg.h"

#include "netware/filescore/DirectoryListing.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TServerFileDlg::TServerFileDlg(int connRef, const QStringList& filters, QWidget* parent)
    : QDialog(parent), connRef_(connRef)
{
    setWindowTitle(QStringLiteral("Load NLM or execute NCF"));
    lookIn_ = new QLineEdit(this);
    lookIn_->setObjectName(QStringLiteral("LookIn"));
    files_ = new QListWidget(this);
    files_->setObjectName(QStringLiteral("Files"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Name"));
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("Format"));
    for (const QString& f : filters) {
        format_->addItem(f.section(QLatin1Char('|'), 0, 0));
        // masks_ runs parallel to the combo's items, so the combo index finds the mask: "NLM
        // Modules|*.NLM" shows "NLM Modules" and stores "*.NLM".
        masks_ << f.section(QLatin1Char('|'), 1, 1);
    }
    load_ = new QPushButton(QStringLiteral("Load"), this);
    load_->setObjectName(QStringLiteral("LoadBtn"));
    load_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Look in:"), lookIn_);
    form->addRow(files_);
    form->addRow(QStringLiteral("Name:"), name_);
    form->addRow(QStringLiteral("Format:"), format_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(load_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(lookIn_, &QLineEdit::returnPressed, this, &TServerFileDlg::ListFiles);
    connect(format_, &QComboBox::currentIndexChanged, this, &TServerFileDlg::ListFiles);
    connect(files_, &QListWidget::currentTextChanged, name_, &QLineEdit::setText);
    connect(files_, &QListWidget::itemActivated, this, &QDialog::accept);
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& t) { load_->setEnabled(!t.trimmed().isEmpty()); });
    connect(load_, &QPushButton::clicked, this, [this] {
        // The file must exist: it is what the server is asked to load.
        if (!files_->findItems(name_->text().trimmed(), Qt::MatchFixedString).isEmpty())
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    load_->setEnabled(false);
}

void TServerFileDlg::SetFolder(const QString& folder)
{
    lookIn_->setText(folder);
    ListFiles();
}

QString TServerFileDlg::Folder() const
{
    return lookIn_->text().trimmed();
}

void TServerFileDlg::SetFilterIndex(int index)
{
    format_->setCurrentIndex(index);
    // setCurrentIndex signals only a change of index; this call lists the files also when the
    // index was already set.
    ListFiles();
}

QString TServerFileDlg::FileName() const
{
    return result() == QDialog::Accepted ? name_->text().trimmed().toUpper() : QString();
}

void TServerFileDlg::ListFiles()
{
    files_->clear();
    // With no format selected the index is -1 and the fallback mask "*" applies.
    const QString mask = masks_.value(format_->currentIndex(), QStringLiteral("*"));
    QStringList names;
    try {
        ListServerDirectory(static_cast<std::uint32_t>(connRef_), mask, Folder(), names);
    } catch (const std::exception&) {
        names.clear(); // a folder that cannot be listed shows nothing
    }
    names.sort(Qt::CaseInsensitive);
    files_->addItems(names);
}
