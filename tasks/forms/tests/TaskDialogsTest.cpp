// The text-update rule dialogs and the SET source picker, as widgets
// under the offscreen platform.
#include "tasks/forms/AppPrepDlg.h"
#include "tasks/forms/DelModDlg.h"
#include "tasks/forms/SetUpdateServerForm.h"
#include "ui/ColorUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// One dialog goes through all the cases, so each case sets every control and nothing is left over
// from the one before.
TEST(TaskDialogs, DeleteModifyMakesTheRuleTheTaskKeeps)
{
    TDelModDlg dialog;
    EXPECT_EQ(dialog.MatchModeBox()->currentText(), "beginning with");
    EXPECT_TRUE(dialog.IgnoreCase());
    EXPECT_TRUE(dialog.ApplyToAll());
    EXPECT_EQ(dialog.ApplyToAllBox()->toolTip(), "Apply to all occurrences");
    EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "no match text yet";

    struct Case {
        int mode;
        const char* match;
        bool ignoreCase;
        bool all;
        const char* lines;
        bool deleting;
        QString key;
        QStringList ruleLines;
    };
    // The key is "2" for modify or "3" for delete, then the match text, then mode, ignore case and
    // apply to all, with \x01 between the three parts. Mode 0 with case ignored and not all gives
    // "0,1,0". The literals are split after \x01 where a hex digit follows, as in "abc", because
    // the escape would swallow it. Empty text gives no lines, and delete mode leaves the typed
    // ones out.
    const Case cases[] = {
        {0, "LOAD X", true, false, "LOAD Y\nLOAD Z", false, QString("2\x01LOAD X\x01") + "0,1,0", {"LOAD Y", "LOAD Z"}},
        {1, "SYS:", false, true, "", false, QString("2\x01SYS:\x01") + "1,0,1", {}},
        {2, "abc", true, true, "kept out", true, QString("3\x01" "abc\x01") + "2,1,1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.match);
        dialog.SetDeleteMode(c.deleting);
        dialog.MatchModeBox()->setCurrentIndex(c.mode);
        dialog.MatchEdit()->setText(QString::fromLatin1(c.match));
        dialog.IgnoreCaseBox()->setChecked(c.ignoreCase);
        dialog.ApplyToAllBox()->setChecked(c.all);
        dialog.LinesEdit()->setPlainText(QString::fromLatin1(c.lines));
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        const TTextRule rule = dialog.Rule();
        EXPECT_EQ(rule.Key, c.key);
        EXPECT_EQ(rule.Lines, c.ruleLines);
        // The rule reads back as made.
        const TTextRuleKey parsed = TTextRuleKey::Parse(rule.Key);
        EXPECT_EQ(parsed.Mode, c.mode);
        EXPECT_EQ(parsed.Match, QString::fromLatin1(c.match));
    }
    dialog.MatchEdit()->clear();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());

    // Delete mode hides the lines and shrinks the dialog; leaving it grows it.
    dialog.SetDeleteMode(false);
    // isVisible is true only for widgets of a shown window, so the dialog must be on screen before
    // the lines box is checked.
    dialog.show();
    const int full = dialog.height();
    dialog.SetDeleteMode(true);
    EXPECT_FALSE(dialog.LinesEdit()->isVisible());
    EXPECT_LT(dialog.height(), full);
    dialog.SetDeleteMode(false);
    EXPECT_TRUE(dialog.LinesEdit()->isVisible());
    EXPECT_GT(dialog.height(), dialog.sizeHint().height());
}

TEST(TaskDialogs, AppendPrependKeepsItsLines)
{
    TAppPrepDlg dialog;
    // The blank line in the middle must survive as an entry of its own.
    dialog.TextEdit()->setPlainText("# top\n\nLOAD X");
    EXPECT_EQ(dialog.Lines(), (QStringList{"# top", "", "LOAD X"}));
    dialog.SetLines({"a", "b"});
    EXPECT_EQ(dialog.Lines(), (QStringList{"a", "b"}));
    // An emptied box must give an empty list, not a list holding one empty line.
    dialog.TextEdit()->clear();
    EXPECT_TRUE(dialog.Lines().isEmpty());
}

TEST(TaskDialogs, SelectServerEnablesTheListAndOkAsTheChoiceNeeds)
{
    TSetUpdateServerForm form({"FS1", "APPS"});
    form.show();
    // The background expected while the list is disabled, mixed from the palette's button and base
    // colours. It is taken from the running palette, so the check holds under any colour scheme.
    const QColor face = ColorToQColor(MixColors(QColorToColor(QApplication::palette().color(QPalette::Button)),
                                                QColorToColor(QApplication::palette().color(QPalette::Base)), 65));
    struct Step {
        bool import;
        int select; // -1: none
        bool listEnabled;
        bool ok;
        QString server;
    };
    // The steps run in order on one form. Importing needs a chosen server before OK is allowed,
    // while the base set needs none. The last step shows that a selected server is still reported
    // although the list is off.
    const Step steps[] = {
        {false, -1, false, true, ""},
        {true, -1, true, false, ""},
        {true, 1, true, true, "APPS"},
        {false, 1, false, true, "APPS"},
    };
    for (const Step& s : steps) {
        (s.import ? form.ImportButton() : form.BaseSetButton())->setChecked(true);
        // The selection of the step before would otherwise remain, and -1 would not mean an empty
        // one. It follows the button so that the choice is made in the new mode.
        form.ServerList()->clearSelection();
        if (s.select >= 0)
            form.ServerList()->item(s.select)->setSelected(true);
        EXPECT_EQ(form.ServerList()->isEnabled(), s.listEnabled);
        EXPECT_EQ(form.OkButton()->isEnabled(), s.ok);
        EXPECT_EQ(form.UseBaseSet(), !s.import);
        EXPECT_EQ(form.GetSelectedServer(), s.server);
        EXPECT_EQ(form.ServerList()->palette().color(QPalette::Base),
                  s.listEnabled ? QApplication::palette().color(QPalette::Base) : face);
    }
}

} // namespace
