#pragma once
// What the dialogs' tests share: a pinned locale, answers to the modal
// boxes a dialog opens, widget lookup by object name, and screenshots in
// the build folder.
#include "testsupport/ModalAnswer.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

struct PinnedLocale {
    QLocale before;
    PinnedLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~PinnedLocale() { QLocale::setDefault(before); }
};

// Answers every message box with a button and keeps their texts.
class BoxAnswer {
public:
    explicit BoxAnswer(QMessageBox::StandardButton button = QMessageBox::Ok)
        : answer_([this, button](QWidget* modal) {
              if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                  texts << box->text();
                  icons << box->icon();
                  QAbstractButton* chosen = box->button(button);
                  if (!chosen)
                      chosen = box->buttons().value(0);
                  chosen->click();
              }
          })
    {
    }
    QStringList texts;
    QList<QMessageBox::Icon> icons;

private:
    ModalAnswer answer_;
};

template <class T>
T* Child(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

inline QString ShotPath(const QString& name)
{
    return QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/") + name + QStringLiteral(".png");
}

inline void SaveShot(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(widget.grab().save(ShotPath(name))) << qPrintable(name);
}
