#pragma once
// A check item of the main window's bars: its Down state is the action's
// checked state, under the name the window's stored properties use
// ("mm_StatusBar.Down").
#include <QAction>

class TCheckItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(bool down READ isChecked WRITE setChecked)
public:
    TCheckItem(const QString& name, const QString& caption, QObject* parent) : QAction(caption, parent)
    {
        setObjectName(name);
        setCheckable(true);
    }
};
