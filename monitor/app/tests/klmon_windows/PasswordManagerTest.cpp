// The password manager's working copy against the real password database
// of the test's private home, and the dialog as a user drives it.
#include "monitor/app/tests/WindowTestSupport.h"

#include "monitor/app/KlPasswordManagerDialog.h"
#include "monitor/app/PasswordDataSrc.h"
#include "foundation/credentials/KlPassDB.h"
#include "ui/GridView.h"

#include <QCheckBox>
#include <QHeaderView>

using namespace klmonwin;

namespace {

// Checks that edits to the stored tree logins stay in a working copy until they are stored, first
// on the row model alone and then through the dialog around it. The fixture's tests begin with a
// login for CORP in the database and load it into the working copy, directly or by way of the
// dialog. Rows are then added, edited, renamed or deleted, and the database is read back to see
// what reached it and when. Row 0 stands for CORP after a load, so the tests address it by number.
struct Stored {
    QString user, context, password;
    bool found = false;
};

// Returns the login by value, so that a check can read one field in a single expression. The
// strings mean something only when found is true.
Stored Read(IKlPassDB& db, const QString& tree)
{
    Stored s;
    s.found = db.GetTreeLogin(tree, s.user, s.context, s.password);
    return s;
}

class PasswordManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = std::make_shared<TKlPassDB>(PasswordDatabaseKey());
        // User and context are stored apart, while the working copy takes and shows them joined by
        // a dot. Tests that enter "admin.corp" therefore name this same user.
        db->SetTreeLogin(QStringLiteral("CORP"), QStringLiteral("admin"), QStringLiteral("corp"),
                         QStringLiteral("Secret-1"));
    }
    std::shared_ptr<TKlPassDB> db;
};

} // namespace

TEST(PasswordDataSrc, SplitsTheUserAtTheFirstDot)
{
    struct Case { const char* given; const char* name; const char* context; };
    // Only the first dot separates: "jo.sales.acme" gives "jo" and "sales.acme". Without a dot the
    // context is empty, and with a leading dot the name is.
    const Case cases[] = {{"jo", "jo", ""}, {"jo.sales", "jo", "sales"}, {"jo.sales.acme", "jo", "sales.acme"},
                          {".sales", "", "sales"}};
    for (const Case& c : cases) {
        QString name, context;
        TPasswordDataSrc::SplitUser(QString::fromLatin1(c.given), name, context);
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.given;
        EXPECT_EQ(context, QString::fromLatin1(c.context)) << c.given;
    }
}

TEST_F(PasswordManager, AddingATreeInOtherCaseEditsItsRowAndNoViewShowsAPassword)
{
    TPasswordDataSrc data;
    data.Load(*db);
    ASSERT_EQ(data.Count(), 1);
    EXPECT_FALSE(data.Row(0).Modified);
    // The result is the row that took the login. "corp" must find the row of CORP, so it is 0 and
    // the count stays 1; the new tree OTHER below gets row 1.
    EXPECT_EQ(data.AddCredentials(QStringLiteral("corp"), QStringLiteral("jo.sales.acme"), QStringLiteral("Pw2")), 0);
    EXPECT_EQ(data.Count(), 1);
    EXPECT_EQ(data.Row(0).UserName, QStringLiteral("jo"));
    EXPECT_EQ(data.Row(0).UserContext, QStringLiteral("sales.acme"));
    EXPECT_TRUE(data.Row(0).Modified);
    EXPECT_EQ(data.AddCredentials(QStringLiteral("OTHER"), QStringLiteral("bob"), QStringLiteral("x")), 1);
    // No cell and no header of the model carries a password.
    for (int r = 0; r < data.rowCount(); ++r)
        for (int c = 0; c < data.columnCount(); ++c) {
            // The whole cell text is compared, so the one-letter password "x" cannot clash with a
            // longer text that merely contains that letter.
            EXPECT_NE(data.index(r, c).data().toString(), QStringLiteral("Pw2"));
            EXPECT_NE(data.index(r, c).data().toString(), QStringLiteral("x"));
            EXPECT_NE(data.headerData(c, Qt::Horizontal).toString(), QStringLiteral("Password"));
        }
    // The logon column joins the two stored parts again, "jo" and "sales.acme".
    EXPECT_EQ(data.index(0, TPasswordDataSrc::ColLogonUser).data().toString(), QStringLiteral("jo.sales.acme"));
    data.Store(*db);
    // Looked up in the original case, although the edit was entered as "corp".
    const Stored corp = Read(*db, QStringLiteral("CORP"));
    EXPECT_EQ(corp.user, QStringLiteral("jo"));
    EXPECT_EQ(corp.password, QStringLiteral("Pw2"));
    EXPECT_TRUE(Read(*db, QStringLiteral("OTHER")).found);
}

