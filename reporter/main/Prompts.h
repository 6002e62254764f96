#pragma once
// The questions and error boxes of the reporter's lists, pickers and main
// window. Each class holds its own copy, so a test answers them without a
// modal loop.
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Asks with the buttons given; the button pressed.
using TAskFunction = std::function<QMessageBox::StandardButton(const QString& text, QMessageBox::StandardButtons buttons)>;
using TErrorFunction = std::function<void(const QString& text)>;

// A question box (Yes/No style) and an error box over the parent.
TAskFunction QuestionBox(QWidget* parent);
TErrorFunction ErrorBox(QWidget* parent);
