/*
 * Asks for a category and a name and turns them into the path of a chart definition file. Both
 * buttons' slots are wired in the constructor; Save runs accept(), which checks the typed text,
 * creates the category folder and asks before an existing file is replaced. The definition itself
 * is not written here: after Execute returns true the caller takes the path from GetFileName.
 */
#include "reporter/dialogs/SaveChartDefDialog.h"

#include "reporter/ReporterState.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace {

// The user's and the shipped categories, once each, sorted.
QStringList ListCategories()
{
    // Names are compared without case, and the first spelling met stays: "Sales" in one folder and
    // "sales" in a later one give the single entry "Sales".
    QStringList categories;
    for (const QString& folder : reporter::TemplatesFolders())
        for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (!categories.contains(name, Qt::CaseInsensitive))
                categories << name;
    categories.sort(Qt::CaseInsensitive);
    return categories;
}

// The name with its extension changed to ".ctm".
QString DefinitionFileName(const QString& name)
{
    // A dot at position 0 does not start an extension: "cpu.old" becomes "cpu.ctm", but ".cpu"
    // becomes ".cpu.ctm".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return base + QStringLiteral(".ctm");
}

} // namespace

bool IsPlainPathPart(const QString& text)
{
    const QString part = text.trimmed();
    if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
        return false;
    for (const QChar c : part)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

TSaveChartDefDialog::TSaveChartDefDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Save Chart Definition"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("cbxSaveFolder"));
    // Editable, so that a new category can be typed; accept() creates its folder.
    category_->setEditable(true);
    category_->addItems(ListCategories());
    category_->setCurrentIndex(category_->count() > 0 ? 0 : -1);
    form->addRow(QStringLiteral("&Category:"), category_);
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edtSaveName"));
    form->addRow(QStringLiteral("&Name:"), name_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("btnSave"));
    save->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    // accept is virtual, so the signal reaches the override below with its checks, not the plain
    // QDialog one.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TSaveChartDefDialog::Execute() { return exec() == QDialog::Accepted; }

QString TSaveChartDefDialog::GetFileName() const
{
    // Trimmed just as in accept(), so the path returned is the one that was checked there.
    const QString folder = QDir(reporter::TemplatesFolder()).filePath(category_->currentText().trimmed());
    return QDir(folder).filePath(DefinitionFileName(name_->text().trimmed()));
}

void TSaveChartDefDialog::accept()
{
    const auto refuse = [this](QWidget* control, const QString& text) {
        QMessageBox::critical(this, windowTitle(), text);
        control->setFocus();
    };
    const QString category = category_->currentText().trimmed();
    const QString name = name_->text().trimmed();
    if (category.isEmpty())
        return refuse(category_, QStringLiteral("Please enter chart category name"));
    if (!IsPlainPathPart(category))
        return refuse(category_, QStringLiteral("Invalid chart category name"));
    if (name.isEmpty())
        return refuse(name_, QStringLiteral("Please enter definition name"));
    // The name is checked again after the extension change, which can expose a dot name: "..."
    // passes the first check, turns into "...ctm", and its base name ".." is refused.
    if (!IsPlainPathPart(name) || !IsPlainPathPart(QFileInfo(DefinitionFileName(name)).completeBaseName()))
        return refuse(name_, QStringLiteral("Invalid definition name"));

    const QString file = GetFileName();
    const QString folder = QFileInfo(file).path();
    std::error_code error;
    // With an error code the call reports failure instead of throwing, and a folder that already
    // exists is no error.
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), error);
    if (error || !QFileInfo(folder).isDir()) {
        const QString reason = error ? QString::fromStdString(error.message()) : QStringLiteral("Not a folder");
        return refuse(category_, QStringLiteral("Can't create chart category \"%1\".\n%2").arg(category, reason));
    }
    if (QFileInfo::exists(file)) {
        const auto answer = QMessageBox::question(
            this, windowTitle(), QStringLiteral("Definition %1 already exist!\nDo you want to overwrite it?").arg(name),
            QMessageBox::Yes | QMessageBox::No);
        // Answering No keeps the dialog open with the typed text, so another name can be tried.
        if (answer != QMessageBox::Yes) {
            name_->setFocus();
            return;
        }
    }
    QDialog::accept();
}
