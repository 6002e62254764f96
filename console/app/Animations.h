#pragma once
// The transitions around page switches: a nested bracket that suspends a
// window's repaints from the outermost Begin to the outermost End, so a
// page switch shows at once, finished.
#include <QPointer>
#include <QWidget>

class TAnimations {
public:
    void Begin(QWidget* window);
    void End();
    int Depth() const { return depth_; }

    // Begin in the constructor, End in the destructor.
    class Bracket {
    public:
        Bracket(TAnimations& animations, QWidget* window) : animations_(animations) { animations_.Begin(window); }
        ~Bracket() { animations_.End(); }
        Bracket(const Bracket&) = delete;
        Bracket& operator=(const Bracket&) = delete;

    private:
        TAnimations& animations_;
    };

private:
    int depth_ = 0;
    QPointer<QWidget> window_;
    bool wasEnabled_ = true;
};
