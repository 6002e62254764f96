// The export save dialogs: the format and extension rules, the type switch,
// the strip's options in the registry, and the questions with and without
// a dialog.
#include "ui/ExportSaveDlgs.h"
#include "ui/ExportTable.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "ExportTestSupport.h"

namespace {

// Picks the type as a user does, so the dialog hears of it.
void ChooseType(QComboBox* types, int index)
{
    // Each key press moves the box by one row, so going from row 0 to row 2 makes the dialog
    // handle row 1 on the way. Unlike setCurrentIndex, a key press also makes QComboBox emit
    // activated. The index must be an existing row: at the end of the list the press changes
    // nothing and the loop would not finish.
    while (types->currentIndex() < index)
        QTest::keyClick(types, Qt::Key_Down);
    while (types->currentIndex() > index)
        QTest::keyClick(types, Qt::Key_Up);
}

TEST(ExportFileRules, FormatsAndExtensions)
{
    struct Case {
        QString name;
        int format;       // passed as the default or the format
        int fromExt;      // FormatFromFileExt
        QString applied;  // ApplyFormatExt
    };
    // An extension already in the name wins: "list.CSV" stays CSV and keeps its spelling although
    // XML is passed. An unknown one such as ".txt" leaves both the passed format and the name
    // alone. Just a bare name gains an extension, and the dot in the folder "/tmp/a.b" does not
    // count as one.
    const Case cases[] = {
        {QStringLiteral("list.CSV"), efXML, efCSV, QStringLiteral("list.CSV")},
        {QStringLiteral("list.htm"), efCSV, efHTML, QStringLiteral("list.htm")},
        {QStringLiteral("list.Html"), efCSV, efHTML, QStringLiteral("list.Html")},
        {QStringLiteral("list.xml"), efCSV, efXML, QStringLiteral("list.xml")},
        {QStringLiteral("list.xls"), efCSV, efXLS, QStringLiteral("list.xls")},
        {QStringLiteral("list.txt"), efHTML, efHTML, QStringLiteral("list.txt")},
        {QStringLiteral("list"), efXML, efXML, QStringLiteral("list.xml")},
        {QStringLiteral("list"), efHTML, efHTML, QStringLiteral("list.html")},
        {QStringLiteral("/tmp/a.b/list"), efCSV, efCSV, QStringLiteral("/tmp/a.b/list.csv")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFromFileExt(c.name, c.format), c.fromExt) << qPrintable(c.name);
        EXPECT_EQ(ApplyFormatExt(c.name, c.format), c.applied) << qPrintable(c.name);
    }
    const QStringList filters = ExportFileFilters();
    // Filter numbers start at 1, one above the row in the type box. The HTML filter answers "htm",
    // while ApplyFormatExt adds ".html" to a bare name, so the two must not be compared as
    // strings.
    EXPECT_EQ(FilterExt(1, filters), QStringLiteral("csv"));
    EXPECT_EQ(FilterExt(2, filters), QStringLiteral("htm"));
    EXPECT_EQ(FilterExt(3, filters), QStringLiteral("xml"));
    EXPECT_EQ(FilterExt(4, filters), QString());
}

TEST(ExportSaveDialog, TypeSwitchFollowsTheExtension)
{
    TSaveDlgTable dialog;
    // The default suffix follows the filter at once, before the dialog is shown.
    dialog.SetFilterIndex(2);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("htm"));
    // Unlike exec(), open() returns straight away, so the test can work the widgets itself.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(types, nullptr);
    name->setText(QStringLiteral("servers.html"));
    // Filter 2 is row 1, so one press upwards reaches CSV. The typed ".html" is replaced although
    // the dialog's own suffix for that type is "htm".
    ChooseType(types, 0);
    EXPECT_EQ(name->text(), QStringLiteral("servers.csv"));
    EXPECT_EQ(dialog.FilterIndex(), 1);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("csv"));
    // A name without an extension passes through two type changes, rows 1 and 2, and gains nothing
    // from either.
    name->setText(QStringLiteral("servers"));
    ChooseType(types, 2);
    EXPECT_EQ(name->text(), QStringLiteral("servers"));
    dialog.reject();
}

