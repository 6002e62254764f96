// The small editors: the day/time mask, saving a chart definition, the
// generate-report and report-properties dialogs, and the text-with-font
// frame with the font dialog.
#include "reporter/dialogs/DayTimeMaskDlg.h"
#include "reporter/dialogs/FontEffectsDialog.h"
#include "reporter/dialogs/GenerateReportDialog.h"
#include "reporter/dialogs/ReportPropertiesDialog.h"
#include "reporter/dialogs/SaveChartDefDialog.h"
#include "reporter/dialogs/TextWithFontFrame.h"
#include "reporter/dialogs/TimeGrid.h"

#include "DialogTestSupport.h"
#include "ShippedFolder.h"
#include "reporter/ReporterState.h"
#include "reporter/model/ChartSerie.h"
#include "trendcommon/ui/DottedLinkLabel.h"
#include "ui/ColorPicker.h"
#include "ui/ColorStandardDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

// Finds the family's own name for a bold or italic variant, since style names differ between
// fonts. It builds a font from each style and returns the first whose weight and slant match,
// passing over condensed ones. Without a match it records a failure and returns an empty string.
QString StyleOf(const QString& family, bool bold, bool italic)
{
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont font = QFontDatabase::font(family, style, 10);
        if (font.bold() == bold && font.italic() == italic && !style.contains(QLatin1String("Condensed")))
            return style;
    }
    ADD_FAILURE() << "no such style in " << qPrintable(family);
    return QString();
}

// A day takes 13 bytes, so day 2 is bytes 26 to 38. Its 96 quarter hours fill the first 12 bytes,
// and bit 96 is the lowest bit of the thirteenth.
QByteArray DayRecord(const QByteArray& mask, int day) { return mask.mid(day * 13, 13); }

// Makes the missing parent folders first, because opening a file for writing does not create them.
void Touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ChartStyle=1\r\n");
}

} // namespace

