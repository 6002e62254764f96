#pragma once
// Kind 1, "NLM Update": copies an NLM from the workstation to a folder of
// the server, reloads or loads it and can add its LOAD line to
// AUTOEXEC.NCF.
#include "tasks/DescribedTask.h"
#include "tasks/NWTaskObject.h"

class TTaskNLM : public TDescribedTask<TTaskNLM, TNWTaskObject> {
public:
    static constexpr std::int32_t TypeId = 1;

    TTaskNLM();

    static const TTaskFields<TTaskNLM>& Fields();
    void Execute(ConnRef connection) override;

    QString SourcePath;
    QString DestinationFolder;
    bool ReloadWhenLoaded = false;
    bool LoadWhenNotLoaded = false;
    bool AddToAutoexec = false;

private:
    void Load(ConnRef connection, const QString& target);
};
