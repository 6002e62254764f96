/*
 * Makes message box callbacks titled with the application's display name; the parent is held
 * through a QPointer, which turns null once that widget is destroyed.
 */
#include "reporter/main/Prompts.h"

#include <QApplication>
#include <QPointer>

namespace {

QString Caption() { return QApplication::applicationDisplayName(); }

} // namespace

TAskFunction QuestionBox(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString& text, QMessageBox::StandardButtons buttons) {
        return QMessageBox::question(owner, Caption(), text, buttons);
    };
}

TErrorFunction ErrorBox(QWidget* parent)
{
    QPointer<QWidget> owner(parent);
    return [owner](const QString& text) { QMessageBox::critical(owner, Caption(), text); };
}
