#pragma once
// Named operations: a longer step of a program run as one unit, so that
// whatever it logs can be reported together when it ends. The program
// installs the runner (the trend viewer's operation log); without one an
// operation is just its work.
#include <QString>

#include <functional>

struct TOperationParams {
    QString name;
    // The report asks whether to go on; the answer is the result.
    bool askContinue = false;
    // A nested operation leaves its messages to the one around it.
    bool reportOutermostOnly = false;
    int progressSteps = 0;
    int displayParam1 = 0;
    int displayParam2 = 0;
};

using OperationWork = std::function<void()>;
using OperationRunner = std::function<bool(const TOperationParams& params, const OperationWork& work)>;

// Installs the runner (empty removes it); returns the previous one.
OperationRunner SetOperationRunner(OperationRunner runner);

// The runner's result; without a runner the work runs (when set) and the
// result is true.
bool ExecuteOperation(const TOperationParams& params, const OperationWork& work);
bool ExecuteOperation(const QString& name, const OperationWork& work);
