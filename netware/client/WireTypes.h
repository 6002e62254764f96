#pragma once
// The wire's roles, codes and records under the names the client library's
// entries use: the entries take and give the records exactly as they
// travel, so the library and the simulator share one definition of each.
#include "platform/nwwire/CompletionCodes.h"
#include "platform/nwwire/DirSyntax.h"
#include "platform/nwwire/DosDateTime.h"
#include "platform/nwwire/Records.h"
#include "platform/nwwire/Roles.h"
#include "platform/nwwire/Wire.h"

namespace nwclient {

namespace wire = nwwire;
namespace codes = nwwire::codes;
namespace dosdate = nwwire::dosdate;
namespace ns = nwwire::ns;
namespace attr = nwwire::attr;
namespace search = nwwire::search;
namespace rights = nwwire::rights;
namespace modify = nwwire::modify;
namespace openflags = nwwire::openflags;
namespace syntax = nwwire::syntax;
namespace nettype = nwwire::nettype;

using nwwire::Role;
using nwwire::MaxFileTransfer;
using nwwire::MaxServerCopy;
using nwwire::EntryInfoRecord;
using nwwire::DosInfoRecord;
using nwwire::VolumeInfoRecord;
using nwwire::ExtendedVolumeInfoRecord;
using nwwire::MountedVolumeEntry;
using nwwire::DirSpaceLimit;
using nwwire::TrusteeEntry;
using nwwire::NlmInfoRecord;
using nwwire::ConnAddressRecord;
using nwwire::VolumeRestrictionPart;
using nwwire::OpenFileRecord;
using nwwire::FileUseRecord;
using nwwire::LogicalLockRecord;
using nwwire::SemaphoreRecord;
using nwwire::PhysicalLockRecord;
using nwwire::ValueEncoding;
using nwwire::valueEncoding;

} // namespace nwclient