TEST(DayTimeMaskDialog, CellsReadTheEvenBitAndOkWritesBothQuarters)
{
    PinnedLocale locale;
    // Only quarter hour 1 (00:15-00:30) of Monday.
    QByteArray mask(kDayTimeMaskSize, '\0');
    // Byte 13 is the first of day 1, and 0x02 sets its bit 1, an odd quarter hour.
    mask[13] = 0x02;
    {
        TDayTimeMaskDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Day/Time mask"));
        EXPECT_EQ(dialog.Grid()->ColCount(), 48);
        EXPECT_EQ(dialog.Grid()->LabelStep(), 4);
        // Minus one means the answer never ran, which keeps that apart from a grid that was seen
        // with no marks.
        int mondayMarked = -1;
        // Set up before Edit, which does not return until the dialog is closed. The check on the
        // widget keeps the answer from acting on another modal window.
        ModalAnswer answer([&](QWidget* modal) {
            if (modal != &dialog)
                return;
            mondayMarked = 0;
            // A cell covers two quarter hours but takes its mark from the first. Cell 0 looks at
            // bit 0, which is clear, so bit 1 alone marks nothing.
            for (int c = 0; c < 48; ++c)
                mondayMarked += dialog.Grid()->GetCell(1, c);
            dialog.accept();
        });
        ASSERT_TRUE(dialog.Edit(mask));
        EXPECT_EQ(mondayMarked, 0);
        // OK writes the whole grid back. The quarter hour that the grid could not show is
        // therefore lost, even though no cell was touched.
        EXPECT_EQ(mask, QByteArray(kDayTimeMaskSize, '\0')) << "Monday's record all zero";
    }

    // 08:00-08:30 of Tuesday, from a mask with every bit up to 96 set.
    mask = DefaultDayTimeMask();
    TDayTimeMaskDlg dialog;
    {
    // The inner block ends this answer before the one for Cancel is set up, so two answers never
    // compete for the same dialog.
    ModalAnswer answer([&](QWidget* modal) {
        if (modal != &dialog)
            return;
        EXPECT_TRUE(dialog.Grid()->GetCell(0, 47));
        dialog.Grid()->ClearAll();
        // Cell 16 is the seventeenth half hour, 08:00 to 08:30. It stands for quarters 32 and 33,
        // and 32 / 8 puts them in byte 4 as its two lowest bits, hence 0x03 below.
        dialog.Grid()->SetCell(2, 16, true);
        SaveShot(dialog, QStringLiteral("day_time_mask"));
        dialog.accept();
    });
    ASSERT_TRUE(dialog.Edit(mask));
    for (int day = 0; day < 7; ++day) {
        QByteArray expected(13, '\0');
        if (day == 2)
            expected[4] = 0x03;  // bits 32 and 33
        // Compared as hex so that a failure prints readable bytes. The expected thirteenth byte is
        // zero, although the default mask had bit 96 set.
        EXPECT_EQ(DayRecord(mask, day).toHex(), expected.toHex()) << "day " << day << ", bit 96 cleared too";
    }
    }

    // Cancel leaves the mask as it was; the menu selects and clears all.
    const QByteArray before = mask;
    // Everything is selected before the dialog is rejected. The grid then differs from the mask,
    // and an unchanged mask proves that Cancel writes nothing back.
    ModalAnswer cancel([&](QWidget* modal) {
        if (modal == &dialog) {
            dialog.Grid()->SelectAll();
            dialog.reject();
        }
    });
    EXPECT_FALSE(dialog.Edit(mask));
    EXPECT_EQ(mask, before);
    auto* menu = Child<QMenu>(dialog, "MaskMenu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Select All"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("Clear All"));
    // Clear All goes first because the cancelled edit selected every cell. Select All then starts
    // from an empty grid, so both actions have a visible effect. The corners (0, 0) and (6, 47)
    // stand for the whole grid.
    menu->actions()[1]->trigger();
    EXPECT_FALSE(dialog.Grid()->GetCell(0, 0));
    menu->actions()[0]->trigger();
    EXPECT_TRUE(dialog.Grid()->GetCell(6, 47));
    EXPECT_EQ(Child<QLabel>(dialog, "lblHint")->text(),
              QStringLiteral("Left button - select     Right button - clear selection"));
}

// Starts each test with an empty shipped folder and no user templates, so the lists hold just what
// the test puts there. The dialog is declared last and so destroyed first, before the shipped
// folder is put back.
struct SaveChartDefTest : ::testing::Test {
    ShippedFolder shipped{QStringLiteral("Templates")};
    SaveChartDefTest() { QDir(reporter::TemplatesFolder()).removeRecursively(); }
    // Replaces the dialog with a new one, so pointers from an earlier call become invalid. The
    // fixture keeps ownership.
    TSaveChartDefDialog* Make()
    {
        dialog = std::make_unique<TSaveChartDefDialog>();
        dialog->show();
        return dialog.get();
    }
    // Needs Make first. A message box opened by the click blocks until it is answered, so callers
    // that expect one must have a BoxAnswer in place beforehand.
    void Save(const QString& category, const QString& name)
    {
        dialog->Category()->setEditText(category);
        dialog->NameEdit()->setText(name);
        QTest::mouseClick(Child<QPushButton>(*dialog, "btnSave"), Qt::LeftButton);
    }
    QString UserTemplate(const QString& path) const { return QDir(reporter::TemplatesFolder()).filePath(path); }
    std::unique_ptr<TSaveChartDefDialog> dialog;
};

