#pragma once
// Keyboard hooks of the process: callbacks that see every key press and
// release before the widget it goes to. The newest hook is asked first;
// the first that returns true swallows the key.
#include <functional>

class QKeyEvent;
class QObject;

// receiver: the widget the key goes to (a menu while one is open). A
// callback may not add or remove hooks.
using TKeyHookCallback = std::function<bool(QObject* receiver, const QKeyEvent& event)>;

class TKeyHook;

// Adds a hook (the application filter is installed with the first one);
// needs the QApplication.
TKeyHook* AddKeyHook(TKeyHookCallback callback);
// Removes and frees the hook (the filter goes with the last one).
void RemoveKeyHook(TKeyHook* hook);
