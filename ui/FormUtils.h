#pragma once
// Small utilities of the forms: the navigation bar's state in the registry
// and the confirmation image of the file manager's questions.
#include "platform/Registry.h"

#include <QString>

class QLabel;

// What the state store needs of a navigation bar (the console's navigator
// implements it).
class INavBarState {
public:
    virtual ~INavBarState() = default;
    virtual int PanelItemCount() const = 0;
    virtual void SetPanelItemCount(int count) = 0;
    virtual int GroupCount() const = 0;
    virtual bool GroupVisible(int group) const = 0;
    virtual void SetGroupVisible(int group, bool visible) = 0;
    virtual bool GroupExpandable(int group) const = 0;
    virtual bool GroupExpanded(int group) const = 0;
    virtual void SetGroupExpanded(int group, bool expanded) = 0;
    // Around a batch of changes.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// Under store\section: "PanelItemCount"; under store\section\Groups:
// "<i>Visible" per group and "<i>Expanded" per expandable group, written
// as the form-state store writes them ("True"/"False", decimal text).
// Nothing happens without a bar or a section. Registry failures throw
// platform::RegistryError.
void SaveNavBarState(INavBarState* bar, platform::RegistryKey* store, const QString& section);
// Reads the same values, each with the bar's current value as default.
void RestoreNavBarState(INavBarState* bar, const platform::RegistryKey* store, const QString& section);

// Puts the confirmation picture (the style's question icon) into the label.
void LoadConfirmImage(QLabel* image);