TEST_F(SaveChartDefTest, SavesIntoACategoryOfTheUsersTemplates)
{
    Make();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Save Chart Definition"));
    {
        BoxAnswer boxes;
        Save(QStringLiteral("Weekly"), QStringLiteral("Disk usage"));
        EXPECT_TRUE(boxes.texts.isEmpty());
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->GetFileName(), UserTemplate(QStringLiteral("Weekly/Disk usage.ctm")));
    EXPECT_TRUE(QFileInfo(UserTemplate(QStringLiteral("Weekly"))).isDir()) << "the category is made";
    EXPECT_FALSE(QFileInfo::exists(dialog->GetFileName())) << "the caller writes the file";
    SaveShot(*dialog, QStringLiteral("save_chart_definition"));

    Make();
    // GetFileName works from the fields without a click on Save. A typed extension is replaced
    // rather than kept, so "cpu.txt" becomes "cpu.ctm".
    dialog->Category()->setEditText(QStringLiteral("Weekly"));
    dialog->NameEdit()->setText(QStringLiteral("cpu.txt"));
    EXPECT_EQ(dialog->GetFileName(), UserTemplate(QStringLiteral("Weekly/cpu.ctm")));
}

TEST_F(SaveChartDefTest, AnExistingDefinitionAsksBeforeItIsOverwritten)
{
    // The file must exist before Save is clicked, as it is what triggers the question.
    Touch(UserTemplate(QStringLiteral("Weekly/cpu.ctm")));
    Make();
    {
        BoxAnswer no(QMessageBox::No);
        Save(QStringLiteral("Weekly"), QStringLiteral("cpu"));
        ASSERT_EQ(no.texts.size(), 1);
        EXPECT_EQ(no.texts[0], QStringLiteral("Definition cpu already exist!\nDo you want to overwrite it?"));
        EXPECT_TRUE(dialog->isVisible());
        // Focus should return to the name for another try. On a desktop that gives the application
        // no focus at all, there is nothing to compare and the check passes.
        EXPECT_TRUE(dialog->NameEdit()->hasFocus() || !QApplication::focusWidget());
    }
    {
        BoxAnswer yes(QMessageBox::Yes);
        Save(QStringLiteral("Weekly"), QStringLiteral("cpu"));
        EXPECT_EQ(yes.texts.size(), 1);
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(SaveChartDefTest, NamesThatAreNoPlainPathPartAreRefused)
{
    struct Case {
        const char* category;
        const char* name;
        const char* message;
    };
    // A category of blanks counts as empty. Both kinds of slash, the dot names and control
    // characters such as tab and newline are refused, since the text becomes part of a path:
    // "../x" would lead out of the templates folder.
    const Case cases[] = {
        {"", "cpu", "Please enter chart category name"},
        {"  ", "cpu", "Please enter chart category name"},
        {"Weekly", "", "Please enter definition name"},
        {"../x", "cpu", "Invalid chart category name"},
        {"a/b", "cpu", "Invalid chart category name"},
        {"a\\b", "cpu", "Invalid chart category name"},
        {"..", "cpu", "Invalid chart category name"},
        {".", "cpu", "Invalid chart category name"},
        {"We\tek", "cpu", "Invalid chart category name"},
        {"Weekly", "../x", "Invalid definition name"},
        {"Weekly", "a/b", "Invalid definition name"},
        {"Weekly", "..", "Invalid definition name"},
        {"Weekly", "a\nb", "Invalid definition name"},
    };
    // One dialog serves all the cases, because a refusal leaves it open. Save fills both fields
    // anew, so nothing carries over from the case before.
    Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::string(" for ") + c.category + "|" + c.name);
        BoxAnswer boxes;
        Save(QString::fromLatin1(c.category), QString::fromLatin1(c.name));
        ASSERT_EQ(boxes.texts.size(), 1);
        EXPECT_EQ(boxes.texts[0], QLatin1String(c.message));
        EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
        EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
        EXPECT_NE(dialog->result(), QDialog::Accepted);
    }
    // A refusal must come before any folder is made. "../x" would have appeared beside the
    // templates folder, and "a" is what making "a/b" would have left inside it.
    EXPECT_FALSE(QFileInfo::exists(QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("../x"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(reporter::TemplatesFolder()).filePath(QStringLiteral("a"))));
}

TEST_F(SaveChartDefTest, CategoriesMergeTheUsersAndTheShippedOnesSorted)
{
    for (const char* folder : {"Weekly", "alpha"})
        QDir().mkpath(UserTemplate(QString::fromLatin1(folder)));
    for (const char* folder : {"Daily", "weekly"})
        QDir().mkpath(shipped.FilePath(QString::fromLatin1(folder)));
    Make();
    QStringList items;
    for (int i = 0; i < dialog->Category()->count(); ++i)
        items << dialog->Category()->itemText(i);
    // "Weekly" and "weekly" merge into one entry with the user's spelling. The order ignores case:
    // by character code "Daily" would come before "alpha".
    EXPECT_EQ(items, (QStringList{"alpha", "Daily", "Weekly"}));
    EXPECT_EQ(dialog->Category()->currentText(), QStringLiteral("alpha")) << "the first is chosen";
}

TEST(GenerateReportDialog, DoesNotCloseWithoutACheckedServer)
{
    // The servers come from this function instead of a monitor. Each has a name and a number, and
    // both must come back from CheckedServers.
    TPgvGenerateReportDialog dialog(nullptr, [](QList<TServerName>& servers) {
        servers = {{QStringLiteral("FS1"), 11}, {QStringLiteral("OES2"), 12}};
    });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Generate Report"));
    // The dialog takes the time when it is built and the test reads the clock a moment later, so
    // up to two minutes of difference are allowed.
    EXPECT_LE(qAbs(dialog.Date().secsTo(QDateTime::currentDateTime())), 120);
    ASSERT_EQ(dialog.Servers()->count(), 2);
    dialog.show();
    SaveShot(dialog, QStringLiteral("generate_report"));
    {
        BoxAnswer boxes;
        // Accepting with nothing checked has to be stopped inside accept itself. The message alone
        // would not be enough, so the visibility and the result are checked as well.
        dialog.accept();
        ASSERT_EQ(boxes.texts, QStringList{QStringLiteral("Please select servers for report")});
        EXPECT_EQ(boxes.icons[0], QMessageBox::Critical);
    }
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The second row is checked, not the first, so that a wrong match between rows and servers
    // would show up as FS1 with 11.
    dialog.Servers()->item(1)->setCheckState(Qt::Checked);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.CheckedServers(), (QList<TServerName>{{QStringLiteral("OES2"), 12}}));

    // Without a monitor the list is empty.
    TPgvGenerateReportDialog offline;
    EXPECT_EQ(offline.Servers()->count(), 0);
}

