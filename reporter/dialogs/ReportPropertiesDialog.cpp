/*
 * Builds a modal form over a report template's settings and moves values between its controls and
 * the caller. The caller fills it through the setters and LoadTitle, runs Execute, and on true
 * reads the getters and calls StoreTitle. The dialog holds no template: the edited values live in
 * the widgets alone, so a cancelled dialog changes nothing by itself.
 */
#include "reporter/dialogs/ReportPropertiesDialog.h"

#include "reporter/dialogs/TextWithFontFrame.h"
#include "reporter/model/PgvReportEvents.h"
#include "reporter/model/StyleFiles.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TPgvReportProperties::TPgvReportProperties(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Report Template Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("&Name:"), name_);
    layout_ = new QComboBox(this);
    layout_->setObjectName(QStringLiteral("cbxLayout"));
    // Items are added in layout number order, so the combo index is the layout number that
    // Layout() returns and SetLayout() takes.
    for (int i = 0; i < kPgvLayoutCount; ++i)
        layout_->addItem(PgvLayoutName(i));
    layout_->setCurrentIndex(0);
    form->addRow(QStringLiteral("&Layout:"), layout_);
    styles_ = new QComboBox(this);
    styles_->setObjectName(QStringLiteral("cbxStyles"));
    QStringList names;
    ListStyleFiles(names);
    styles_->addItems(names);
    // Adding items to an empty combo box selects the first one; -1 undoes that, so no default
    // style is shown until one is set.
    styles_->setCurrentIndex(-1);
    form->addRow(QStringLiteral("&Default Style:"), styles_);
    layout->addLayout(form);

    auto* orientation = new QGroupBox(QStringLiteral(" &Orientation "), this);
    orientation->setObjectName(QStringLiteral("rgbOrientation"));
    auto* orientationRow = new QHBoxLayout(orientation);
    // Both buttons share the group box as parent, which makes them exclusive: checking one
    // unchecks the other.
    portrait_ = new QRadioButton(QStringLiteral("Portrait"), orientation);
    landscape_ = new QRadioButton(QStringLiteral("Landscape"), orientation);
    portrait_->setChecked(true);
    orientationRow->addWidget(portrait_);
    orientationRow->addWidget(landscape_);
    layout->addWidget(orientation);

    textFrame_ = new TPgvTextWithFontFrame(this);
    textFrame_->setObjectName(QStringLiteral("TextFrame"));
    textFrame_->SetCaption(QStringLiteral("Title:"));
    layout->addWidget(textFrame_);

    auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
    description_ = new QPlainTextEdit(this);
    description_->setObjectName(QStringLiteral("memDescription"));
    // The form rows tie their labels to the fields themselves; this label stands outside the form,
    // so its shortcut needs the buddy set by hand.
    descriptionLabel->setBuddy(description_);
    layout->addWidget(descriptionLabel);
    layout->addWidget(description_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool TPgvReportProperties::Execute() { return exec() == QDialog::Accepted; }

QString TPgvReportProperties::Name() const { return name_->text(); }
void TPgvReportProperties::SetName(const QString& name) { name_->setText(name); }
int TPgvReportProperties::Orientation() const { return landscape_->isChecked() ? 1 : 0; }
// Any value but 1 selects portrait. The wanted button is checked rather than the other unchecked,
// as an exclusive group keeps its checked button on.
void TPgvReportProperties::SetOrientation(int orientation) { (orientation == 1 ? landscape_ : portrait_)->setChecked(true); }
int TPgvReportProperties::Layout() const { return layout_->currentIndex(); }

void TPgvReportProperties::SetLayout(int layout)
{
    // A number outside the list falls back to the first layout, so Layout() does not become -1
    // through this setter.
    layout_->setCurrentIndex(layout >= 0 && layout < kPgvLayoutCount ? layout : 0);
}

QString TPgvReportProperties::DefaultStyle() const { return styles_->currentText(); }

void TPgvReportProperties::SetDefaultStyle(const QString& fileName)
{
    // "Blue.sty" is looked up as "Blue". MatchFixedString ignores case, so "blue.sty" finds it
    // too; findText gives -1 for an unknown name, which clears the selection.
    const QString name = QFileInfo(fileName).completeBaseName();
    styles_->setCurrentIndex(name.isEmpty() ? -1 : styles_->findText(name, Qt::MatchFixedString));
}

void TPgvReportProperties::LoadTitle(const TPgvReportText& title) { textFrame_->LoadFrom(title); }
void TPgvReportProperties::StoreTitle(TPgvReportText& title) const { textFrame_->StoreTo(title); }
QString TPgvReportProperties::Description() const { return description_->toPlainText(); }
void TPgvReportProperties::SetDescription(const QString& description) { description_->setPlainText(description); }
