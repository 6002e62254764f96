#pragma once
// The template editor's property panels ("tools") always work on the chart
// window that has the focus. The tool manager sits between the two: a
// chart window tells it when it becomes the current editor, when it changes
// and when it goes away, and the manager passes each of these to every
// registered tool in registration order.
//
// Tools are QObjects registered by object name (a name may repeat, and a
// tool registered twice hears everything twice). The manager asks each for
// IToolbox at every broadcast and holds it through a QPointer, so a tool
// destroyed without unregistering is skipped, never called.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class IStyleEditor;

// Notification kinds of IToolbox::Notify.
enum TToolNotify : quint8 { tnSeriesSelected = 0, tnElementSelected = 1, tnRebuilt = 3 };

class IToolbox {
public:
    virtual ~IToolbox();
    // This editor is now the current one.
    virtual void Bind(IStyleEditor* editor) = 0;
    // This editor goes away.
    virtual void Unbind(IStyleEditor* editor) = 0;
    virtual void Notify(quint8 kind) = 0;
    virtual bool IsUpdating() const = 0;
    // Brackets nest.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    // Show the current editor's state again.
    virtual void Reload() = 0;
};

class IToolManager : public IToolbox {
public:
    // Registers the tool under its object name; returns its index.
    virtual int AddTool(QObject* tool) = 0;
    // Removes one registration of the tool, if it has any.
    virtual void RemoveTool(QObject* tool) = 0;
    virtual IStyleEditor* GetEditor() const = 0;
    // Gives the editor's chart the default style.
    virtual void ApplyDefaultStyle(IStyleEditor* editor) = 0;
};

// Held by std::shared_ptr: the editor window and its chart windows each
// keep one.
class TToolManager : public IToolManager {
public:
    TToolManager() = default;
    TToolManager(const TToolManager&) = delete;
    TToolManager& operator=(const TToolManager&) = delete;

    void Bind(IStyleEditor* editor) override;
    void Unbind(IStyleEditor* editor) override;
    void Notify(quint8 kind) override;
    bool IsUpdating() const override { return updateCount_ > 0; }
    void BeginUpdate() override;
    void EndUpdate() override;
    void Reload() override;

    int AddTool(QObject* tool) override;
    void RemoveTool(QObject* tool) override;
    IStyleEditor* GetEditor() const override { return editor_; }
    void ApplyDefaultStyle(IStyleEditor* editor) override { DoApplyDefaultStyle(editor); }

    // The registered names, in order.
    QStringList ToolNames() const;
    int ToolCount() const { return int(tools_.size()); }

protected:
    // Nothing here; the template editor's manager applies its template's
    // style file.
    virtual void DoApplyDefaultStyle(IStyleEditor* editor);

private:
    template <class Call>
    void Broadcast(Call call);

    int updateCount_ = 0;
    IStyleEditor* editor_ = nullptr;
    std::vector<std::pair<QString, QPointer<QObject>>> tools_;
};