class ExportQuestionTest : public ::testing::Test {
protected:
    // The tests of this fixture share this path. The first dialog of
    // TypeThenExtensionDecideAndOptionsAreKept expects to find no checked preview box stored under
    // it.
    const QString optionsKey = QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\Export");

    // Types the name into the next modal save dialog, picks the type and
    // the boxes, and confirms it.
    void AnswerNextDialog(const QString& name, int typeIndex, bool preview, bool selectedOnly)
    {
        // The timer fires inside the event loop of the modal dialog, so this method has to be
        // called before the question that blocks. The name is captured by copy because the
        // caller's string may be a temporary that is gone by then.
        QTimer::singleShot(0, [=, this] {
            auto* dialog = qobject_cast<TCustSaveDialog*>(QApplication::activeModalWidget());
            // Until a save dialog is the active modal widget, the same answer is queued again for
            // the next turn of the event loop.
            if (!dialog) {
                AnswerNextDialog(name, typeIndex, preview, selectedOnly);
                return;
            }
            // The state is read before the boxes are touched below, so it shows what the dialog
            // started with. isVisibleTo tells whether the widget would show together with the
            // dialog, whatever the state of the dialog's own window.
            seenSelectedOnly_ = dialog->findChild<QCheckBox*>(QStringLiteral("cbRowsSelectedOnly"))->isVisibleTo(dialog);
            seenOptions_ = dialog->findChild<QPushButton*>(QStringLiteral("btnOptions"))->isVisibleTo(dialog);
            seenPreviewChecked_ = dialog->findChild<QCheckBox*>(QStringLiteral("cbPreview"))->isChecked();
            // The type goes first and the name last, because a type change rewrites the extension
            // of the name in the edit. In the other order "report.htm" with row 0 would turn into
            // "report.csv" before it is confirmed.
            ChooseType(dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")), typeIndex);
            dialog->findChild<QCheckBox*>(QStringLiteral("cbPreview"))->setChecked(preview);
            dialog->findChild<QCheckBox*>(QStringLiteral("cbRowsSelectedOnly"))->setChecked(selectedOnly);
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    QTemporaryDir dir_;
    // These three describe the dialog answered last; each answer overwrites them.
    bool seenSelectedOnly_ = false;
    bool seenOptions_ = false;
    bool seenPreviewChecked_ = false;
};

TEST_F(ExportQuestionTest, PresetNameNeedsNoDialog)
{
    QString fileName = dir_.filePath(QStringLiteral("preset"));
    TExportDataFormat format = efXML;
    // Both flags start as true to prove that the call clears them when there is no dialog to set
    // them.
    bool preview = true;
    bool selectedOnly = true;
    // No answer is queued here, so a dialog would block the test: a name that is not empty must be
    // taken as the answer, with the extension of the passed format added.
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, true, true, nullptr));
    EXPECT_EQ(fileName, dir_.filePath(QStringLiteral("preset.xml")));
    EXPECT_EQ(format, efXML);
    EXPECT_FALSE(preview);
    EXPECT_FALSE(selectedOnly);
}

TEST_F(ExportQuestionTest, TypeThenExtensionDecideAndOptionsAreKept)
{
    TColumnsProperty columns;
    columns.SetCount(2);
    // XML chosen, no extension typed: the type's extension is added.
    AnswerNextDialog(dir_.filePath(QStringLiteral("report")), 2, true, true);
    QString fileName;
    // HTML going in and XML coming out shows that the chosen type replaces the caller's format.
    TExportDataFormat format = efHTML;
    bool preview = false;
    bool selectedOnly = false;
    // An empty file name is what brings up the dialog.
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, false, &columns, nullptr, optionsKey));
    EXPECT_EQ(fileName, dir_.filePath(QStringLiteral("report.xml")));
    EXPECT_EQ(format, efXML);
    EXPECT_TRUE(preview);
    EXPECT_FALSE(selectedOnly) << "not offered, so not chosen";
    EXPECT_FALSE(seenSelectedOnly_);
    EXPECT_FALSE(seenOptions_);
    EXPECT_FALSE(seenPreviewChecked_);
    EXPECT_TRUE(ReadDialogOption(optionsKey, QStringLiteral("cbPreview")));

