/*
 * Asks for the file name, format and options of an export, with Qt's save dialog extended by a
 * strip of check boxes. The Ask functions return at once when a name is already given; otherwise
 * they set a dialog's public options, run it, and take the result through TakeChoice. Execute
 * loads the boxes from the registry before showing them and stores them only on acceptance. Filter
 * indexes count from 1 and formats from 0, so the two are converted by one throughout.
 */
#include "ui/ExportSaveDlgs.h"

#include "ui/ExportOptionsForm.h"
#include "ui/ExportTable.h"

#include "platform/Registry.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Used both as object names and as registry value names, so renaming one loses the stored setting.
const char* const kPreview = "cbPreview";
const char* const kSelectedOnly = "cbRowsSelectedOnly";
const char* const kImages = "cbImageExport";

} // namespace

// An empty key, a missing key or value, and a registry error all read as false.
bool ReadDialogOption(const QString& key, const QString& name)
{
    if (key.isEmpty())
        return false;
    try {
        const auto opened = platform::RegistryKey::open(platform::RegRoot::CurrentUser, key);
        return opened && opened->readInteger(name, 0) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

void WriteDialogOption(const QString& key, const QString& name, bool value)
{
    if (key.isEmpty())
        return;
    try {
        platform::RegistryKey::create(platform::RegRoot::CurrentUser, key).writeInteger(name, value ? 1 : 0);
    } catch (const std::exception&) {
        // A lost option only means the box starts unchecked next time.
    }
}

// Only the last suffix counts, in any case: "a.b.CSV" gives efCSV. An unknown or missing one gives
// defaultFormat.
int FormatFromFileExt(const QString& fileName, int defaultFormat)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("csv"))
        return efCSV;
    if (ext == QLatin1String("htm") || ext == QLatin1String("html"))
        return efHTML;
    if (ext == QLatin1String("xml"))
        return efXML;
    if (ext == QLatin1String("xls"))
        return efXLS;
    return defaultFormat;
}

QString ApplyFormatExt(const QString& fileName, int format)
{
    // Any existing suffix is kept, even one that does not fit the format: "a.txt" stays "a.txt".
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    // Indexed by the format number, so the order must follow the format values; the check below
    // guards the bounds.
    static const char* const extensions[] = {".csv", ".html", ".xml", ".xls"};
    if (format < 0 || format > 3)
        return fileName;
    return fileName + QLatin1String(extensions[format]);
}

// The position in this list is the format number, so the order matters. The xls format has no
// entry here and is reached by typing its extension.
QStringList ExportFileFilters()
{
    return {QStringLiteral("Comma delimited files (*.csv)"), QStringLiteral("HTML files (*.htm *.html)"),
            QStringLiteral("XML files (*.xml)")};
}

// Takes the first pattern's extension: index 2 of the filters above finds "*.htm *.html", then
// "*.htm", and returns "htm". An index out of range gives an empty string.
QString FilterExt(int filterIndex, const QStringList& filters)
{
    if (filterIndex < 1 || filterIndex > filters.size())
        return QString();
    const QString& filter = filters[filterIndex - 1];
    const qsizetype open = filter.indexOf(QLatin1Char('('));
    const qsizetype close = filter.indexOf(QLatin1Char(')'), open);
    // A filter without parentheses is read as a bare pattern list.
    const QString patterns = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    const qsizetype dot = first.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? first.mid(dot + 1) : QString();
}

// --- the dialog

TCustSaveDialog::TCustSaveDialog(QWidget* parent) : QFileDialog(parent), mainPanel_(new QWidget(this))
{
    // Qt's own dialog, so that the strip can live inside it.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(ExportFileFilters());
    mainPanel_->setObjectName(QStringLiteral("MainPanel"));
    // The strip goes in a new bottom row across the full width of Qt's grid.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(mainPanel_, grid->rowCount(), 0, 1, grid->columnCount());
    connect(this, &QFileDialog::filterSelected, this, &TCustSaveDialog::OnFilterSelected);
    // Also sets the default suffix, so it comes after the filters are in place.
    SetFilterIndex(1);
}

// 0 when the selected filter is not in the list, since indexOf then gives -1.
int TCustSaveDialog::FilterIndex() const
{
    return int(nameFilters().indexOf(selectedNameFilter())) + 1;
}

