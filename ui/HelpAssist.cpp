/*
 * Turns F1, What's This clicks and two editing hot keys into help, or a help editor, for the
 * component they concern. OnKey and eventFilter take the input and lead to ShowHelpFor, where
 * GetContext finds the component's number and ShowHelpContext opens it. A number of 0 means none,
 * and the search then moves to containers, the form or the default. Pick mode turns the same click
 * into a request to edit; while the editor is open, ShowHelpFor declines.
 */
#include "ui/HelpAssist.h"

#include "foundation/CommandLine.h"
#include "foundation/FatalError.h"
#include "platform/Paths.h"
#include "ui/HelpContextEditor.h"
#include "ui/HelpSystem.h"
#include "ui/KeyHook.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWhatsThis>

#include <exception>

namespace {

constexpr int kHelpContents = 3;

// Unnamed widgets and Qt's own inner ones ("qt_scrollarea_viewport") are
// not part of a path.
bool isUnnamed(const QString& name)
{
    return name.isEmpty() || name.startsWith(QStringLiteral("qt_"));
}

// A window, or a form embedded in one (a console page): the component that
// holds its controls and gives them its topic.
bool isFormWidget(const QWidget* widget)
{
    // A popup menu is a window to Qt as well, so without this test isForm and formOf would take it
    // for a form.
    if (qobject_cast<const QMenu*>(widget))
        return false;
    return widget->isWindow() || widget->property(kHelpFormProperty).toBool();
}

QString nameOf(const QObject* object)
{
    if (const auto* action = qobject_cast<const QAction*>(object); action && action->objectName().isEmpty() && action->menu())
        return action->menu()->objectName();   // the entry a submenu hangs from
    return object->objectName();
}

QString joined(const QString& path, const QString& name)
{
    return path + u'.' + name;
}

// The menu or menu bar an entry is in.
QWidget* containerOf(const QAction* action)
{
    for (QObject* object : action->associatedObjects())
        if (qobject_cast<QMenu*>(object) || qobject_cast<QMenuBar*>(object))
            return static_cast<QWidget*>(object);
    return nullptr;
}

// The entry a submenu hangs from; null for a menu of its own.
QAction* parentItemOf(const QMenu* menu)
{
    QAction* item = menu->menuAction();
    return containerOf(item) ? item : nullptr;
}

// Recurses outwards until a form or a plain object gives its bare name, or null gives an empty
// string. A button okButton in an unnamed panel of the form Main becomes Main.okButton.
QString rawPath(const QObject* component)
{
    if (component == nullptr)
        return {};
    if (const auto* action = qobject_cast<const QAction*>(component)) {
        QWidget* container = containerOf(action);
        if (const auto* menu = qobject_cast<const QMenu*>(container)) {
            // An entry of a submenu hangs under the path of the item that opens it, so nested
            // menus chain up to the menu bar's window.
            const QAction* item = parentItemOf(menu);
            return joined(item ? rawPath(item) : rawPath(menu), nameOf(action));
        }
        if (const auto* bar = qobject_cast<const QMenuBar*>(container))
            return joined(rawPath(bar->window()), nameOf(action));   // a top-level entry
        return joined(rawPath(action->parent()), nameOf(action));
    }
    if (const auto* menu = qobject_cast<const QMenu*>(component)) {
        if (const QAction* item = parentItemOf(menu))
            return rawPath(item);
        return joined(rawPath(menu->parentWidget() ? menu->parentWidget() : menu->parent()), nameOf(menu));
    }
    if (const auto* widget = qobject_cast<const QWidget*>(component); widget && !isFormWidget(widget)) {
        const QWidget* parent = widget->parentWidget();
        // Unnamed parents are skipped, but never past a form, so an extra unnamed panel leaves the
        // path unchanged.
        while (parent && !isFormWidget(parent) && isUnnamed(parent->objectName()))
            parent = parent->parentWidget();
        return joined(rawPath(parent), isUnnamed(widget->objectName()) ? QString() : widget->objectName());
    }
    return component->objectName();
}

bool isForm(const QObject* component)
{
    const auto* widget = qobject_cast<const QWidget*>(component);
    return widget && isFormWidget(widget);
}

QWidget* formOf(QWidget* widget)
{
    while (!isFormWidget(widget) && widget->parentWidget())
        widget = widget->parentWidget();
    return widget;
}

} // namespace

void TWhatsThis::StartMode()
{
    if (!QWhatsThis::inWhatsThisMode())
        QWhatsThis::enterWhatsThisMode();
}

