/*
 * Relays an editor's binding, change and update calls to the registered tools and remembers which
 * editor is current. The calls share one path, Broadcast, which skips entries whose object is gone
 * or offers no IToolbox. Bind and Unbind change the remembered editor only after the tools have
 * heard, so during the call GetEditor still gives the previous state.
 */
#include "reporter/view/ToolManager.h"

IToolbox::~IToolbox() = default;

template <class Call>
void TToolManager::Broadcast(Call call)
{
    // A copy: a tool may register or unregister tools while it is called.
    const auto tools = tools_;
    for (const auto& entry : tools) {
        if (!entry.second)
            continue;
        if (auto* box = dynamic_cast<IToolbox*>(entry.second.data()))
            call(*box);
    }
}

void TToolManager::Bind(IStyleEditor* editor)
{
    if (editor != editor_)
        Broadcast([editor](IToolbox& tool) { tool.Bind(editor); });
    editor_ = editor;
}

void TToolManager::Unbind(IStyleEditor* editor)
{
    // A window that is no longer current may still say goodbye; passing that on would detach the
    // tools from its successor.
    if (editor == nullptr || editor != editor_)
        return;
    Broadcast([editor](IToolbox& tool) { tool.Unbind(editor); });
    editor_ = nullptr;
}

void TToolManager::Notify(quint8 kind)
{
    Broadcast([kind](IToolbox& tool) { tool.Notify(kind); });
}

void TToolManager::BeginUpdate()
{
    ++updateCount_;
    Broadcast([](IToolbox& tool) { tool.BeginUpdate(); });
}

void TToolManager::EndUpdate()
{
    // Tools close their bracket while IsUpdating is still true here.
    Broadcast([](IToolbox& tool) { tool.EndUpdate(); });
    if (updateCount_ > 0)
        --updateCount_;
}

void TToolManager::Reload()
{
    Broadcast([](IToolbox& tool) { tool.Reload(); });
}

int TToolManager::AddTool(QObject* tool)
{
    if (tool == nullptr)
        return -1;
    tools_.emplace_back(tool->objectName(), QPointer<QObject>(tool));
    return int(tools_.size()) - 1;
}

void TToolManager::RemoveTool(QObject* tool)
{
    for (auto it = tools_.begin(); it != tools_.end(); ++it) {
        if (it->second.data() == tool) {
            tools_.erase(it);
            return;
        }
    }
}

QStringList TToolManager::ToolNames() const
{
    QStringList names;
    for (const auto& entry : tools_)
        names << entry.first;
    return names;
}

void TToolManager::DoApplyDefaultStyle(IStyleEditor*) {}