void TCustSaveDialog::SetFilterIndex(int index)
{
    const QStringList filters = nameFilters();
    // A format without a filter falls back to the first: with three filters, index 4 becomes 1.
    if (index < 1 || index > filters.size())
        index = 1;
    selectNameFilter(filters.value(index - 1));
    setDefaultSuffix(FilterExt(index, filters));
}

QString TCustSaveDialog::FileName() const
{
    return selectedFiles().value(0);
}

// Keeps the typed name in step with the chosen type: "report.csv" becomes "report.htm" when the
// HTML filter is picked.
void TCustSaveDialog::OnFilterSelected(const QString& filter)
{
    const QString ext = FilterExt(int(nameFilters().indexOf(filter)) + 1, nameFilters());
    setDefaultSuffix(ext);
    // This is the name Qt's own dialog gives its edit field; if it is not found, only the default
    // suffix changes.
    auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit || ext.isEmpty() || ext == QLatin1String("*"))
        return;
    const QString name = edit->text();
    const QString suffix = QFileInfo(name).suffix();
    // A name without a suffix is left alone, as the dialog adds the default one on acceptance.
    if (suffix.isEmpty())
        return;
    const QString renamed = name.left(name.size() - suffix.size()) + ext;
    if (renamed != name)
        edit->setText(renamed);
}

TSaveDlgTable::TSaveDlgTable(QWidget* parent)
    : TCustSaveDialog(parent), preview_(new QCheckBox(QStringLiteral("Preview in browser"), MainPanel())),
      selectedOnly_(new QCheckBox(QStringLiteral("Selected only"), MainPanel())),
      options_(new QPushButton(QStringLiteral("Options"), MainPanel()))
{
    preview_->setObjectName(QLatin1String(kPreview));
    selectedOnly_->setObjectName(QLatin1String(kSelectedOnly));
    options_->setObjectName(QStringLiteral("btnOptions"));
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(preview_);
    boxes->addWidget(selectedOnly_);
    auto* strip = new QHBoxLayout(MainPanel());
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addLayout(boxes, 1);
    strip->addWidget(options_, 0, Qt::AlignRight | Qt::AlignBottom);
    connect(options_, &QPushButton::clicked, this, &TSaveDlgTable::ShowOptionsForm);
}

// Runs before each showing, because the Show flags and OptionsKey are set after construction. The
// columns are borrowed, not owned, and must outlive the dialog's run; null hides the options
// button.
void TSaveDlgTable::PrepareStrip(TColumnsProperty* columns)
{
    columns_ = columns;
    options_->setVisible(ShowOptions && columns_);
    selectedOnly_->setVisible(ShowSelectedOnly);
    preview_->setChecked(ReadDialogOption(OptionsKey, QLatin1String(kPreview)));
    // Loaded even if the box is hidden, so a hidden box can be checked. Execute then writes the
    // stored value back unchanged.
    selectedOnly_->setChecked(ReadDialogOption(OptionsKey, QLatin1String(kSelectedOnly)));
}

bool TSaveDlgTable::Execute(TColumnsProperty* columns)
{
    PrepareStrip(columns);
    if (exec() != QDialog::Accepted)
        return false;
    WriteDialogOption(OptionsKey, QLatin1String(kPreview), preview_->isChecked());
    WriteDialogOption(OptionsKey, QLatin1String(kSelectedOnly), selectedOnly_->isChecked());
    return true;
}

bool TSaveDlgTable::GetPreview() const
{
    return preview_->isChecked();
}

bool TSaveDlgTable::GetSelectedOnly() const
{
    return selectedOnly_->isChecked();
}

// On acceptance the choice goes straight into the caller's columns, before the save dialog itself
// is closed.
void TSaveDlgTable::ShowOptionsForm()
{
    if (!columns_)
        return;
    TOptionsForm form(this);
    QStringList captions;
    QList<bool> visible;
    for (int i = 0; i < columns_->Count(); ++i) {
        captions << (*columns_)[i].Caption;
        visible << (*columns_)[i].Visible;
    }
    form.SetItems(captions, visible);
    if (form.exec() != QDialog::Accepted)
        return;
    const QList<bool> checked = form.Checked();
    // Form rows and columns share their index, because the captions were added in column order.
    for (int i = 0; i < columns_->Count() && i < checked.size(); ++i)
        (*columns_)[i].Visible = checked[i];
}

