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

std::string refusalOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EDuplicateRegistration& e) {
        return e.what();
    }
    return {};
}

TPageFactory NoPage()
{
    return [](QWidget*, std::shared_ptr<IKLConnection>, std::shared_ptr<IKLShell>) -> TBasePage* { return nullptr; };
}

// A sub-page that says which factory made it.
class TNamedSubPage : public TConfigSubPage {
public:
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
    struct Case {
        const char* registry;
        std::function<void()> first;
        std::function<void()> again;
        std::string message;
        std::function<bool()> firstKept;
        std::function<void()> forget;
    };
    const Case cases[] = {
        {"pages",
         [] { TPageDescriptors::Register({7, QStringLiteral("First"), kAnyServer, NoPage()}); },
         [] { TPageDescriptors::Register({7, QStringLiteral("Second"), kAnyServer, NoPage()}); },
         "page registry: id 7 is registered twice",
         [] {
             const TPageDescriptor* d = TPageDescriptors::Find(7);
             return d && d->caption == QStringLiteral("First") && TPageDescriptors::All().size() == 1;
         },
         [] { TPageDescriptors::Clear(); }},
        {"configuration sub-pages",
         [] { TConfigSubPages::Register(subpage::Scripts, SubPageBy(subpage::Scripts, "first")); },
         [] { TConfigSubPages::Register(subpage::Scripts, SubPageBy(subpage::Scripts, "second")); },
         "configuration sub-page registry: id Scripts is registered twice",
         [] {
             QWidget owner;
             TConfigSubPage* made = TConfigSubPages::Create(subpage::Scripts, &owner);
             return made && made->objectName() == QStringLiteral("first");
         },
         [] { TConfigSubPages::Unregister(subpage::Scripts); }},
        {"task kinds",
         [] { RegisterTaskKinds(); },
         [] { RegisterTaskClass(TTaskSetTime::TypeId, [] { return std::make_unique<TImpostorTask>(); }); },
         "task kind registry: id 4 is registered twice",
         [] {
             std::unique_ptr<TTaskObject> task = CreateTaskObject(FindTaskClass(TTaskSetTime::TypeId));
             return dynamic_cast<TTaskSetTime*>(task.get()) != nullptr;
         },
         [] {}},
        {"task pages",
         [] { RegisterTaskKindPages(); },
         [] { RegisterTaskKindPage(TaskKindPageOf<TTaskSetTime, TfrmSetTime>(QStringLiteral("Second"))); },
         "task page registry: id 4 is registered twice",
         [] {
             const std::optional<TTaskKindPage> page = FindTaskKindPage(TTaskSetTime::TypeId);
             return page && page->Button == QStringLiteral("Set server time");
         },
         [] {}},
    };
    for (const Case& c : cases) {
        c.first();
        EXPECT_EQ(refusalOf(c.again), c.message) << c.registry;
        EXPECT_TRUE(c.firstKept()) << c.registry;
        // A refusal is a logic error, not a failure at run time.
        EXPECT_THROW(c.again(), std::logic_error) << c.registry;
        c.forget();
    }
}

TEST(Registries, RegisteredPagesAndSubPagesAreFoundAndPagesListInNumberOrder)
{
    TPageDescriptors::Clear();
    for (std::uint8_t pageNo : {std::uint8_t(8), std::uint8_t(2), std::uint8_t(5)})
        EXPECT_TRUE(TPageDescriptors::Register(
            {pageNo, QStringLiteral("Page %1").arg(pageNo), ServerKinds(ServerKind::NetWare), NoPage()}));
    QList<int> order;
    for (const TPageDescriptor& d : TPageDescriptors::All())
        order << d.pageNo;
    EXPECT_EQ(order, QList<int>({2, 5, 8}));
    ASSERT_NE(TPageDescriptors::Find(5), nullptr);
    EXPECT_EQ(TPageDescriptors::Find(5)->caption, QStringLiteral("Page 5"));
    EXPECT_EQ(TPageDescriptors::Find(3), nullptr);
    // A bad descriptor is refused without a throw, as before.
    EXPECT_FALSE(TPageDescriptors::Register({0, QStringLiteral("None"), kAnyServer, NoPage()}));
    EXPECT_FALSE(TPageDescriptors::Register({3, QStringLiteral("No factory"), kAnyServer, {}}));
    EXPECT_EQ(TPageDescriptors::All().size(), 3);
    // Cleared, a number may be registered again.
    TPageDescriptors::Clear();
    EXPECT_TRUE(TPageDescriptors::Register({5, QStringLiteral("Again"), kAnyServer, NoPage()}));
    EXPECT_EQ(TPageDescriptors::Find(5)->caption, QStringLiteral("Again"));
    TPageDescriptors::Clear();

    EXPECT_FALSE(TConfigSubPages::Has(subpage::Devices));
    QWidget owner;
    EXPECT_EQ(TConfigSubPages::Create(subpage::Devices, &owner), nullptr);
    TConfigSubPages::Register(subpage::Devices, SubPageBy(subpage::Devices, "devices"));
    EXPECT_TRUE(TConfigSubPages::Has(subpage::Devices));
    TConfigSubPage* devices = TConfigSubPages::Create(subpage::Devices, &owner);
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(devices->Kind(), subpage::Devices);
    EXPECT_EQ(devices->parentWidget(), &owner);
    // Unregistered, a kind may be registered again (tests put stand-ins in).
    TConfigSubPages::Unregister(subpage::Devices);
    EXPECT_NO_THROW(TConfigSubPages::Register(subpage::Devices, SubPageBy(subpage::Devices, "stand-in")));
    EXPECT_EQ(TConfigSubPages::Create(subpage::Devices, &owner)->objectName(), QStringLiteral("stand-in"));
    TConfigSubPages::Unregister(subpage::Devices);
}

TEST(Registries, EveryTaskKindIsFoundUnderItsOwnId)
{
    RegisterTaskKinds();
    RegisterTaskKinds(); // once however often it is called
    for (std::int32_t typeId : {0, 1, 2, 3, 4, 5, 6, 7, 8, 1001}) {
        std::unique_ptr<TTaskObject> task = CreateTaskObject(FindTaskClass(typeId));
        ASSERT_NE(task, nullptr) << typeId;
        EXPECT_EQ(task->TaskTypeId(), typeId);
    }
    EXPECT_FALSE(FindTaskClass(9));
    EXPECT_FALSE(FindTaskClass(-1));
}
