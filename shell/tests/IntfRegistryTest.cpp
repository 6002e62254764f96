// The interface registry, the program's hub and the plug-in manager.
#include "shell/IntfPluginMgr.h"
#include "shell/IntfRegistry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// An object a factory hands out, telling which factory made it.
class TNamed : public IInterface {
public:
    explicit TNamed(QString by) : madeBy(std::move(by)) {}
    QString madeBy;
};

TIntfFactory makes(const QString& by, int* calls = nullptr, QStringList* names = nullptr)
{
    return [by, calls, names](TIntfRegList&, const QString& name, std::shared_ptr<IInterface>& intf) {
        if (calls)
            ++*calls;
        if (names)
            *names << name;
        intf = std::make_shared<TNamed>(by);
    };
}

QString madeBy(const std::shared_ptr<IInterface>& intf)
{
    const auto named = std::dynamic_pointer_cast<TNamed>(intf);
    return named ? named->madeBy : QStringLiteral("<null>");
}

// A hub of its own, serving names from a registry of its own.
class TOtherHub : public IIntfPluginHub {
public:
    std::shared_ptr<IInterface> GetIntf(const QString& name) override { return registry.GetIntf(name); }
    void GetIntfNames(QStringList& list) override { registry.GetNames(list); }
    TIntfRegList registry;
};

} // namespace

TEST(IntfRegistry, FirstFactoryStaysNamesIgnoreCaseFactoryRunsPerCall)
{
    TIntfRegList registry;
    int calls = 0;
    QStringList namesSeen;
    EXPECT_TRUE(registry.RegisterFactory("KL View", makes("first", &calls, &namesSeen)));
    EXPECT_FALSE(registry.RegisterFactory("KL View", makes("second")));
    EXPECT_FALSE(registry.RegisterFactory("kl VIEW", makes("third")));
    EXPECT_TRUE(registry.RegisterFactory("KL Advanced Menu", makes("menu")));
    EXPECT_TRUE(registry.RegisterFactory("Empty", {}));

    const auto a = registry.GetIntf("kl view");
    const auto b = registry.GetIntf("KL VIEW");
    EXPECT_EQ(madeBy(a), "first");
    EXPECT_NE(a, b); // a new object per call
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(namesSeen, QStringList({"KL View", "KL View"})); // the name as registered
    EXPECT_EQ(registry.GetIntf("Nobody"), nullptr);
    EXPECT_EQ(registry.GetIntf("Empty"), nullptr);
    EXPECT_EQ(registry.GetIntf(""), nullptr);

    QStringList names;
    registry.GetNames(names);
    EXPECT_EQ(names, QStringList({"Empty", "KL Advanced Menu", "KL View"}));
    registry.Unregister("EMPTY");
    registry.Unregister("not there");
    names.clear();
    registry.GetNames(names);
    EXPECT_EQ(names, QStringList({"KL Advanced Menu", "KL View"}));
    EXPECT_EQ(registry.GetIntfAs<TNamed>("KL Advanced Menu")->madeBy, "menu");
}

