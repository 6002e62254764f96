// The default counter list editor over the real stored list and the real
// counter catalogue of the program data.
#include "monitor/app/tests/WindowTestSupport.h"

#include "shell/addcounters/AddCountersDlg.h"
#include "counters/NWCounterSrc.h"
#include "monitor/app/KlDefaultCounterListForm.h"
#include "monitor/polling/DefaultCounterList.h"
#include "platform/Registry.h"
#include "ui/GridView.h"

#include <QAction>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

using namespace klmonwin;

namespace {

// Order matters: the tests compare whole lists. Each entry is object|counter with an optional
// third part for the instance, so "OES.Processor|% Utilization|_Total" at index 4 is the entry
// whose instance column the first test reads in row 4.
const QStringList EightDefaults = {
    "Server|% Memory used",  "Server|% Utilization", "Connections|Total", "OES.Memory|% Used by Processes",
    "OES.Processor|% Utilization|_Total", "OES.System|Users", "OES.Processes|Total", "OES.Swap|% Used"};

} // namespace

// Walks one full round: no stored list gives the defaults, the form deletes all eight rows, the
// empty list is saved, and a fresh load gives the defaults again. An empty stored list therefore
// counts as no list at all.
TEST(DefaultCounterList, EightDefaultsFirstAndAgainAfterAnEmptyListWasSaved)
{
    // Drops whatever an earlier run stored for this user; a leftover list would be loaded in place
    // of the defaults.
    platform::RegistryKey::create(platform::RegRoot::CurrentUser, QStringLiteral("Software"))
        .deleteSubKeyTree(QStringLiteral("Tovik\\Kalmora\\7.0\\DefCntList"));
    CreateDefaultCounterList();
    QStringList list;
    GetDefaultCounterList(list);
    EXPECT_EQ(list, EightDefaults);

    TKlDefaultCounterListForm form;
    EXPECT_TRUE(form.CatalogueError().isEmpty()) << form.CatalogueError().toStdString();
    WhenModal<TKlDefaultCounterListForm>([](TKlDefaultCounterListForm* shown) {
        EXPECT_EQ(shown->Data()->rowCount(), 8);
        const QModelIndex perSecond = shown->Data()->index(4, TDefCntDataSource::ColInstance);
        EXPECT_EQ(perSecond.data().toString(), QStringLiteral("_Total"));
        Shot(*shown, QStringLiteral("default-counter-list"));
        shown->Grid()->selectAll();
        // The answer has to be armed before DeleteSelected, which asks its question in a modal box
        // and goes on only when that is answered.
        AnswerBox(QMessageBox::Yes);
        shown->DeleteSelected();
        shown->accept();
    });
    // Execute blocks while the handler armed above edits the grid. Accepting makes it return true
    // and writes the remaining rows, here none, back into list.
    ASSERT_TRUE(form.Execute(list, 0));
    EXPECT_TRUE(list.isEmpty());
    SetDefaultCounterList(list);
    // Freeing and creating again makes the next read come from a newly loaded list and not from
    // the one just set in memory.
    FreeDefaultCounterList();
    CreateDefaultCounterList();
    GetDefaultCounterList(list);
    EXPECT_EQ(list, EightDefaults);
    FreeDefaultCounterList();
}