// Like the table dialog, but its second box is for images and there is no column chooser.
TSaveDlgTree::TSaveDlgTree(QWidget* parent)
    : TCustSaveDialog(parent), preview_(new QCheckBox(QStringLiteral("Preview in browser"), MainPanel())),
      images_(new QCheckBox(QStringLiteral("HTML with images"), MainPanel()))
{
    preview_->setObjectName(QLatin1String(kPreview));
    images_->setObjectName(QLatin1String(kImages));
    auto* strip = new QVBoxLayout(MainPanel());
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(preview_);
    strip->addWidget(images_);
}

void TSaveDlgTree::PrepareStrip()
{
    // Hiding does not clear the box, so callers have to check ShowImages along with GetImages.
    images_->setVisible(ShowImages);
    preview_->setChecked(ReadDialogOption(OptionsKey, QLatin1String(kPreview)));
    images_->setChecked(ReadDialogOption(OptionsKey, QLatin1String(kImages)));
}

bool TSaveDlgTree::Execute()
{
    PrepareStrip();
    if (exec() != QDialog::Accepted)
        return false;
    WriteDialogOption(OptionsKey, QLatin1String(kPreview), preview_->isChecked());
    WriteDialogOption(OptionsKey, QLatin1String(kImages), images_->isChecked());
    return true;
}

bool TSaveDlgTree::GetPreview() const
{
    return preview_->isChecked();
}

bool TSaveDlgTree::GetImages() const
{
    return images_->isChecked();
}

// --- the questions

namespace {

// The format from the dialog's type, then from the name's extension.
void TakeChoice(const TCustSaveDialog& dialog, QString& fileName, TExportDataFormat& format)
{
    // The chosen type supplies a missing extension and is the fallback format, but a known
    // extension wins: type HTML with the name "a.xml" gives efXML.
    const int typeFormat = dialog.FilterIndex() - 1;
    fileName = ApplyFormatExt(dialog.FileName(), typeFormat);
    format = TExportDataFormat(FormatFromFileExt(fileName, typeFormat));
}

} // namespace

bool AskTableExportFile(QString& fileName, TExportDataFormat& format, bool& preview, bool& selectedOnly,
                        bool showOptions, bool allowSelectedOnly, TColumnsProperty* columns, QWidget* parent,
                        const QString& optionsKey)
{
    // Both flags are cleared first, so they are false after a cancel or when no dialog is shown.
    preview = false;
    selectedOnly = false;
    if (!fileName.isEmpty()) {
        // A given name keeps the caller's format; the extension is not consulted here.
        fileName = ApplyFormatExt(fileName, format);
        return true;
    }
    TSaveDlgTable dialog(parent);
    dialog.OptionsKey = optionsKey;
    dialog.ShowOptions = showOptions;
    dialog.ShowSelectedOnly = allowSelectedOnly;
    dialog.SetFilterIndex(int(format) + 1);
    if (!dialog.Execute(columns))
        return false;
    TakeChoice(dialog, fileName, format);
    // The box may be checked from an earlier run while hidden, so it counts only if it was
    // offered.
    selectedOnly = allowSelectedOnly && dialog.GetSelectedOnly();
    preview = dialog.GetPreview();
    return true;
}

bool AskTreeExportFile(QString& fileName, TExportDataFormat& format, bool& preview, QWidget* parent,
                       const QString& optionsKey)
{
    // Only fills the parameter; with showImages false it stays false and is dropped.
    bool images = false;
    return AskTrusteeListExportFile(fileName, format, preview, images, false, parent, optionsKey);
}

// Serves both tree exports. On a cancel it returns false and leaves fileName and format as they
// were.
bool AskTrusteeListExportFile(QString& fileName, TExportDataFormat& format, bool& preview, bool& images,
                              bool showImages, QWidget* parent, const QString& optionsKey)
{
    preview = false;
    images = false;
    if (!fileName.isEmpty()) {
        fileName = ApplyFormatExt(fileName, format);
        return true;
    }
    TSaveDlgTree dialog(parent);
    dialog.OptionsKey = optionsKey;
    dialog.ShowImages = showImages;
    dialog.SetFilterIndex(int(format) + 1);
    if (!dialog.Execute())
        return false;
    TakeChoice(dialog, fileName, format);
    preview = dialog.GetPreview();
    // Counts only if the box was offered, as its stored state is loaded even when hidden.
    images = showImages && dialog.GetImages();
    return true;
}
