// The add-trend wizard against the monitor's local server: the counters
// of the trend database by object, the servers holding the chosen one,
// the counter handed to it focused, and no OK without a server.
#include "trendviewer/tests/TrendbookFixture.h"

#include "trendviewer/TrendbookWizard.h"
#include "ui/GridView.h"

#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>

using namespace trendbooktest;

namespace {

// The fixture plants counters in the trend database before each test body, so a wizard built on
// the inherited client can list them. Server|Requests lies on two servers and the Cache counter on
// one, so the length of the server list tells which counter it was loaded for. The tests step the
// wizard by its own methods and read its models and widgets directly.
class WizardTest : public TrendbookFixture {
protected:
    void SetUp() override
    {
        // Goes first, because PlantToday writes through the database and the clock that the base
        // classes provide.
        TrendbookFixture::SetUp();
        PlantToday(QStringLiteral("FS1"), QStringLiteral("Server|Requests"), 0, 10, 1);
        PlantToday(QStringLiteral("FS2"), QStringLiteral("Server|Requests"), 0, 10, 1);
        PlantToday(QStringLiteral("FS2"), QStringLiteral("Cache|Hits|1,2/sec"), 0, 10, 1);
    }
};

} // namespace

TEST_F(WizardTest, CountersByObjectThenTheirServers)
{
    TTrendbookWizard wizard(client);
    QStandardItemModel* counters = wizard.Counters();
    // Three plantings give two rows: Server|Requests counts once although FS1 and FS2 both hold
    // it.
    ASSERT_EQ(counters->rowCount(), 2);
    EXPECT_EQ(counters->item(0, wcObject)->text(), QStringLiteral("Cache")) << "sorted by object first";
    EXPECT_EQ(counters->item(0, wcDisplayCounter)->text(), QStringLiteral("Hits\\1,2/sec"));
    EXPECT_EQ(wizard.CurrentCounter(), QStringLiteral("Cache|Hits|1,2/sec")) << "the first row without a counter to focus";

    wizard.Prepare(QStringLiteral("Server|Requests"));
    EXPECT_EQ(wizard.CurrentCounter(), QStringLiteral("Server|Requests")) << "focused on the first show too";
    wizard.GoNext();
    ASSERT_EQ(wizard.ActivePageIndex(), 1);
    ASSERT_EQ(wizard.Servers()->count(), 2);
    EXPECT_EQ(wizard.Servers()->item(0)->text(), QStringLiteral("FS1"));
    // isVisible() would also depend on the wizard being shown; isHidden() tells the button's own
    // state.
    EXPECT_FALSE(wizard.OkButton()->isHidden());
    EXPECT_TRUE(wizard.NextButton()->isHidden());

    // Back before the selection changed: reloaded, the handed counter focused.
    wizard.GoBack();
    EXPECT_EQ(wizard.ActivePageIndex(), 0);
    EXPECT_EQ(wizard.CurrentCounter(), QStringLiteral("Server|Requests"));

    // Choosing another counter forgets the handed one.
    wizard.Grid()->setCurrentIndex(wizard.Grid()->ViewIndexOf(counters->index(0, wcDisplayCounter)));
    EXPECT_TRUE(wizard.FocusCounter().isEmpty());
    // The servers must be loaded anew here: a list kept from Server|Requests would still hold two
    // entries instead of one.
    wizard.GoNext();
    ASSERT_EQ(wizard.Servers()->count(), 1);
    EXPECT_EQ(wizard.Servers()->item(0)->text(), QStringLiteral("FS2"));

    // No server: OK stays with its message; a chosen one closes with OK.
    QStringList messages;
    wizard.ShowError = [&](const QString& text) { messages << text; };
    wizard.accept();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Please select server")});
    // 0 is also the result before any closing, so accept() returned without finishing the dialog.
    EXPECT_EQ(wizard.result(), 0);
    wizard.Servers()->item(0)->setSelected(true);
    wizard.accept();
    EXPECT_EQ(wizard.result(), int(QDialog::Accepted));
    QStringList servers, chosen;
    wizard.GetSelectedServers(servers);
    wizard.GetSelectedCounters(chosen);
    EXPECT_EQ(servers, QStringList{QStringLiteral("FS2")});
    // The full database key comes back, not the displayed "Hits\1,2/sec".
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Cache|Hits|1,2/sec")});
}

TEST_F(WizardTest, WithoutTheDatabaseThePagesStayEmptyAndTheLoadReportsIt)
{
    // Disconnected before the wizard is built, because building it already loads the counters.
    client->Disconnect(true);
    TTrendbookWizard wizard(client);
    EXPECT_EQ(wizard.Counters()->rowCount(), 0);
    ASSERT_FALSE(reports.list.empty());
    EXPECT_EQ(reports.list[0].name, QStringLiteral("Load Counter List"));
    ASSERT_FALSE(reports.list[0].messages.empty());
    EXPECT_EQ(reports.list[0].messages[0], (TOperationMessage{okError, QStringLiteral("Add Trend Wizard"),
                                                             QStringLiteral("Can't open trend database")}));
    // The object before the first bar is dropped and the next bar becomes one backslash. This
    // needs no connection.
    EXPECT_EQ(TTrendbookWizard::DisplayCounter(QStringLiteral("LAN|Packets|0/sec")), QStringLiteral("Packets\\0/sec"));
    EXPECT_EQ(TTrendbookWizard::DisplayCounter(QStringLiteral("Server|Requests")), QStringLiteral("Requests"));
}
