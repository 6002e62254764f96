#pragma once
// A named command of a widget: its shortcut works while the focus is
// inside the widget, so pages side by side keep their own keys.
#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

QAction* AddWidgetAction(QWidget* owner, const char* name, const QString& text, const QKeySequence& key = {});
