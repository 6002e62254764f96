// The console's registries (pages, configuration sub-pages, task kinds and
// their wizard pages) refuse an id registered twice, naming the registry
// and the id, and keep what was registered first.
#include "shell/ConfigSubPage.h"
#include "shell/PageDescriptors.h"
#include "foundation/KeyedRegistry.h"
#include "tasks/TaskObject.h"
#include "tasks/TaskRegistry.h"
#include "tasks/TaskSetTime.h"
#include "tasks/forms/SetTimeFrame.h"
#include "tasks/forms/TaskKindPages.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An empty result means that nothing was refused, which never equals an expected message.
// Exceptions of other types pass through and fail the test.
std::string refusalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDuplicateRegistration& e) {
        return e.what();
    }
    return {};
}

// The registry refuses a descriptor without a factory, so this one only has to exist; the tests
// never build a page with it.
TPageFactory NoPage()
{
    return [](QWidget*, std::shared_ptr<IKLConnection>, std::shared_ptr<IKLShell>) -> TBasePage* { return nullptr; };
}

// A sub-page that says which factory made it.
class TNamedSubPage : public TConfigSubPage {
public:
    // The maker goes into the object name, so two pages of the same kind can be told apart by the
    // factory that built them.
    TNamedSubPage(QString kind, QString maker, QWidget* owner) : TConfigSubPage(owner), kind_(std::move(kind))
    {
        setObjectName(maker);
    }
    QString Kind() const override { return kind_; }

private:
    QString kind_;
};

TConfigSubPageFactory SubPageBy(const QString& kind, const char* maker)
{
    // The kind is copied, but maker is kept as a bare pointer, so it must outlive the factory. The
    // string literals passed in these tests do.
    return [kind, maker](QWidget* owner) { return new TNamedSubPage(kind, QString::fromLatin1(maker), owner); };
}

// A task kind that no program knows, under a taken id.
class TImpostorTask : public TTaskObject {
public:
    std::int32_t TaskTypeId() const override { return -1; }
};

} // namespace

TEST(Registries, EachRefusesAnIdRegisteredTwiceKeepingTheFirst)
{
    // The loop runs first, then again, then firstKept. The message is compared in full, so it has
    // to name the right registry and the right id.
    struct Case {
        const char* registry;
        std::function<void()> first;
        std::function<void()> again;
        std::string message;
        std::function<bool()> firstKept;
    };
    // Both tables are declared before the cases because the lambdas refer to them and do not copy
    // them. The task kinds and task pages go through free functions and have no table here.
    TPageDescriptors pages;
    TConfigSubPages subPages;
    const Case cases[] = {
        {"pages",
         [&] { pages.Register({7, QStringLiteral("First"), kAnyServer, NoPage()}); },
         [&] { pages.Register({7, QStringLiteral("Second"), kAnyServer, NoPage()}); },
         "page registry: id 7 is registered twice",
         [&] {
             // The size is checked as well, so a second entry stored beside the first would not go
             // unnoticed.
             const TPageDescriptor* d = pages.Find(7);
             return d && d->caption == QStringLiteral("First") && pages.All().size() == 1;
         }},
        {"configuration sub-pages",
         [&] { subPages.Register(subpage::Scripts, SubPageBy(subpage::Scripts, "first")); },
         [&] { subPages.Register(subpage::Scripts, SubPageBy(subpage::Scripts, "second")); },
         "configuration sub-page registry: id Scripts is registered twice",
         [&] {
             // The sub-page becomes a child of this widget, which deletes it on leaving the
             // lambda, after the result has been worked out.
             QWidget owner;
             TConfigSubPage* made = subPages.Create(subpage::Scripts, &owner);
             return made && made->objectName() == QStringLiteral("first");
         }},
        {"task kinds",
         [] { RegisterTaskKinds(); },
         [] { RegisterTaskClass(TTaskSetTime::TypeId, [] { return std::make_unique<TImpostorTask>(); }); },
         "task kind registry: id 4 is registered twice",
         [] {
             // The cast gives null both for the impostor and for a task that was not created, so
             // either one counts as not kept.
             std::unique_ptr<TTaskObject> task = CreateTaskObject(FindTaskClass(TTaskSetTime::TypeId));
             return dynamic_cast<TTaskSetTime*>(task.get()) != nullptr;
         }},
        {"task pages",
         [] { RegisterTaskKindPages(); },
         [] { RegisterTaskKindPage(TaskKindPageOf<TTaskSetTime, TfrmSetTime>(QStringLiteral("Second"))); },
         "task page registry: id 4 is registered twice",
         [] {
             const std::optional<TTaskKindPage> page = FindTaskKindPage(TTaskSetTime::TypeId);
             return page && page->Button == QStringLiteral("Set server time");
         }},
    };
    for (const Case& c : cases) {
        c.first();
        EXPECT_EQ(refusalOf(c.again), c.message) << c.registry;
        // Checked after the refused attempt, so an entry that was overwritten before the exception
        // was thrown would be found out.
        EXPECT_TRUE(c.firstKept()) << c.registry;
        // A refusal is a logic error, not a failure at run time.
        EXPECT_THROW(c.again(), std::logic_error) << c.registry;
    }
}

