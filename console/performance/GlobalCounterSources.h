#pragma once
// The console's two counter sources, made once per process on first use:
// the NetWare source over "nwpp.cnt" and the Linux source over
// "oespp.cnt" beside the programs. Main thread.
class TLinuxCounterSrc;
class TNWCounterSrc;

TNWCounterSrc& GlobalNWCounterSource();
TLinuxCounterSrc& GlobalLinuxCounterSource();