TEST(TextWithFontFrame, FontColourAlignmentAndTextMarkItModified)
{
    TPgvTextWithFontFrame frame;
    frame.show();
    TPgvReportText text;
    text.Text = QStringLiteral("Quarterly Load");
    TStreamFont font = TPgvReportText::DefaultFont();
    font.color = clBlack;
    text.SetFont(font);
    frame.LoadFrom(text);
    EXPECT_FALSE(frame.Modified());
    EXPECT_EQ(frame.NameLabel()->text(), QStringLiteral("Text:"));
    EXPECT_EQ(frame.FontInfo()->text(), QStringLiteral("Tahoma,8,clBlack,[]"));
    // Created after LoadFrom, so the filling of the fields is not counted and the numbers below
    // come from edits alone.
    QSignalSpy changed(&frame, &TPgvTextWithFontFrame::changed);

    // A font chosen through Apply, the dialog then cancelled.
    bool seen = false;
    {
        // Apply must take effect at once and survive the rejection that follows. A single change
        // signal afterwards shows that closing the dialog neither undoes the font nor reports it
        // again.
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFontEffectsDialog*>(modal);
            if (!dialog)
                return;
            seen = true;
            // As a click on the family's bold style would.
            QFont bold = dialog->Chooser()->currentFont();
            // The bold style is set by its name in the family now shown, which may differ from
            // Tahoma on a desktop without that font.
            bold.setStyleName(StyleOf(bold.family(), true, false));
            dialog->Chooser()->setCurrentFont(bold);
            SaveShot(*dialog, QStringLiteral("font_dialog"));
            Child<QPushButton>(*dialog, "btnApply")->click();
            dialog->reject();
        });
        // The click opens the font dialog if it hits the label's link. Where the text is laid out
        // so that the point misses it, seen stays false and the dialog is opened directly.
        QTest::mouseClick(frame.NameLabel(), Qt::LeftButton, {}, QPoint(3, 3));
        if (!seen)
            frame.ChooseFont();
    }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(frame.Modified());
    EXPECT_EQ(frame.FontInfo()->text(), QStringLiteral("Tahoma,8,clBlack,[fsBold]"));
    EXPECT_EQ(changed.count(), 1);

    struct Step {
        const char* what;
        std::function<void()> edit;
        const char* fontInfo;
        int alignment;
    };
    // The steps build on each other: red stays in the font text while the alignment and the words
    // change, and alignment 2 from the third menu action stays through the last step.
    const Step steps[] = {
        {"colour", [&] { frame.ColorButton()->SetSelectedColor(clRed); Q_EMIT frame.ColorButton()->colorSelected(); },
         "Tahoma,8,clRed,[fsBold]", 0},
        {"alignment", [&] { frame.AlignButton()->menu()->actions()[2]->trigger(); }, "Tahoma,8,clRed,[fsBold]", 2},
        {"text", [&] { frame.Memo()->setPlainText(QStringLiteral("Weekly Load")); }, "Tahoma,8,clRed,[fsBold]", 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Modified is cleared before each edit and the signals are counted from there, so every
        // step has to prove its own mark and exactly one signal.
        frame.SetModified(false);
        const int before = changed.count();
        step.edit();
        EXPECT_TRUE(frame.Modified());
        EXPECT_EQ(changed.count(), before + 1);
        EXPECT_EQ(frame.FontInfo()->text(), QLatin1String(step.fontInfo));
        EXPECT_EQ(frame.Alignment(), step.alignment);
    }
    // Stored into a new object, so the values checked must come from the frame and not from the
    // text it was loaded with.
    TPgvReportText stored;
    frame.StoreTo(stored);
    EXPECT_EQ(stored.Text, QStringLiteral("Weekly Load"));
    EXPECT_EQ(stored.Alignment, 2);
    EXPECT_EQ(stored.Font.name, QStringLiteral("Tahoma"));
    EXPECT_EQ(stored.Font.size, 8);
    EXPECT_EQ(stored.Font.color, clRed);
    EXPECT_EQ(stored.Font.style, QStringLiteral("[fsBold]"));
    SaveShot(frame, QStringLiteral("text_with_font"));

    frame.SetEnabled(false);
    EXPECT_FALSE(frame.Memo()->isEnabled());
    EXPECT_FALSE(frame.ColorButton()->isEnabled());
    EXPECT_FALSE(frame.AlignButton()->isEnabled());
}