QString GetComponentPath(const QObject* component)
{
    // Empty names leave dots at the ends. An unnamed control directly on Main comes out as "Main."
    // and is cut to Main, so it shares the form's entry in the table.
    QString path = rawPath(component);
    while (path.startsWith(u'.'))
        path.remove(0, 1);
    while (path.endsWith(u'.'))
        path.chop(1);
    return path;
}

// Alternates between entry and menu until a menu bar gives its window or a menu of its own gives
// its parent's form. A component with nothing above it is returned itself; only null gives null.
QObject* TopComponent(QObject* component)
{
    if (component == nullptr)
        return nullptr;
    if (auto* action = qobject_cast<QAction*>(component)) {
        QWidget* container = containerOf(action);
        if (auto* menu = qobject_cast<QMenu*>(container))
            return TopComponent(menu);
        if (container)
            return container->window();
        if (auto* owner = qobject_cast<QWidget*>(action->parent()))
            return formOf(owner);
        return action->parent() ? action->parent() : component;
    }
    if (auto* menu = qobject_cast<QMenu*>(component)) {
        if (QAction* item = parentItemOf(menu))
            return TopComponent(item);
        return menu->parentWidget() ? formOf(menu->parentWidget()) : component;
    }
    if (auto* widget = qobject_cast<QWidget*>(component))
        return formOf(widget);
    return component;
}

bool ShowHelpContext(THelpManager& help, int context)
{
    // Negative numbers come from ShowHelpFor: -120 opens topic 120, while 0 and -1 open the
    // contents.
    if (context < -1)
        return help.ShowContextHelp(-context);
    if (context == -1 || context == 0)
        return HelpCommand(help, kHelpContents, 0);
    return help.ShowContextHelp(context);
}

THelpAssist::THelpAssist(THelpManager& help, const QStringList& arguments, const QString& tableFile, QObject* parent)
    : QObject(parent), m_help(help), m_table(tableFile),
      m_editingAllowed(FindCmdLineSwitch(arguments, QStringLiteral("h")))
{
    // A table that cannot be loaded is reported, but construction goes on and the key hook and
    // event filter are still installed.
    try {
        m_table.LoadContextTable();
    } catch (const std::exception& error) {
        ShowMessageBox(QString::fromStdString(error.what()), QStringLiteral("Help Assistant"), MessageBoxKind::Warning);
    }
    m_keyHook = AddKeyHook([this](QObject* receiver, const QKeyEvent& event) { return OnKey(receiver, event); });
    qApp->installEventFilter(this);
}

THelpAssist::~THelpAssist()
{
    // The hook's lambda holds this, so it must go before the object does; Qt drops the event
    // filter by itself.
    RemoveKeyHook(m_keyHook);
}

QString THelpAssist::ProgramContextTable()
{
    const QString program = QCoreApplication::applicationFilePath();
    // Only the last suffix is replaced: suite.v2.exe looks for suite.v2.hct.
    return QDir(platform::paths::programFolder()).filePath(QFileInfo(program).completeBaseName() + QStringLiteral(".hct"));
}

int THelpAssist::GetContext(QObject* component)
{
    if (m_editor || component == nullptr)
        return 0;
    m_componentUnderWork = component;
    int number = 0;
    // A path found in the table wins over the helpContext property, even with a number of 0. A
    // property that is missing or not a number counts as 0.
    if (m_table.LookupContext(GetComponentPath(component), number))
        return number;
    bool ok = false;
    number = component->property("helpContext").toInt(&ok);
    return ok ? number : 0;
}

bool THelpAssist::ShowHelpFor(QObject* component)
{
    if (m_editor || component == nullptr)
        return false;
    if (m_pickMode) {
        OpenEditor(component);
        return true;
    }
    int context = GetContext(component);
    // Forms always get a full topic.
    if (isForm(component))
        context = -qAbs(context);
    if (context == 0)
        context = m_defaultContext;
    bool shown = ShowHelpContext(m_help, context);
    // When an entry's topic 57 cannot be shown and its form has 120, -120 is tried next; a form
    // without a number brings up the contents.
    if (!shown && context > 0 && qobject_cast<QAction*>(component))
        shown = ShowHelpContext(m_help, -qAbs(GetContext(TopComponent(component))));
    return shown;
}