    // CSV chosen but ".htm" typed: the extension decides; the stored
    // preview box comes back checked.
    AnswerNextDialog(dir_.filePath(QStringLiteral("report.htm")), 0, false, true);
    // Without this, the name from the first question would count as preset and no dialog would
    // appear to take the queued answer.
    fileName.clear();
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, true, true, &columns, nullptr, optionsKey));
    EXPECT_EQ(fileName, dir_.filePath(QStringLiteral("report.htm")));
    EXPECT_EQ(format, efHTML);
    EXPECT_FALSE(preview);
    EXPECT_TRUE(selectedOnly);
    EXPECT_TRUE(seenSelectedOnly_);
    EXPECT_TRUE(seenOptions_);
    EXPECT_TRUE(seenPreviewChecked_);
    const auto key = platform::RegistryKey::open(platform::RegRoot::CurrentUser, optionsKey);
    ASSERT_TRUE(key);
    // The boxes are stored as integers, 1 for checked and 0 for unchecked, and confirming the
    // dialog overwrites the earlier value: cbPreview was 1 after the first question.
    EXPECT_EQ(key->valueType(QStringLiteral("cbRowsSelectedOnly")), platform::RegType::Integer);
    EXPECT_EQ(key->readInteger(QStringLiteral("cbRowsSelectedOnly")), 1);
    EXPECT_EQ(key->readInteger(QStringLiteral("cbPreview")), 0);
}

TEST_F(ExportQuestionTest, WithoutAKeyNothingIsStored)
{
    WriteDialogOption(QString(), QStringLiteral("cbPreview"), true);
    EXPECT_FALSE(ReadDialogOption(QString(), QStringLiteral("cbPreview")));

    // A dialog of no key neither stores its boxes nor finds another's.
    WriteDialogOption(optionsKey, QStringLiteral("cbPreview"), true);
    AnswerNextDialog(dir_.filePath(QStringLiteral("plain.csv")), 0, false, false);
    QString fileName;
    TExportDataFormat format = efCSV;
    // The caller's true does not check the box: without a key the dialog opens with the preview
    // unchecked.
    bool preview = true;
    bool selectedOnly = true;
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, true, nullptr));
    EXPECT_FALSE(seenPreviewChecked_);
    // The dialog was confirmed with the preview off, yet the value stored under the other key is
    // still true.
    EXPECT_TRUE(ReadDialogOption(optionsKey, QStringLiteral("cbPreview")));
}

TEST_F(ExportQuestionTest, EachKeyKeepsItsOwnBoxes)
{
    const QString otherKey = optionsKey + QStringLiteral(" Other");
    AnswerNextDialog(dir_.filePath(QStringLiteral("one.csv")), 0, true, false);
    QString fileName;
    TExportDataFormat format = efCSV;
    bool preview = false;
    bool selectedOnly = false;
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, true, nullptr, nullptr, optionsKey));
    // The unchecked box goes to the second key and must not disturb the true stored under the
    // first.
    AnswerNextDialog(dir_.filePath(QStringLiteral("two.csv")), 0, false, false);
    fileName.clear();
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, true, nullptr, nullptr, otherKey));
    EXPECT_TRUE(ReadDialogOption(optionsKey, QStringLiteral("cbPreview")));
    EXPECT_FALSE(ReadDialogOption(otherKey, QStringLiteral("cbPreview")));

    // Each dialog starts from its own key's boxes.
    AnswerNextDialog(dir_.filePath(QStringLiteral("three.csv")), 0, true, false);
    fileName.clear();
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, true, nullptr, nullptr, otherKey));
    // At this moment the first key holds true and the second false, so an unchecked box proves
    // which of them was read.
    EXPECT_FALSE(seenPreviewChecked_);
    AnswerNextDialog(dir_.filePath(QStringLiteral("four.csv")), 0, true, false);
    fileName.clear();
    ASSERT_TRUE(AskTableExportFile(fileName, format, preview, selectedOnly, false, true, nullptr, nullptr, optionsKey));
    EXPECT_TRUE(seenPreviewChecked_);
}

} // namespace
