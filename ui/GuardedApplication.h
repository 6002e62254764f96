#pragma once
// A QApplication whose event handlers may throw: an exception that leaves a
// handler goes to the exception filter (a plain box for expected failures,
// a crash report for the rest) and the program goes on.
#include <QApplication>

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