TEST_F(PasswordManager, PasswordsCompareExactlyAndAnEmptyFieldKeepsTheStoredOne)
{
    TPasswordDataSrc data;
    data.Load(*db);
    // Only the letter case of the password changes: still a change.
    data.AddCredentials(QStringLiteral("CORP"), QStringLiteral("admin.corp"), QStringLiteral("SECRET-1"));
    // User and context equal the seeded ones, so only the password can have set the mark. A
    // comparison that ignores case would leave it false.
    EXPECT_TRUE(data.Row(0).Modified);
    data.Store(*db);
    EXPECT_EQ(Read(*db, QStringLiteral("CORP")).password, QStringLiteral("SECRET-1"));

    // Properties with only the user changed: the password stays.
    TPasswordDataSrc again;
    again.Load(*db);
    // An empty password means "keep", not "clear". The user goes from admin.corp to jo.it, and
    // SECRET-1 must survive the store.
    again.EditRow(0, QStringLiteral("CORP"), QStringLiteral("jo.it"), QString());
    again.Store(*db);
    const Stored corp = Read(*db, QStringLiteral("CORP"));
    EXPECT_EQ(corp.user, QStringLiteral("jo"));
    EXPECT_EQ(corp.context, QStringLiteral("it"));
    EXPECT_EQ(corp.password, QStringLiteral("SECRET-1"));
}

TEST_F(PasswordManager, ARenameDeletesTheOldTreeOnlyOnOkAndCancelStoresNothing)
{
    int asked = 0;
    // The strings are passed by reference and carry the answer back. Leaving the password empty
    // here makes the rename keep the stored one.
    auto prompt = [&asked](QWidget*, QString& tree, QString& user, QString& password) {
        ++asked;
        EXPECT_TRUE(password.isEmpty()); // the stored one is never handed to the dialog
        tree = QStringLiteral("NEWTREE");
        user = QStringLiteral("admin.corp");
        return true;
    };
    // Cancel has to come first: it leaves CORP in place for the second pass, whereas OK removes
    // it.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "OK" : "Cancel");
        TKlPasswordManagerDialog dialog(nullptr, db, nullptr);
        dialog.SetLoginPrompt(prompt);
        // A selection model takes only indexes of its own view's model, so the data index is
        // translated first.
        dialog.Grid()->setCurrentIndex(dialog.Grid()->ViewIndexOf(dialog.Data()->index(0, 0)));
        dialog.Grid()->selectionModel()->select(dialog.Grid()->currentIndex(),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Set up before Execute, which returns only once the dialog has been closed from inside
        // this callback.
        WhenModal<TKlPasswordManagerDialog>([confirm](TKlPasswordManagerDialog* shown) {
            shown->EditProperties();
            // Renamed in the working copy, nothing stored yet.
            if (confirm)
                shown->accept();
            else
                shown->reject();
        });
        EXPECT_EQ(dialog.Execute(), confirm);
        EXPECT_EQ(Read(*db, QStringLiteral("CORP")).found, !confirm);
        const Stored moved = Read(*db, QStringLiteral("NEWTREE"));
        EXPECT_EQ(moved.found, confirm);
        if (confirm)
            EXPECT_EQ(moved.password, QStringLiteral("Secret-1"));
    }
    // One prompt for each of the two passes.
    EXPECT_EQ(asked, 2);
}

TEST_F(PasswordManager, DeleteAsksAndUncheckedCacheGreysTheList)
{
    TKlPasswordManagerDialog dialog(nullptr, db, nullptr);
    dialog.show();
    // The list is disabled while caching is unchecked, as the end of this test shows, so it is
    // switched on before a row is selected.
    dialog.CachePasswords()->setChecked(true);
    dialog.Grid()->selectionModel()->select(dialog.Grid()->ViewIndexOf(dialog.Data()->index(0, 0)),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(dialog.DeleteAction()->isEnabled());
    EXPECT_TRUE(dialog.PropertiesAction()->isEnabled());
    QString question;
    // The answer has to be arranged before the call, because the question box blocks until it is
    // closed.
    AnswerBox(QMessageBox::No, &question);
    dialog.DeleteSelected();
    EXPECT_EQ(question, QStringLiteral("Do you want to delete selected item?"));
    EXPECT_EQ(dialog.Data()->Count(), 1);
    AnswerBox(QMessageBox::Yes);
    dialog.DeleteSelected();
    EXPECT_EQ(dialog.Data()->Count(), 0);
    // The row is gone from the working copy, but the deletion is remembered there for a later
    // store.
    EXPECT_EQ(dialog.Data()->Deleted().size(), 1);

    dialog.CachePasswords()->setChecked(false);
    EXPECT_FALSE(dialog.Grid()->isEnabled());
    EXPECT_FALSE(dialog.AddAction()->isEnabled());
    // The model still accepts rows while the grid is disabled, which gives the picture a row to
    // show in grey.
    dialog.Data()->AddCredentials(QStringLiteral("T2"), QStringLiteral("u"), QStringLiteral("p"));
    Shot(dialog, QStringLiteral("password-manager"));
    // The database is untouched until OK.
    EXPECT_TRUE(Read(*db, QStringLiteral("CORP")).found);
}