TEST(FontEffectsDialog, KeepsAFontNameTheDesktopLacksAndReadsEffects)
{
    TFontEffectsDialog dialog;
    TChartFont font;
    font.Name = QStringLiteral("Tahoma");
    font.Size = 10;
    font.Color = clNavy;
    dialog.SetChartFont(font);
    // The name must come back as Tahoma even when the chooser has to show another family in its
    // place.
    EXPECT_EQ(FontToStr(dialog.ChartFont()), QStringLiteral("Tahoma,10,clNavy,[]"));
    QFont shown = dialog.Chooser()->currentFont();
    shown.setUnderline(true);
    shown.setStrikeOut(true);
    // The style is looked up in the family shown, not in Tahoma. Changing it must add the effects
    // without replacing the kept name.
    shown.setStyleName(StyleOf(shown.family(), true, false));
    dialog.Chooser()->setCurrentFont(shown);
    EXPECT_EQ(FontToStr(dialog.ChartFont()), QStringLiteral("Tahoma,10,clNavy,[fsBold,fsUnderline,fsStrikeOut]"));
    TStreamFont stream = StreamFontOf(dialog.ChartFont());
    EXPECT_EQ(stream.style, QStringLiteral("[fsBold,fsUnderline,fsStrikeOut]"));
    // The conversion has to lose nothing in either direction: name, size, colour and the three
    // effects all return equal.
    EXPECT_EQ(ChartFontOf(stream), dialog.ChartFont());
    // The chooser works as a part of this dialog, so it needs Qt's own widget form and no buttons
    // of its own beside the dialog's.
    EXPECT_TRUE(dialog.Chooser()->testOption(QFontDialog::NoButtons));
    EXPECT_TRUE(dialog.Chooser()->testOption(QFontDialog::DontUseNativeDialog));
}

