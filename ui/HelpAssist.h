#pragma once
// The help assistant: gives every control of a program a help context and
// shows the matching help on F1 and for "What's this?" clicks.
//
// A control's context comes from the program's context table (".hct"
// beside the program, keyed by the control's dotted path) or else from its
// "helpContext" property. A control without one falls back to its form's
// topic, and that to the default context (99999). For the help author,
// with the switch "h" (or EnableEditing) the hot keys open the editor that
// writes the table: Ctrl+Shift+F12 picks the next control clicked,
// Shift+F2 takes the focused one.
#include "ui/HelpContextTable.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class QAction;
class QWidget;
class TKeyHook;
class THelpAssistEditor;
class THelpManager;

// A widget with this property true is a form embedded in a window (a
// console page): its controls take their path from it and fall back to its
// topic, as those of a window do.
inline constexpr char kHelpFormProperty[] = "helpForm";

// The "What's this?" mode of the program.
class TWhatsThis {
public:
    // While inactive, F1 and "What's this?" clicks are left alone.
    bool Active() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // The mouse pointer becomes "?"; the next control clicked gets help.
    void StartMode();
    // Class names (and those of their subclasses) for which "What's this?"
    // is not offered.
    QStringList& ExcludedClasses() { return m_excluded; }
    const QStringList& ExcludedClasses() const { return m_excluded; }

private:
    bool m_active = true;
    QStringList m_excluded;
};

class IHelpAssist {
public:
    virtual ~IHelpAssist() = default;
    virtual bool IsPickMode() const = 0;
    virtual TWhatsThis& GetWhatsThis() = 0;
    virtual void DisableEditing() = 0;
    virtual void EnableEditing() = 0;
};

// Dotted path of a component, the table's key: "MainForm.Panel1.OkBtn" for
// a button on a panel of a form; a menu entry "MainForm.mnuFile.mnuOpen".
// Controls without a name (and Qt's own inner widgets) are left out of the
// path; a window or a non-widget gives its name.
QString GetComponentPath(const QObject* component);
// The window (form) that holds a control, menu or menu entry; the component
// itself when there is none.
QObject* TopComponent(QObject* component);
// Shows help for a context number: below -1 a topic (the positive number),
// -1 or 0 the contents, above 0 the context. True when help was shown.
bool ShowHelpContext(THelpManager& help, int context);

class THelpAssist : public QObject, public IHelpAssist {
    Q_OBJECT
public:
    static constexpr int DefaultHelpContext = 99999;

    // help: the help system the assistant shows help through;
    // arguments: the program's switches (the "h" switch allows editing);
    // tableFile: the context table (loaded when it exists). The
    // QApplication must exist.
    THelpAssist(THelpManager& help, const QStringList& arguments, const QString& tableFile,
                QObject* parent = nullptr);
    ~THelpAssist() override;

    // "<program folder>/<program>.hct", the program's context table.
    static QString ProgramContextTable();

    THelpManager& HelpManager() const { return m_help; }

    bool IsPickMode() const override { return m_pickMode; }
    TWhatsThis& GetWhatsThis() override { return m_whatsThis; }
    void DisableEditing() override { m_editingAllowed = false; }
    void EnableEditing() override { m_editingAllowed = true; }
    bool EditingAllowed() const { return m_editingAllowed; }

    // The context for controls that have none of their own.
    int DefaultContext() const { return m_defaultContext; }
    void SetDefaultContext(int context) { m_defaultContext = context; }

    THelpContextTable& ContextTable() { return m_table; }

    // The component's context: its table entry, else its "helpContext"
    // property, else 0.
    int GetContext(QObject* component);
    // Help for the component (or, in pick mode, the editor for it). True
    // when help was shown or the editor opened.
    bool ShowHelpFor(QObject* component);
    // F1 as the program gets it with the focus on active (a menu entry
    // while a menu is open); the modifiers decide as for the key. True when
    // F1 was taken.
    bool HelpRequest(QObject* active, Qt::KeyboardModifiers modifiers);
    // Opens the editor for the component (modal); pick mode ends.
    void OpenEditor(QObject* component);
    THelpAssistEditor* Editor() const { return m_editor; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKey(QObject* receiver, const class QKeyEvent& event);
    bool OffersWhatsThis(const QWidget* widget) const;

    THelpManager& m_help;
    QPointer<QObject> m_componentUnderWork;
    THelpContextTable m_table;
    QPointer<THelpAssistEditor> m_editor;
    TKeyHook* m_keyHook = nullptr;
    bool m_pickMode = false;
    bool m_editingAllowed = false;
    TWhatsThis m_whatsThis;
    int m_defaultContext = DefaultHelpContext;
};
