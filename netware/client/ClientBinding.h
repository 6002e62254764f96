#pragma once
// Whether the NetWare client libraries are present, and what an entry of a
// missing library does.
//
// The client libraries are present when the simulator's place is configured
// (SimLink.h); the state is fixed at the first question for the whole run.
// Every entry of a missing library calls UnboundClientEntry: the first such
// call in the process shows the warning window "NetWare Client Libraries
// not Loaded..." on the main thread (a calling worker waits for it), then
// asks the application to end; every call throws
// "NWCLIENT: Uninitialized procedure called".
#include "foundation/Exception.h"

#include <QString>
#include <cstdint>

namespace nwclient {

enum class ClientLibrary { CalWin32, ClxWin32, Lgnw9532, NetWin32 };

bool isLibraryLoaded(ClientLibrary library);
// Label of a library in the warning ("CalWin32").
QString libraryLabel(ClientLibrary library);

// The warning's status lines: "<label>: Loaded" or "<label>: Not Loaded!",
// each followed by a carriage return, in the order CalWin32, ClxWin32,
// Lgnw9532, NetWin32.
QString libraryStatusLines();

// The warning window's texts.
QString clientWarningCaption();
QString clientWarningText();
// The client vendor's download page shown in the window.
QString clientDownloadAddress();

// Shows the warning (through ShowMessageBox) and asks the application to
// end. Runs on the main thread.
void ShowClientWarning();

// Never returns: see above.
[[noreturn]] void UnboundClientEntry();

// True once the warning has been shown in this process.
bool clientWarningShown();

// Throws through UnboundClientEntry when the library is missing.
inline void requireLibrary(ClientLibrary library)
{
    if (!isLibraryLoaded(library))
        UnboundClientEntry();
}

// True when the tick counter is below startTick (it wrapped) or more than
// timeoutMs milliseconds have passed since startTick; exactly timeoutMs is
// still false.
bool IsTickTimeoutElapsed(std::uint32_t startTick, std::uint32_t timeoutMs);

} // namespace nwclient

// The loaded flags under the names the NetWare code reads.
inline bool CalWin32Loaded() { return nwclient::isLibraryLoaded(nwclient::ClientLibrary::CalWin32); }
inline bool ClxWin32Loaded() { return nwclient::isLibraryLoaded(nwclient::ClientLibrary::ClxWin32); }
inline bool Lgnw9532Loaded() { return nwclient::isLibraryLoaded(nwclient::ClientLibrary::Lgnw9532); }
inline bool NetWin32Loaded() { return nwclient::isLibraryLoaded(nwclient::ClientLibrary::NetWin32); }
