#pragma once
// A QCoreApplication whose event handlers may throw: an exception that
// leaves a handler goes to the exception filter instead of ending the
// program through Qt's undefined path.
#include <QCoreApplication>

class GuardedCoreApplication : public QCoreApplication {
public:
    GuardedCoreApplication(int& argc, char** argv) : QCoreApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};
