// The message box refuses what it cannot send, says why, and stays open
// with the text as typed; a text it can send closes it.
#include "shell/SendMsgBox.h"
#include "foundation/FatalError.h"
#include "ui/TovikComboBox.h"

#include <QPushButton>

#include <gtest/gtest.h>

// Each text is checked twice: through MessageProblem directly and by pressing the button of a real
// box. Both must give the same reason.
TEST(SendMsgBox, RefusesWhatItCannotSendAndSaysWhy)
{
    // Spaces alone count as no text, and exactly 300 characters still pass. Umlauts and ß can be
    // sent, while – and € cannot. A character that occurs twice, like € in the last case, is named
    // once.
    struct Case {
        QString text;
        QString reason; // "" when it is sent
    } cases[] = {
        {QString(), QStringLiteral("Type the message to send: 1 to 300 characters.")},
        {QStringLiteral("   "), QStringLiteral("Type the message to send: 1 to 300 characters.")},
        {QString(400, QLatin1Char('x')), QStringLiteral("The message has 400 characters; at most 300 can be sent.")},
        {QString(300, QLatin1Char('x')), QString()},
        {QStringLiteral("Ölwechsel um 18:00 – bitte"),
         QStringLiteral("The server's code page (850) cannot carry these characters: –\rRemove or replace them.")},
        {QStringLiteral("Backup at 18:00 (Grüße)"), QString()},
        {QStringLiteral("price 5 € or 5 €"), QStringLiteral("The server's code page (850) cannot carry these characters: €\rRemove or replace them.")},
    };
    QStringList boxes;
    // Collects the texts instead of showing boxes that would wait for a user. The handler refers
    // to the local list, so it is removed at the end of the test.
    SetMessageBoxHandler([&](const QString& text, const QString&, MessageBoxKind) { boxes << text; });
    for (const Case& c : cases) {
        EXPECT_EQ(TSendMsgBox::MessageProblem(c.text), c.reason) << c.text.toStdString();
        TSendMsgBox box;
        // Shown without exec, so the click below returns to the test and isVisible can tell
        // whether the box closed.
        box.show();
        box.MsgText()->setEditText(c.text);
        // Emptied just before the click, so only messages caused by the click are compared.
        boxes.clear();
        box.findChild<QPushButton*>(QStringLiteral("SendButton"))->click();
        if (c.reason.isEmpty()) {
            EXPECT_EQ(box.result(), int(QDialog::Accepted)) << c.text.toStdString();
            EXPECT_TRUE(boxes.isEmpty());
        } else {
            EXPECT_TRUE(box.isVisible()) << "the box stays open: " << c.text.toStdString();
            EXPECT_EQ(boxes, QStringList{c.reason});
            // Matters most for the 400 characters: the edit field must not shorten them to the
            // limit.
            EXPECT_EQ(box.MsgText()->currentText(), c.text) << "nothing is cut";
        }
    }
    SetMessageBoxHandler({});
}