// Runs the same form twice with a picker in place of the dialog: accepted, both equal rows come
// back; rejected, the caller's list stays as it was.
TEST(DefaultCounterList, AddedCountersKeepDuplicatesAndCancelChangesNothing)
{
    TKlDefaultCounterListForm form;
    int offered = 0;
    // The picker receives the catalogue source and a callback, and each call of that callback adds
    // one row to the grid.
    form.SetCounterPicker([&offered](QWidget*, TNWCounterSrc& source, const std::function<void(const QString&)>& add) {
        QStringList objects;
        source.GetObjects(objects, true);
        offered = int(objects.size());
        add(QStringLiteral("Cache|Dirty Buffers/sec"));
    });
    QStringList list{"Server|% Utilization"};
    WhenModal<TKlDefaultCounterListForm>([](TKlDefaultCounterListForm* shown) {
        shown->AddCounter();
        shown->AddCounter();
        // Row 0 is the entry passed in, so row 1 is the first one added. The "/sec" ending is
        // split off for display: "Cache|Dirty Buffers/sec" shows as counter "Dirty Buffers" with
        // the per-second box checked.
        const QModelIndex perSec = shown->Data()->index(1, TDefCntDataSource::ColPerSecond);
        EXPECT_EQ(perSec.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        EXPECT_EQ(shown->Data()->index(1, TDefCntDataSource::ColCounter).data().toString(),
                  QStringLiteral("Dirty Buffers"));
        // Delete asks first; No keeps the rows.
        shown->Grid()->selectAll();
        QString question;
        AnswerBox(QMessageBox::No, &question);
        shown->DeleteSelected();
        EXPECT_EQ(question, QStringLiteral("Do you want to delete selected counter?"));
        shown->accept();
    });
    ASSERT_TRUE(form.Execute(list, 0));
    // The number of objects seen by the picker shows that the catalogue was really loaded, without
    // fixing its exact size.
    EXPECT_GT(offered, 5);
    // The refused delete left all three rows, and "/sec" is joined to the counter name again on
    // the way out.
    EXPECT_EQ(list, QStringList({"Server|% Utilization", "Cache|Dirty Buffers/sec", "Cache|Dirty Buffers/sec"}));

    QStringList kept{"A|B"};
    WhenModal<TKlDefaultCounterListForm>([](TKlDefaultCounterListForm* shown) {
        shown->AddCounter();
        shown->reject();
    });
    // A row was added in the grid before the reject, so an unchanged list shows that edits reach
    // the caller only on accept.
    EXPECT_FALSE(form.Execute(kept, 0));
    EXPECT_EQ(kept, QStringList({"A|B"}));
}

TEST(DefaultCounterList, AddRunsTheAddCountersDialogForOneCounterAtATime)
{
    TKlDefaultCounterListForm form; // no picker set: the add-counters dialog
    QStringList list;
    WhenModal<TKlDefaultCounterListForm>([](TKlDefaultCounterListForm* shown) {
        // Armed inside the outer handler and ahead of AddCounter, because AddCounter runs the
        // picker modally and returns only once it has closed.
        WhenModal<TAddCountersDlg>([](TAddCountersDlg* picker) {
            const auto find = [picker](const char* name) { return picker->findChild<QWidget*>(QLatin1String(name)); };
            EXPECT_EQ(qobject_cast<QPushButton*>(find("AddBtn"))->text(), QStringLiteral("OK"));
            EXPECT_FALSE(find("SourcePanel")->isVisibleTo(picker));
            EXPECT_FALSE(find("SamplePanel")->isVisibleTo(picker));
            EXPECT_FALSE(find("rbAllCounters")->isVisibleTo(picker)) << "one counter at a time";
            EXPECT_TRUE(find("cbPerSec")->isVisibleTo(picker));
            EXPECT_EQ(qobject_cast<QComboBox*>(find("ObjectsBox"))->currentText(), QStringLiteral("Server"));
            auto* counters = qobject_cast<QListWidget*>(find("CounterList"));
            // value(0) yields null when no item matches, so a counter missing from the catalogue
            // fails the assert and is not dereferenced.
            QListWidgetItem* item = counters->findItems(QStringLiteral("% Utilization"), Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr);
            counters->setCurrentItem(item);
            Shot(*picker, QStringLiteral("default-counter-picker"));
            qobject_cast<QPushButton*>(find("AddBtn"))->click();
        });
        shown->AddCounter();
        EXPECT_EQ(shown->Data()->rowCount(), 1);
        shown->accept();
    });
    ASSERT_TRUE(form.Execute(list, 0));
    EXPECT_EQ(list, QStringList{QStringLiteral("Server|% Utilization")});
}

TEST(DefaultCounterList, AMissingCatalogueIsReportedAndTheEditorStillOpens)
{
    QString text;
    // Armed before the form exists, since the constructor itself loads the catalogue and reports
    // the failure.
    AnswerBox(QMessageBox::Ok, &text);
    TKlDefaultCounterListForm form(nullptr, QStringLiteral("/nonexistent/nwpp.cnt"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Can't load counter list. "))) << text.toStdString();
    EXPECT_FALSE(form.CatalogueError().isEmpty());
}
