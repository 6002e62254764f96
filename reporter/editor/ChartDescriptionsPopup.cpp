/*
 * Builds a tool panel for a chart's header, footer, axis caption, fonts, alignments and style, and
 * carries edits between its controls and the current style editor. Load copies the chart's look
 * into the controls. Edits go the other way through ApplyFont, SetAlignment and TextEdited, which
 * change the look or the editor's lines and then call ReportChange to store and announce the
 * change. font_ and alignment_ hold the shown values, indexed by TText. These write paths stop
 * early while IsUpdating() holds or there is no editor, so that filling the panel is not taken for
 * an edit.
 */
#include "reporter/editor/ChartDescriptionsPopup.h"

#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/StylePopup.h"
#include "reporter/model/ChartTemplate.h"
#include "reporter/view/StyleEditor.h"
#include "trendcommon/ui/ListRoutines.h"
#include "ui/Chart.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

// Runs parallel to kVariableNames: the index of a caption is the tag InsertVariable uses to look
// up the name, so both arrays need the same order and length.
const char* const kVariableCaptions[] = {"Type of Analysis", "Date Range", "Date From", "Date To",
                                         "Month From", "Month To", "Day From", "Day To"};
const char* const kVariableNames[] = {"Analyze", "Range", "DateFrom", "DateTo",
                                      "MonthFrom", "MonthTo", "DayFrom", "DayTo"};
// SetAlignment casts the index to TTitleAlignment, so the order here must be the order of that
// enum.
const char* const kAlignments[] = {"Left", "Right", "Center"};

} // namespace

QStringList TChartDescriptionsPopup::VariableNames()
{
    QStringList names;
    for (const char* name : kVariableNames)
        names << QString::fromLatin1(name);
    return names;
}

QStringList TChartDescriptionsPopup::VariableCaptions()
{
    QStringList captions;
    for (const char* caption : kVariableCaptions)
        captions << QString::fromLatin1(caption);
    return captions;
}

