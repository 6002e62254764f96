#pragma once
// The agent's processes that change files: the deletion (65542), fed by a
// search (65569) opened with its handle as the linked process, and the
// change of attributes, dates and owners (65543). Both stop on a file they
// cannot handle and wait for the console's answer: the deletion through
// the search's command 16, the property change through its own command 1.
#include "nwsim/RemoteProcessModule.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace nwsim {

class Volume;
class VolumeStore;

void registerChangeProcessKinds(RemoteProcessModule& module, std::shared_ptr<VolumeStore> volumes);

// The search a deletion process is linked to: null when the handle names
// no deletion of this server (the search then runs as a plain search).
// matches tells whether a file name matches the search's masks.
std::unique_ptr<AgentProcess> openLinkedDeletion(const AgentProcessContext& context, VolumeStore& volumes,
                                                 std::uint32_t linkedHandle, Volume& volume, const QString& folder,
                                                 bool subDirs, std::function<bool(const QString&)> matches);

} // namespace nwsim
