// The tool manager's broadcasts: who is called, in which order, and what
// happens to tools that repeat or have gone.
#include "reporter/view/ToolManager.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace {

// Every tool in a test writes to the same list, so the log shows the order of calls across tools
// as well as within one. Entries read "name.call", for example "Series.Bind:e". The tool holds the
// list by reference, so the list must outlive it.
class TRecordingTool : public QObject, public IToolbox {
public:
    TRecordingTool(const QString& name, QStringList& log) : log_(log) { setObjectName(name); }
    // Only whether an editor was passed is logged, "e" or "0"; the pointer is never followed.
    void Bind(IStyleEditor* editor) override { Log(QStringLiteral("Bind:%1").arg(editor ? "e" : "0")); }
    void Unbind(IStyleEditor*) override { Log(QStringLiteral("Unbind")); }
    void Notify(quint8 kind) override { Log(QStringLiteral("Notify:%1").arg(kind)); }
    bool IsUpdating() const override { return updating_ > 0; }
    void BeginUpdate() override { ++updating_; Log(QStringLiteral("Begin")); }
    void EndUpdate() override { --updating_; Log(QStringLiteral("End")); }
    void Reload() override { Log(QStringLiteral("Reload")); }

private:
    void Log(const QString& what) { log_ << objectName() + QLatin1Char('.') + what; }
    QStringList& log_;
    int updating_ = 0;
};

// Stands for a chart window; the manager only holds and passes it on.
struct TFakeEditor {
    // The cast yields a distinct non-null address and nothing more. TFakeEditor does not implement
    // the interface, so calling any method through this pointer would be undefined behaviour.
    IStyleEditor* Get() { return reinterpret_cast<IStyleEditor*>(this); }
};

// Member order matters: destruction runs in reverse, so both tools go before the manager that
// still lists them, and the log they refer to goes last.
struct ToolManagerTest : ::testing::Test {
    QStringList log;
    std::shared_ptr<TToolManager> manager = std::make_shared<TToolManager>();
    TRecordingTool a{QStringLiteral("Descriptions"), log};
    TRecordingTool b{QStringLiteral("Series"), log};
    TFakeEditor first, second;

    void SetUp() override
    {
        // AddTool returns the position of the new entry, counted from 0, and broadcasts follow
        // that order.
        EXPECT_EQ(manager->AddTool(&a), 0);
        EXPECT_EQ(manager->AddTool(&b), 1);
    }
};

TEST_F(ToolManagerTest, BindAndUnbindReachToolsOnlyForAChange)
{
    manager->Bind(first.Get());
    EXPECT_EQ(log, QStringList({"Descriptions.Bind:e", "Series.Bind:e"}));
    EXPECT_EQ(manager->GetEditor(), first.Get());
    log.clear();
    manager->Bind(first.Get());
    EXPECT_TRUE(log.isEmpty()) << "the current editor again calls no tool";

    manager->Unbind(second.Get());
    EXPECT_TRUE(log.isEmpty()) << "another editor's going away is ignored";
    EXPECT_EQ(manager->GetEditor(), first.Get());

    manager->Unbind(first.Get());
    EXPECT_EQ(log, QStringList({"Descriptions.Unbind", "Series.Unbind"}));
    EXPECT_EQ(manager->GetEditor(), nullptr);
}

TEST_F(ToolManagerTest, BracketsNestAndReachEveryToolOnce)
{
    manager->BeginUpdate();
    manager->BeginUpdate();
    // Two begins and one end leave one bracket open, so the manager still reports updating. Inner
    // brackets are passed on too, which is why each tool logs Begin twice.
    manager->EndUpdate();
    EXPECT_TRUE(manager->IsUpdating());
    EXPECT_EQ(log, QStringList({"Descriptions.Begin", "Series.Begin", "Descriptions.Begin", "Series.Begin",
                                "Descriptions.End", "Series.End"}));
    manager->EndUpdate();
    EXPECT_FALSE(manager->IsUpdating());
    log.clear();
    manager->Notify(3);
    manager->Reload();
    EXPECT_EQ(log, QStringList({"Descriptions.Notify:3", "Series.Notify:3", "Descriptions.Reload", "Series.Reload"}));
}

TEST_F(ToolManagerTest, RepeatsRemovalsAndDestroyedTools)
{
    // Registered twice: hears everything twice; each removal takes one.
    EXPECT_EQ(manager->AddTool(&a), 2);
    // The repeat is appended as an entry of its own at position 2, not merged with the one at 0.
    EXPECT_EQ(manager->ToolNames(), QStringList({"Descriptions", "Series", "Descriptions"}));
    manager->Notify(0);
    EXPECT_EQ(log.count(QStringLiteral("Descriptions.Notify:0")), 2);
    manager->RemoveTool(&a);
    log.clear();
    manager->Notify(1);
    // The removal took the earliest matching entry: Descriptions, Series, Descriptions became
    // Series, Descriptions. Removing the last one instead would have left Descriptions in front.
    EXPECT_EQ(log, QStringList({"Series.Notify:1", "Descriptions.Notify:1"}));

    // Never registered: nothing changes.
    TRecordingTool stranger(QStringLiteral("Stranger"), log);
    manager->RemoveTool(&stranger);
    EXPECT_EQ(manager->ToolCount(), 2);

    // A tool destroyed without unregistering is skipped, never called.
    {
        // The inner block ends the tool's life while the manager still has it on its list, so the
        // Bind below has to pass over that entry.
        auto gone = std::make_unique<TRecordingTool>(QStringLiteral("Gone"), log);
        manager->AddTool(gone.get());
    }
    log.clear();
    manager->Bind(first.Get());
    EXPECT_EQ(log, QStringList({"Series.Bind:e", "Descriptions.Bind:e"}));

    // An object that is no tool is held but never called.
    QObject plain;
    manager->AddTool(&plain);
    log.clear();
    manager->Reload();
    // One Reload each from Series and Descriptions; the plain object adds no entry.
    EXPECT_EQ(log.size(), 2);
}

// Records the editor that arrives at the protected hook, making the path from the public call
// observable.
class TDefaultStyleManager : public TToolManager {
public:
    IStyleEditor* applied = nullptr;

protected:
    void DoApplyDefaultStyle(IStyleEditor* editor) override { applied = editor; }
};

TEST(ToolManager, ApplyDefaultStyleReachesTheVirtualOperation)
{
    auto manager = std::make_shared<TDefaultStyleManager>();
    // Calling through the interface pointer checks the whole route: interface, manager, then the
    // overridden hook.
    std::shared_ptr<IToolManager> asInterface = manager;
    TFakeEditor editor;
    asInterface->ApplyDefaultStyle(editor.Get());
    EXPECT_EQ(manager->applied, editor.Get());
    TToolManager base;
    base.ApplyDefaultStyle(editor.Get()); // the base does nothing
}

} // namespace
