#pragma once
// Kind 4, "Set server date and time": a stored moment, or the
// workstation's clock at run time when none is stored.
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

#include <QDateTime>

class TTaskSetTime : public TDescribedTask<TTaskSetTime, TNWTaskObject> {
public:
    static constexpr std::int32_t TypeId = 4;

    TTaskSetTime();

    static const TTaskFields<TTaskSetTime>& Fields();
    void Execute(ConnRef connection) override;

    // The server's year byte: 80 before 1980, 79 after 2079.
    static std::uint8_t YearCode(int year);

    // Days since 1899-12-30; 0: the clock at run time.
    double DateTime = 0;
};