TEST(ReportPropertiesDialog, FieldsRoundTripAndStylesComeFromTheStylesFolder)
{
    ShippedFolder shippedStyles(QStringLiteral("Styles"));
    QDir(reporter::StylesFolder()).removeRecursively();
    // Both files are in place before the dialog is built, as nothing afterwards asks it to read
    // the folders again.
    Touch(QDir(reporter::StylesFolder()).filePath(QStringLiteral("Blue.sty")));
    Touch(shippedStyles.FilePath(QStringLiteral("apple.sty")));
    TPgvReportProperties dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Report Template Properties"));
    QStringList styles;
    for (int i = 0; i < dialog.Styles()->count(); ++i)
        styles << dialog.Styles()->itemText(i);
    // The user's and the shipped styles share one list, without extensions and sorted regardless
    // of case, so "apple" comes before "Blue".
    EXPECT_EQ(styles, (QStringList{"apple", "Blue"}));
    auto* layouts = Child<QComboBox>(dialog, "cbxLayout");
    ASSERT_EQ(layouts->count(), 6);
    EXPECT_EQ(layouts->itemText(0), QStringLiteral("Single chart on page"));
    EXPECT_EQ(layouts->itemText(5), QStringLiteral("2 x 3"));
    EXPECT_EQ(dialog.Layout(), 0);

    dialog.SetDefaultStyle(QStringLiteral("Blue.sty"));
    EXPECT_EQ(dialog.DefaultStyle(), QStringLiteral("Blue"));
    // An unknown style must clear the choice. Keeping Blue from the call before would show a style
    // that was not asked for.
    dialog.SetDefaultStyle(QStringLiteral("Missing.sty"));
    EXPECT_EQ(dialog.DefaultStyle(), QString());
    dialog.SetDefaultStyle(QStringLiteral("apple"));
    dialog.SetName(QStringLiteral("Servers"));
    dialog.SetOrientation(1);
    dialog.SetLayout(5);
    dialog.SetDescription(QStringLiteral("line 1\nline 2"));
    TPgvReportText title;
    title.Text = QStringLiteral("Monthly");
    title.Alignment = taCenter;
    dialog.LoadTitle(title);
    EXPECT_EQ(dialog.Name(), QStringLiteral("Servers"));
    EXPECT_EQ(dialog.Orientation(), 1);
    EXPECT_EQ(dialog.Layout(), 5);
    EXPECT_EQ(dialog.DefaultStyle(), QStringLiteral("apple"));
    EXPECT_EQ(dialog.Description(), QStringLiteral("line 1\nline 2"));
    // The frame's label reads "Text:" by default, and this dialog renames it.
    EXPECT_EQ(dialog.TextFrame()->NameLabel()->text(), QStringLiteral("Title:"));
    TPgvReportText stored;
    dialog.StoreTitle(stored);
    // Compares the whole text object, so the font must survive the trip as well as the words and
    // the alignment.
    EXPECT_EQ(stored, title);
    dialog.show();
    SaveShot(dialog, QStringLiteral("report_properties"));
}
