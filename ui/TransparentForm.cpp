#include "ui/TransparentForm.h"

TTransparentForm::TTransparentForm(QWidget* parent) : QWidget(parent)
{
    SetTransparent(true);
}

void TTransparentForm::SetTransparent(bool on)
{
    transparent_ = on;
    // A child that fills no background shows what its parent painted.
    setAutoFillBackground(!on);
    update();
}
