/*
 * Nested Begin and End calls are counted; just the outermost pair saves, switches off and restores
 * the window's update flag.
 */
#include "console/app/Animations.h"

void TAnimations::Begin(QWidget* window)
{
    if (depth_++ > 0)
        return;
    window_ = window;
    if (window_) {
        wasEnabled_ = window_->updatesEnabled();
        window_->setUpdatesEnabled(false);
    }
}

void TAnimations::End()
{
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (window_)
        window_->setUpdatesEnabled(wasEnabled_);
    window_.clear();
}
