#pragma once
// The main window's server combo: an editable box whose list draws each
// server with the connection picture (1: the workstation has an
// authenticated connection to it, in the text colour; 0: none, in the
// button-shadow colour). Opening the list asks OnDropDown for the items
// first.
#include "ui/TovikComboBox.h"

#include <functional>

class TServerComboBox : public TTovikComboBox {
    Q_OBJECT
public:
    explicit TServerComboBox(QWidget* parent = nullptr);

    // Whether the server has a connection of the workstation (the client
    // library unless replaced).
    std::function<bool(const QString& server)> IsConnected;
    std::function<void(TServerComboBox&)> OnDropDown;
    // The picture an item gets (0 or 1).
    int ImageIndexOf(int index) const;

    void showPopup() override;

protected:
    void DrawItem(QPainter& painter, const QStyleOptionViewItem& option, int index) override;

private:
    QPixmap pictures_[2];
};
