#pragma once
// A page of the main window's information panel (the "Health Monitor" is
// one): the panel asks it for the width it prefers, tells it the width the
// user gave it, and updates it once a second.
class IInfoPage {
public:
    virtual ~IInfoPage() = default;
    virtual int GetPreferredWidth() const = 0;
    virtual void SetPreferredWidth(int width) = 0;
    // Brings what the page shows up to date (the update tick's step).
    virtual void Update() = 0;
};