TEST(Registries, RegisteredPagesAndSubPagesAreFoundAndPagesListInNumberOrder)
{
    TPageDescriptors pages;
    // Registered out of order, 8, 2, 5, so that the sorted result cannot simply be the order of
    // registration.
    for (std::uint8_t pageNo : {std::uint8_t(8), std::uint8_t(2), std::uint8_t(5)})
        EXPECT_TRUE(
            pages.Register({pageNo, QStringLiteral("Page %1").arg(pageNo), ServerKinds(ServerKind::NetWare), NoPage()}));
    QList<int> order;
    for (const TPageDescriptor& d : pages.All())
        order << d.pageNo;
    EXPECT_EQ(order, QList<int>({2, 5, 8}));
    // Stops the test on null, as the next line uses the pointer.
    ASSERT_NE(pages.Find(5), nullptr);
    EXPECT_EQ(pages.Find(5)->caption, QStringLiteral("Page 5"));
    EXPECT_EQ(pages.Find(3), nullptr);
    // A bad descriptor is refused without a throw, as before.
    EXPECT_FALSE(pages.Register({0, QStringLiteral("None"), kAnyServer, NoPage()}));
    EXPECT_FALSE(pages.Register({3, QStringLiteral("No factory"), kAnyServer, {}}));
    // Neither refused descriptor left an entry behind: there are still just the pages 2, 5 and 8.
    EXPECT_EQ(pages.All().size(), 3);
    // Another table (another console run) is a table of its own.
    TPageDescriptors other;
    EXPECT_EQ(other.Find(5), nullptr);
    EXPECT_TRUE(other.Register({5, QStringLiteral("Again"), kAnyServer, NoPage()}));
    EXPECT_EQ(other.Find(5)->caption, QStringLiteral("Again"));
    EXPECT_EQ(pages.Find(5)->caption, QStringLiteral("Page 5"));

    TConfigSubPages subPages;
    EXPECT_FALSE(subPages.Has(subpage::Devices));
    QWidget owner;
    // An unknown kind gives null and no exception, so callers have to check the result.
    EXPECT_EQ(subPages.Create(subpage::Devices, &owner), nullptr);
    subPages.Register(subpage::Devices, SubPageBy(subpage::Devices, "devices"));
    EXPECT_TRUE(subPages.Has(subpage::Devices));
    TConfigSubPage* devices = subPages.Create(subpage::Devices, &owner);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->Kind(), subpage::Devices);
    EXPECT_EQ(devices->parentWidget(), &owner);
    EXPECT_EQ(devices->objectName(), QStringLiteral("devices"));
    // A stand-in goes into a table of its own, beside the real one.
    TConfigSubPages standIns;
    EXPECT_NO_THROW(standIns.Register(subpage::Devices, SubPageBy(subpage::Devices, "stand-in")));
    EXPECT_EQ(standIns.Create(subpage::Devices, &owner)->objectName(), QStringLiteral("stand-in"));
    // Both tables hold the same kind, yet each still uses its own factory. The sub-pages made here
    // belong to owner, which frees them.
    EXPECT_EQ(subPages.Create(subpage::Devices, &owner)->objectName(), QStringLiteral("devices"));
}

TEST(Registries, EveryTaskKindIsFoundUnderItsOwnId)
{
    RegisterTaskKinds();
    // A second registration of one id would throw, so this call has to notice that the kinds are
    // already there. That also lets tests in one process run in any order.
    RegisterTaskKinds(); // once however often it is called
    for (std::int32_t typeId : {0, 1, 2, 3, 4, 5, 6, 7, 8, 1001}) {
        std::unique_ptr<TTaskObject> task = CreateTaskObject(FindTaskClass(typeId));
        ASSERT_NE(task, nullptr) << typeId;
        // Compares the id used for the lookup with the one the object reports, so a factory
        // registered under the wrong id is caught.
        EXPECT_EQ(task->TaskTypeId(), typeId);
    }
    // The number just above the unbroken run 0 to 8 is unknown. So is -1, the id the impostor
    // reports, which was never registered under it.
    EXPECT_FALSE(FindTaskClass(9));
    EXPECT_FALSE(FindTaskClass(-1));
}