TChartDescriptionsPopup::TChartDescriptionsPopup(QWidget* parent) : TToolPanel(parent)
{
    setObjectName(QStringLiteral("ChartDescriptionsPopup"));
    setWindowTitle(tr("Chart Properties"));
    // The two dialogs are opened through replaceable functions. The handlers test them first, so
    // an empty one turns the button into a no-op.
    EditFont = [](TChartFont& font, const std::function<void(const TChartFont&)>& apply, QWidget* parent) {
        TFontEffectsDialog dialog(parent);
        dialog.OnApply = apply;
        return dialog.Execute(font);
    };
    EditStyle = [](IStyleEditor* editor, QWidget* parent) {
        TStylePopup dialog(parent);
        return dialog.Execute(editor);
    };
    auto* grid = new QGridLayout(this);
    const QString captions[3] = {tr("Header:"), tr("Footer:"), tr("Y Values Description:")};
    int row = 0;
    // Relies on the TText values running from 0 to 2 as header, footer, axis, because they index
    // the captions and the arrays of controls. Each pass fills three grid rows: heading, text,
    // font label.
    for (int t = txHeader; t <= txAxis; ++t) {
        const auto text = TText(t);
        auto* link = new QToolButton(this);
        link->setText(captions[t]);
        link->setAutoRaise(true);
        link->setToolTip(tr("Click to change font"));
        connect(link, &QToolButton::clicked, this, [this, text] { ChangeFont(text); });
        color_[t] = new TColorPicker(this);
        connect(color_[t], &TColorPicker::colorSelected, this, [this, text] {
            // Only the colour is replaced; the rest of the font stays as it was.
            font_[text].Color = color_[text]->SelectedColor();
            ApplyFont(text);
        });
        auto* head = new QHBoxLayout;
        head->addWidget(link);
        head->addStretch();
        // The axis gets no alignment button, which is why SetAlignment returns early for it.
        if (t != txAxis) {
            align_[t] = new QToolButton(this);
            align_[t]->setPopupMode(QToolButton::MenuButtonPopup);
            auto* menu = new QMenu(align_[t]);
            for (int a = 0; a < 3; ++a)
                menu->addAction(tr(kAlignments[a]), this, [this, text, a] { SetAlignment(text, a); });
            align_[t]->setMenu(menu);
            // A click on the button itself steps to the next alignment and wraps from Center (2)
            // to Left (0), while its arrow opens the menu.
            connect(align_[t], &QToolButton::clicked, this,
                    [this, text] { SetAlignment(text, (alignment_[text] + 1) % 3); });
            head->addWidget(align_[t]);
        }
        head->addWidget(color_[t]);
        grid->addLayout(head, row++, 0);
        if (t != txAxis) {
            memo_[t] = new QPlainTextEdit(this);
            memo_[t]->setLineWrapMode(QPlainTextEdit::NoWrap);
            memo_[t]->setMaximumHeight(64);
            // Replaces the standard edit menu with the menu of variables.
            memo_[t]->setContextMenuPolicy(Qt::CustomContextMenu);
            variables_[t] = new QMenu(memo_[t]);
            const QStringList variableCaptions = VariableCaptions();
            for (int tag = 0; tag < variableCaptions.size(); ++tag)
                variables_[t]->addAction(tr(kVariableCaptions[tag]), this,
                                         [this, text, tag] { InsertVariable(text, tag); });
            // The signal gives a point in the memo's coordinates, but a menu pops up at a global
            // one.
            connect(memo_[t], &QWidget::customContextMenuRequested, this,
                    [this, text](const QPoint& at) { variables_[text]->popup(memo_[text]->mapToGlobal(at)); });
            connect(memo_[t], &QPlainTextEdit::textChanged, this, [this, text] { TextEdited(text); });
            grid->addWidget(memo_[t], row++, 0);
        } else {
            axis_ = new QLineEdit(this);
            connect(axis_, &QLineEdit::textChanged, this, [this] { TextEdited(txAxis); });
            grid->addWidget(axis_, row++, 0);
        }
        fontLabel_[t] = new QLabel(this);
        fontLabel_[t]->setObjectName(QStringLiteral("InfoLabel"));
        grid->addWidget(fontLabel_[t], row++, 0);
    }
    auto* styleRow = new QHBoxLayout;
    auto* styleLabel = new QLabel(tr("&Style:"), this);
    styleBox_ = new QLineEdit(this);
    styleBox_->setReadOnly(true);
    styleLabel->setBuddy(styleBox_);
    defaultStyle_ = new QToolButton(this);
    defaultStyle_->setText(tr("Default"));
    styleButton_ = new QToolButton(this);
    styleButton_->setText(QStringLiteral("..."));
    styleRow->addWidget(styleLabel);
    styleRow->addWidget(styleBox_, 1);
    styleRow->addWidget(defaultStyle_);
    styleRow->addWidget(styleButton_);
    grid->addLayout(styleRow, row++, 0);
    // The unused row below the last one takes the spare height, so the controls stay together at
    // the top.
    grid->setRowStretch(row, 1);
    connect(defaultStyle_, &QToolButton::clicked, this, [this] {
        if (toolManager_ && Editor())
            toolManager_->ApplyDefaultStyle(Editor());
        ShowStyleBox();
    });
    connect(styleButton_, &QToolButton::clicked, this, [this] {
        if (Editor() && EditStyle && EditStyle(Editor(), this))
            ShowStyleBox();
    });
    // Comes last, as filling the panel needs all the controls built above.
    Reload();
}

TChartDescriptionsPopup::~TChartDescriptionsPopup() = default;

void TChartDescriptionsPopup::Load()
{
    IStyleEditor* editor = Editor();
    TChart* chart = editor ? editor->GetChart() : nullptr;
    if (!chart) {
        LoadDefaults();
    } else {
        const TChartLook& look = chart->Look();
        // Filled while disabled: filling must not write back.
        for (int t = txHeader; t <= txFooter; ++t) {
            memo_[t]->setEnabled(false);
            memo_[t]->setPlainText((t == txHeader ? editor->GetTitleLines() : editor->GetFooterLines()).join(u'\n'));
        }
        font_[txHeader] = look.Title.Font;
        font_[txFooter] = look.Foot.Font;
        font_[txAxis] = look.LeftAxis.TitleFont;
        // The same path as a click, so it would write the value back and report a change if
        // IsUpdating() did not hold.
        SetAlignment(txHeader, int(look.Title.Alignment));
        SetAlignment(txFooter, int(look.Foot.Alignment));
        // Setting the text fires TextEdited for the axis. Unlike the memos this box is not
        // disabled first, so IsUpdating() is what stops the write.
        axis_->setText(look.LeftAxis.TitleCaption);
    }
    for (int t = txHeader; t <= txAxis; ++t)
        ShowFont(TText(t));
    ShowStyleBox();
    // Must follow the filling, since it enables the memos again. An editor without a chart still
    // gets enabled controls, with default contents.
    EnableChildControls(this, editor != nullptr, true);
}