bool THelpAssist::HelpRequest(QObject* active, Qt::KeyboardModifiers modifiers)
{
    if ((modifiers & Qt::AltModifier) || m_pickMode)
        return false;
    if (active == nullptr) {
        ShowHelpContext(m_help, 0);
        return true;
    }
    QObject* fallback = nullptr;
    // With Ctrl there is no fallback: an action is asked for its own number alone, and a focused
    // widget is declined.
    if (!(modifiers & Qt::ControlModifier))
        fallback = TopComponent(active);
    else if (!qobject_cast<QAction*>(active))
        return false;
    QObject* target = active;
    if (GetContext(active) == 0 && fallback) {
        // A control without a context of its own takes the nearest
        // container's (a tab sheet, an embedded form), up to its form.
        target = fallback;
        // An edit with 0 on a tab sheet with 40, in a form with 120, gets topic 40. If no
        // container in between has a number, the form stays the target, and ShowHelpFor turns to
        // the default context should the form have none.
        if (auto* widget = qobject_cast<QWidget*>(active))
            for (QWidget* up = widget->parentWidget(); up && up != fallback; up = up->parentWidget())
                if (GetContext(up) != 0) {
                    target = up;
                    break;
                }
    }
    ShowHelpFor(target);
    return true;
}

void THelpAssist::OpenEditor(QObject* component)
{
    if (m_editor || component == nullptr)
        return;
    m_componentUnderWork = component;
    THelpAssistEditor editor(*this, component, QApplication::activeWindow());
    // The editor lives on the stack and exec blocks, so m_editor is valid only during this call.
    // While it is set the hot keys do nothing, which keeps a second editor from opening over the
    // first.
    m_editor = &editor;
    editor.exec();
    m_editor = nullptr;
    m_pickMode = false;
}

bool THelpAssist::OnKey(QObject* receiver, const QKeyEvent& event)
{
    if (!m_whatsThis.Active() || event.isAutoRepeat())
        return false;
    // Other bits, such as the keypad flag, are masked out so that the exact comparisons below
    // hold.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (event.type() == QEvent::KeyPress && event.key() == Qt::Key_F1) {
        QObject* active = nullptr;
        // A highlighted menu entry goes before the focus widget, so F1 in an open menu asks about
        // the entry.
        if (auto* menu = qobject_cast<QMenu*>(receiver); menu && menu->activeAction())
            active = menu->activeAction();
        else if (QWidget* focus = QApplication::focusWidget())
            active = focus;
        else
            active = qobject_cast<QWidget*>(receiver);
        return HelpRequest(active, modifiers);
    }
    // The hot keys act once the key is let go; they never take the key.
    if (event.type() != QEvent::KeyRelease || !m_editingAllowed || m_editor)
        return false;
    if (event.key() == Qt::Key_F12 && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        // This only marks the coming What's This click; eventFilter receives that click, and
        // ShowHelpFor then opens the editor instead of help.
        m_pickMode = true;
        m_whatsThis.StartMode();
    } else if (event.key() == Qt::Key_F2 && modifiers == Qt::ShiftModifier) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr)
            focus = qobject_cast<QWidget*>(receiver);
        if (focus)
            OpenEditor(focus);
    }
    return false;
}

bool THelpAssist::OffersWhatsThis(const QWidget* widget) const
{
    for (const QString& name : m_whatsThis.ExcludedClasses())
        if (widget->inherits(name.toLatin1().constData()))
            return false;
    // A list or tree with a context menu of its own keeps its right click.
    const QWidget* view = widget;
    // Mouse events arrive at the viewport, so it is judged by its view's policy. Other children of
    // a view, such as a header, are judged by themselves.
    if (auto* parentView = qobject_cast<const QAbstractItemView*>(widget->parentWidget()); parentView && parentView->viewport() == widget)
        view = parentView;
    if (qobject_cast<const QAbstractItemView*>(view))
        return view->contextMenuPolicy() != Qt::CustomContextMenu && view->contextMenuPolicy() != Qt::ActionsContextMenu;
    return true;
}

bool THelpAssist::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::QueryWhatsThis && event->type() != QEvent::WhatsThis)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!m_whatsThis.Active() || widget == nullptr || !OffersWhatsThis(widget))
        return false;
    // Qt asks with QueryWhatsThis whether a widget has help, and accepting answers yes; only
    // WhatsThis goes on to open something. Returning true keeps both events from the widget's own
    // handler.
    event->accept();
    if (event->type() == QEvent::WhatsThis) {
        // The mode ends with the click, before any help or editor shows.
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        ShowHelpFor(widget);
    }
    return true;
}