TEST(IntfPluginMgr, ProgramHubServesTheProgramsTableThroughTheManager)
{
    int calls = 0;
    TIntfRegList programTable;
    programTable.RegisterFactory("Test Module Menu", makes("module", &calls));
    TIntfRegList windowRegistry;
    {
        TIntfPluginMgr manager(&windowRegistry);
        EXPECT_FALSE(manager.OwnsRegistry());
        EXPECT_EQ(windowRegistry.Manager(), &manager);

        const auto hub = RegisterPlugin(programTable);
        const auto own = std::dynamic_pointer_cast<TIntfPluginHub>(hub);
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->PluginId(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
        EXPECT_EQ(own->PluginVersion(), "1.0");
        manager.AddHub(hub);
        EXPECT_EQ(manager.PluginCount(), 1);

        int index = 0;
        ASSERT_TRUE(windowRegistry.FindName("test module menu", index));
        EXPECT_EQ(madeBy(windowRegistry.GetIntf("Test Module Menu")), "module");
        EXPECT_EQ(madeBy(windowRegistry.GetIntf("TEST MODULE MENU")), "module");
        EXPECT_EQ(calls, 2);

        // A second hub offering a name already collected does not take it
        // over; its new names are added.
        auto other = std::make_shared<TOtherHub>();
        other->registry.RegisterFactory("Test Module Menu", makes("other"));
        other->registry.RegisterFactory("Other Only", makes("other"));
        manager.AddHub(other);
        EXPECT_EQ(madeBy(windowRegistry.GetIntf("Test Module Menu")), "module");
        EXPECT_EQ(madeBy(windowRegistry.GetIntf("Other Only")), "other");
        EXPECT_EQ(manager.HubOf("test module menu"), std::dynamic_pointer_cast<IIntfPluginHub>(hub));

        // A plug-in without the hub interface is kept but serves nothing.
        manager.AddHub(std::make_shared<TNamed>("not a hub"));
        EXPECT_EQ(manager.PluginCount(), 3);
        manager.AddHub(nullptr);
        EXPECT_EQ(manager.PluginCount(), 3);
    }
    // Without its manager the registry's plug-in names yield null.
    EXPECT_EQ(windowRegistry.Manager(), nullptr);
    EXPECT_EQ(windowRegistry.GetIntf("Test Module Menu"), nullptr);
}

TEST(IntfPluginMgr, OwnRegistryAndFactoryWithoutManager)
{
    TIntfPluginMgr manager;
    EXPECT_TRUE(manager.OwnsRegistry());
    EXPECT_EQ(manager.Registry().Manager(), &manager);

    TIntfRegList plain;
    std::shared_ptr<IInterface> intf = std::make_shared<TNamed>("stale");
    PluginIntfFactory(plain, "KL View", intf);
    EXPECT_EQ(intf, nullptr);
    intf = std::make_shared<TNamed>("stale");
    PluginIntfFactory(manager.Registry(), "Unknown", intf);
    EXPECT_EQ(intf, nullptr);
}

TEST(IntfPluginMgr, HubServingFromTheManagersOwnRegistryEndsInNull)
{
    // The hub lists a name and answers it by asking the registry the
    // manager fills, whose factory for the name asks the hub again.
    class TLoopingHub : public IIntfPluginHub {
    public:
        std::shared_ptr<IInterface> GetIntf(const QString& name) override
        {
            ++calls;
            return registry->GetIntf(name);
        }
        void GetIntfNames(QStringList& list) override { list << "Loop"; }
        TIntfRegList* registry = nullptr;
        int calls = 0;
    };
    TIntfPluginMgr manager;
    auto hub = std::make_shared<TLoopingHub>();
    hub->registry = &manager.Registry();
    manager.AddHub(hub);
    EXPECT_EQ(manager.Registry().GetIntf("loop"), nullptr);
    EXPECT_EQ(hub->calls, 1);
    EXPECT_EQ(manager.Registry().GetIntf("Loop"), nullptr); // and again, the same way
    EXPECT_EQ(hub->calls, 2);
}

TEST(IntfPluginMgr, TwoProgramsTablesInOneProcessKeepTheirOwnInterfaces)
{
    TIntfRegList consoleTable;
    TIntfRegList monitorTable;
    ASSERT_TRUE(consoleTable.RegisterFactory("KL View", makes("console view")));
    ASSERT_TRUE(consoleTable.RegisterFactory("KL Advanced Menu", makes("console menu")));
    // The same name in another table is no second registration.
    ASSERT_TRUE(monitorTable.RegisterFactory("KL Advanced Menu", makes("monitor menu")));

    TIntfPluginMgr console;
    TIntfPluginMgr monitor;
    console.AddHub(RegisterPlugin(consoleTable));
    monitor.AddHub(RegisterPlugin(monitorTable));
    EXPECT_EQ(madeBy(console.Registry().GetIntf("KL Advanced Menu")), "console menu");
    EXPECT_EQ(madeBy(monitor.Registry().GetIntf("KL Advanced Menu")), "monitor menu");
    EXPECT_EQ(madeBy(console.Registry().GetIntf("KL View")), "console view");
    int index = 0;
    EXPECT_FALSE(monitor.Registry().FindName("KL View", index));
    EXPECT_EQ(monitor.Registry().GetIntf("KL View"), nullptr);
}

TEST(IntfPluginMgr, ALookupUnderWayInOneManagerLeavesAnotherManagerFree)
{
    // The first manager's hub answers a name by asking the second
    // manager's registry for the same name: no loop, the second answers.
    class TForwardingHub : public IIntfPluginHub {
    public:
        std::shared_ptr<IInterface> GetIntf(const QString& name) override { return other->GetIntf(name); }
        void GetIntfNames(QStringList& list) override { list << "Menu"; }
        TIntfRegList* other = nullptr;
    };
    TIntfRegList table;
    table.RegisterFactory("Menu", makes("second"));
    TIntfPluginMgr second;
    second.AddHub(RegisterPlugin(table));
    TIntfPluginMgr first;
    auto hub = std::make_shared<TForwardingHub>();
    hub->other = &second.Registry();
    first.AddHub(hub);
    EXPECT_EQ(madeBy(first.Registry().GetIntf("menu")), "second");
    EXPECT_EQ(madeBy(first.Registry().GetIntf("MENU")), "second"); // and again, nothing left behind
}