void TChartDescriptionsPopup::LoadDefaults()
{
    for (QPlainTextEdit* memo : memo_)
        memo->clear();
    axis_->clear();
    TChartFont own;
    own.Name = font().family();
    // A font set in pixels has a point size of -1; the default size of TChartFont is kept then.
    own.Size = font().pointSize() > 0 ? font().pointSize() : own.Size;
    for (TChartFont& f : font_)
        f = own;
    SetAlignment(txHeader, 0);
    SetAlignment(txFooter, 0);
}

void TChartDescriptionsPopup::ShowFont(TText text)
{
    color_[text]->SetSelectedColor(font_[text].Color);
    fontLabel_[text]->setText(FontToStr(font_[text]));
}

void TChartDescriptionsPopup::ShowStyleBox()
{
    // Stays in place when there is no template, or when its style source is neither of the two
    // tested below.
    QString text = tr("<Default Style>");
    if (auto* t = ChartTemplate()) {
        if (t->StyleSource() == 1)
            text = tr("<Custom Style>");
        else if (t->StyleSource() == ssStyleFile)
            text = QStringLiteral("%1").arg(t->StyleFile());
    }
    styleBox_->setText(text);
}

void TChartDescriptionsPopup::SetAlignment(TText text, int alignment)
{
    if (text == txAxis)
        return;
    // Clamped because the value indexes kAlignments: 3 becomes 2.
    alignment_[text] = std::clamp(alignment, 0, 2);
    align_[text]->setText(tr(kAlignments[alignment_[text]]));
    IStyleEditor* editor = Editor();
    // Tested only after the button is updated, so that loading still shows the alignment.
    if (IsUpdating() || !editor || !editor->GetChart())
        return;
    const auto value = TTitleAlignment(alignment_[text]);
    editor->GetChart()->UpdateLook([&](TChartLook& l) {
        (text == txHeader ? l.Title : l.Foot).Alignment = value;
    });
    ReportChange();
}

void TChartDescriptionsPopup::ChangeFont(TText text)
{
    if (!EditFont)
        return;
    TChartFont font = font_[text];
    // Serves both the dialog's OnApply, while it is open, and its acceptance below. The dialog
    // edits a copy, so font_ changes only through this function.
    auto apply = [this, text](const TChartFont& chosen) {
        font_[text] = chosen;
        ApplyFont(text);
    };
    if (EditFont(font, apply, this))
        apply(font);
}

void TChartDescriptionsPopup::ApplyFont(TText text)
{
    // Comes before the checks, so the panel shows the font even when there is no chart to take it.
    ShowFont(text);
    IStyleEditor* editor = Editor();
    if (IsUpdating() || !editor || !editor->GetChart())
        return;
    const TChartFont font = font_[text];
    editor->GetChart()->UpdateLook([&](TChartLook& l) {
        switch (text) {
        case txHeader: l.Title.Font = font; break;
        case txFooter: l.Foot.Font = font; break;
        default: l.LeftAxis.TitleFont = font; break;
        }
    });
    ReportChange();
}

void TChartDescriptionsPopup::InsertVariable(TText text, int tag)
{
    const QStringList names = VariableNames();
    if (text == txAxis || tag < 0 || tag >= names.size())
        return;
    // Inserts at the cursor, in place of any selected text; tag 2 gives "$DateFrom". The insertion
    // fires textChanged, so TextEdited stores it and nothing more is needed here.
    memo_[text]->textCursor().insertText(QStringLiteral("$%1").arg(names[tag]));
}

void TChartDescriptionsPopup::TextEdited(TText text)
{
    IStyleEditor* editor = Editor();
    if (IsUpdating() || !editor)
        return;
    if (text == txAxis) {
        // The caption is part of the chart's look and needs a chart. Header and footer lines go to
        // the editor itself and do not.
        if (!editor->GetChart())
            return;
        const QString caption = axis_->text();
        editor->GetChart()->UpdateLook([&](TChartLook& l) { l.LeftAxis.TitleCaption = caption; });
    } else {
        // A disabled memo is being filled by Load, not edited by the user.
        if (!memo_[text]->isEnabled())
            return;
        // Undoes the join in Load. An empty memo gives one empty line, not an empty list.
        const QStringList lines = memo_[text]->toPlainText().split(u'\n');
        if (text == txHeader)
            editor->SetTitleLines(lines);
        else
            editor->SetFooterLines(lines);
    }
    ReportChange();
}

void TChartDescriptionsPopup::ReportChange()
{
    IStyleEditor* editor = Editor();
    if (IsUpdating() || !editor)
        return;
    // Stored before the notice goes out, so whoever reacts to it comes after the store.
    editor->StoreSettings(false);
    editor->NotifyChanged();
}
