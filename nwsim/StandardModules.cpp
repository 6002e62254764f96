/*
 * Builds the module lists for each server version from constant tables and looks up single modules
 * by file name. The first call into the public functions converts every table row to a SimNlm,
 * indexes the results by file name and prepares one list for each pairing of version and tree;
 * later calls hand out copies from that cache. The cache is reached through a const reference and
 * does not change once built. Table order matters: it is the order of the lists, and it decides
 * which row wins when a file name occurs twice.
 */
#include "nwsim/StandardModules.h"

#include <QHash>

#include <algorithm>
#include <iterator>
#include <vector>

namespace nwsim {

namespace {

// One line of the module table, kept as plain literals so that the table is constant data until
// fromRow converts it. Members are filled by position, so adding or moving one means editing every
// row. In the PSERVER.NLM row, 1, 22, 0 is version 1.22 revision 0, the number after the date is
// the type (0), 96 and 48 are the code and data sizes, and 3, 4 is the range of server versions.
struct Row {
    const char* file;
    const char* description;
    int major, minor, revision;
    // Nothing checks these numbers when the table is compiled; an impossible date would become an
    // invalid QDate in fromRow.
    struct {
        int year, month, day;
    } date;
    // Passed on unchanged as the module's type, and also used by tagsFor to choose the resource
    // tags. The values 1, 2, 8, 9 and 10 have tags of their own; 0 and 4, which the table also
    // uses, take the default ones.
    int type;
    // In units of 1024 bytes. The memory a module has allocated is not a column: fromRow derives
    // it from dataKb.
    int codeKb, dataKb;
    // Both ends are included and are compared with the major version only: 3, 4 puts a row in the
    // lists for versions 3 and 4, and 4, 4 in the list for version 4 alone. Lists are built for 3
    // to 6, so a range outside those would leave the module reachable by name only.
    int fromMajor, toMajor; // server versions that run it
    // Written without file extensions and without spaces, because fromRow splits at the commas and
    // does not trim. Nothing compares the names with the rest of the table, so a misspelt one is
    // passed on as it stands. An empty text means no dependencies.
    const char* dependencies; // comma-separated module names
    // True leaves the row out of the lists for servers without a tree, whatever the version:
    // DS.NLM is listed for version 4 with a tree and missing from version 4 without one. It does
    // not affect lookups by name.
    bool needsTree;
};

// In load order. Versions, dates and sizes are plausible, not exact.
const Row rows[] = {
    {"A3112.NLM", "NetWare 3.12 Update", 3, 12, 0, {1994, 8, 10}, 0, 12, 4, 3, 3, "", false},
    {"AFTER311.NLM", "NetWare 3.11/3.12 Update Utilities", 4, 10, 0, {1994, 6, 1}, 0, 24, 6, 3, 3, "CLIB", false},
    {"ISADISK.DSK", "ISA Disk Driver", 3, 12, 0, {1993, 6, 12}, 2, 18, 4, 3, 3, "", false},
    {"NE2000.LAN", "NE2000 Ethernet Driver", 3, 31, 0, {1993, 9, 17}, 1, 22, 6, 3, 3, "", false},
    {"MATHLIB.NLM", "Math Library For Systems With Math Coprocessor", 3, 12, 0, {1993, 7, 1}, 0, 30, 8, 3, 3, "CLIB", false},
    {"BTRIEVE.NLM", "Record Manager", 6, 10, 3, {1994, 2, 14}, 0, 180, 60, 3, 4, "CLIB", false},
    {"PSERVER.NLM", "NetWare Print Server", 1, 22, 0, {1993, 10, 5}, 0, 96, 48, 3, 4, "CLIB", false},
    {"REMOTE.NLM", "Remote Console", 4, 12, 0, {1996, 11, 20}, 0, 40, 12, 3, 4, "CLIB", false},
    {"RSPX.NLM", "Remote Console SPX Driver", 4, 12, 0, {1996, 11, 20}, 0, 14, 4, 3, 4, "REMOTE", false},
    {"INSTALL.NLM", "NetWare Installation Utility", 3, 12, 1, {1994, 3, 2}, 0, 220, 64, 3, 4, "CLIB", false},
    {"CLIB.NLM", "(Legacy) NetWare C Library", 5, 90, 15, {2006, 6, 27}, 0, 560, 240, 3, 6, "", false},
    {"STREAMS.NLM", "NetWare STREAMS PTF", 6, 0, 6, {2006, 4, 12}, 0, 90, 30, 3, 6, "", false},
    {"TLI.NLM", "NetWare Transport Level Interface Library", 4, 30, 2, {2005, 11, 8}, 0, 20, 6, 3, 6, "STREAMS", false},
    {"IPXS.NLM", "NetWare STREAMS IPX Protocol Module", 4, 10, 1, {2003, 8, 19}, 0, 16, 4, 3, 6, "STREAMS", false},
    {"SPXS.NLM", "NetWare STREAMS SPX Protocol Module", 5, 14, 0, {2003, 8, 19}, 0, 24, 6, 3, 6, "STREAMS", false},
    {"NWSNUT.NLM", "NetWare NLM Utility User Interface", 7, 0, 1, {2006, 9, 18}, 0, 90, 40, 3, 6, "", false},
    {"MONITOR.NLM", "NetWare Console Monitor", 12, 2, 2, {2006, 9, 18}, 0, 420, 200, 3, 6, "NWSNUT", false},
    {"TCPIP.NLM", "TCP/IP Protocol Module", 6, 82, 2, {2006, 10, 5}, 0, 900, 310, 3, 6, "", false},
    {"SNMP.NLM", "NetWare 4.x/5.x/6.x SNMP Service", 4, 18, 0, {2006, 1, 16}, 0, 80, 30, 3, 6, "TCPIP", false},
    {"DS.NLM", "eDirectory 8.7.3.9 SMP", 20219, 15, 0, {2007, 2, 1}, 0, 2900, 1200, 4, 6, "", true},
    {"DSAPI.NLM", "NetWare NWNet Runtime Library", 6, 0, 4, {2005, 8, 24}, 0, 40, 10, 4, 6, "DS", true},
    {"DSEVENT.NLM", "NDS Event Services", 6, 0, 0, {2005, 8, 24}, 0, 12, 4, 5, 6, "DS", true},
    {"DSLOADER.NLM", "eDirectory Loader", 20219, 15, 0, {2007, 2, 1}, 0, 100, 40, 5, 6, "", true},
    {"NDSIMON.NLM", "eDirectory iMonitor", 2, 4, 0, {2007, 1, 19}, 0, 700, 220, 5, 6, "DS,PORTAL", true},
    {"DSTRACE.NLM", "NDS Trace Utility", 1, 3, 0, {2007, 1, 19}, 0, 60, 20, 5, 6, "DS", true},
    {"NLDAP.NLM", "LDAP Agent for eDirectory", 20219, 15, 0, {2007, 2, 1}, 0, 900, 300, 5, 6, "DS", true},
    {"LDAPSDK.NLM", "LDAP SDK Library (Clib version)", 3, 5, 1, {2006, 9, 1}, 0, 260, 60, 5, 6, "CLIB", false},
    {"LBURP.NLM", "LDAP Bulkload Update/Replication Protocol service extension", 20219, 15, 0, {2007, 2, 1}, 0, 120, 40, 5, 6, "NLDAP", true},
    {"NMAS.NLM", "Novell Modular Authentication Service", 3, 2, 0, {2006, 11, 13}, 0, 600, 210, 5, 6, "DS", true},
    {"TIMESYNC.NLM", "NetWare Time Synchronization Services", 6, 61, 1, {2006, 1, 11}, 0, 110, 30, 4, 6, "", false},
    {"UNICODE.NLM", "NetWare Unicode Runtime Library (UniLib-Based)", 6, 0, 0, {2005, 3, 4}, 0, 30, 8, 4, 6, "", false},
    {"NWPA.NLM", "NetWare Peripheral Architecture", 3, 21, 2, {2006, 8, 14}, 0, 220, 70, 4, 6, "", false},
    {"SCSIHD.CDM", "Novell NetWare SCSI Fixed Disk Custom Device Module", 3, 3, 10, {2005, 10, 10}, 9, 40, 10, 4, 6, "NWPA", false},
    {"IDECD.CDM", "Novell ATA/IDE CD/DVD Custom Device Module", 4, 13, 0, {2005, 12, 12}, 9, 36, 10, 5, 6, "NWPA", false},
    {"IDEATA.HAM", "Novell IDE/ATA/ATAPI/SATA Host Adapter Module", 4, 34, 0, {2006, 4, 19}, 8, 60, 20, 5, 6, "NWPA", false},
    {"LSIMPTNW.HAM", "MPT Host Adapter Module", 4, 9, 0, {2006, 3, 3}, 8, 90, 30, 5, 6, "NWPA", false},
    {"AHA2940.HAM", "SCSI Host Adapter Module", 3, 30, 0, {1998, 7, 22}, 8, 80, 20, 4, 4, "NWPA", false},
    {"CE100B.LAN", "NetFlex-3 Ethernet Driver", 4, 10, 0, {1998, 3, 3}, 1, 44, 12, 4, 4, "ETHERTSM", false},
    {"ETHERTSM.NLM", "NetWare Ethernet Topology Specific Module", 3, 90, 0, {2005, 8, 16}, 0, 30, 8, 4, 6, "MSM", false},
    {"MSM.NLM", "NetWare Media Support Module", 3, 93, 0, {2006, 6, 20}, 0, 70, 20, 4, 6, "", false},
    {"NBI.NLM", "NetWare Bus Interface", 3, 1, 0, {2005, 10, 21}, 0, 30, 10, 4, 6, "", false},
    {"REQUESTR.NLM", "Requester Library", 6, 0, 0, {2005, 5, 25}, 0, 90, 30, 4, 6, "CLIB", false},
    {"THREADS.NLM", "NetWare Threads Package", 5, 90, 15, {2006, 6, 27}, 0, 70, 20, 4, 6, "CLIB", false},
    {"NLMLIB.NLM", "NetWare NLM Runtime Library", 5, 90, 15, {2006, 6, 27}, 0, 100, 30, 4, 6, "CLIB", false},
    {"FPSM.NLM", "NetWare Floating Point Support Module", 5, 90, 15, {2006, 6, 27}, 0, 40, 10, 4, 6, "", false},
    {"NIT.NLM", "NetWare Interface Tools Library", 5, 90, 15, {2006, 6, 27}, 0, 90, 30, 4, 6, "CLIB", false},
    {"CDROM.NLM", "NetWare CD-ROM Support", 4, 12, 0, {1998, 10, 28}, 0, 110, 40, 4, 4, "NWPA", false},
    {"INETCFG.NLM", "Internetworking Configuration", 5, 4, 0, {2003, 1, 23}, 0, 400, 100, 4, 5, "NWSNUT", false},
    {"ACPIDRV.PSM", "ACPI Platform Support Module for NetWare (SMP)", 1, 5, 16, {2006, 1, 20}, 0, 200, 60, 5, 6, "", false},
    {"ACPICA.NLM", "ACPI Component Architecture for NetWare", 1, 5, 16, {2006, 1, 20}, 0, 240, 60, 5, 6, "ACPIDRV", false},
    {"ACPIASL.NLM", "ACPI Architecture Services Layer for ACPI compliant systems", 1, 5, 16, {2006, 1, 20}, 0, 40, 10, 5, 6, "ACPICA", false},
    {"ACPICMGR.NLM", "ACPI Component Manager", 1, 5, 16, {2006, 1, 20}, 0, 60, 12, 5, 6, "ACPICA", false},
    {"ACPIPWR.NLM", "ACPI Power Management Driver", 1, 5, 16, {2006, 1, 20}, 0, 30, 8, 5, 6, "ACPICA", false},
    {"NWPAIO.NLM", "NetWare Peripheral Architecture I/O Manager", 3, 0, 0, {2005, 12, 13}, 0, 40, 12, 5, 6, "NWPA", false},
    {"CONNMGR.NLM", "NetWare Connection Manager", 1, 16, 0, {2006, 8, 29}, 0, 60, 20, 5, 6, "", false},
    {"CONNAUD.NLM", "NCP Connection Auditing", 1, 0, 0, {2006, 1, 19}, 0, 20, 6, 5, 6, "CONNMGR", false},
    {"NSS.NLM", "NSS (Novell Storage Services)", 3, 27, 0, {2007, 10, 16}, 10, 1700, 900, 5, 6, "NWPA", false},
    {"NSSWIN.NLM", "NSS NetWare Support Layer", 3, 27, 0, {2007, 10, 16}, 0, 300, 90, 5, 6, "NSS", false},
    {"ZLSS.NSS", "Journaled Storage System", 3, 27, 0, {2007, 10, 16}, 10, 700, 200, 5, 6, "NSS", false},
    {"COMN.NSS", "NSS Common Layer", 3, 27, 0, {2007, 10, 16}, 10, 600, 180, 5, 6, "NSS", false},
    {"MANAGE.NSS", "NSS Management Functions", 3, 27, 0, {2007, 10, 16}, 10, 200, 60, 5, 6, "NSS", false},
    {"MAL.NSS", "NSS Media Access Layer", 3, 27, 0, {2007, 10, 16}, 10, 240, 80, 5, 6, "NSS", false},
    {"NWRAID.NSS", "NSS Software RAID", 3, 27, 0, {2007, 10, 16}, 10, 120, 40, 5, 6, "NSS", false},
    {"DOSFAT.NSS", "NSS DOS FAT Loadable Storage System", 3, 27, 0, {2007, 10, 16}, 10, 140, 40, 6, 6, "NSS", false},
    {"CDDVD.NSS", "NSS CD/DVD Loadable Storage System", 3, 27, 0, {2007, 10, 16}, 10, 160, 40, 5, 6, "NSS", false},
    {"KEYB.NLM", "NetWare National Keyboard Support", 2, 10, 0, {2003, 8, 12}, 0, 30, 10, 5, 6, "", false},
    {"CHARSET.NLM", "Display Character Set Support For NetWare", 1, 1, 0, {2003, 6, 2}, 0, 20, 6, 5, 6, "", false},
    {"LOCNLM32.NLM", "NetWare Locale Library", 6, 0, 0, {2006, 3, 14}, 0, 70, 20, 5, 6, "UNICODE", false},
    {"NWKCFG.NLM", "NetWare Kernel Config NLM", 2, 16, 0, {2006, 9, 8}, 0, 60, 14, 5, 6, "", false},
    {"LIBC.NLM", "Standard C Runtime Library for NLMs", 9, 0, 5, {2007, 10, 17}, 0, 2400, 900, 5, 6, "", false},
    {"LIBCCLIB.NLM", "C Library Compatibility Layer", 9, 0, 5, {2007, 10, 17}, 0, 80, 20, 5, 6, "LIBC", false},
    {"LIBNICS.NLM", "Novell Internationalization Library", 9, 0, 5, {2007, 10, 17}, 0, 60, 20, 5, 6, "LIBC", false},
    {"NETNLM32.NLM", "NetWare NWNet Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 300, 80, 5, 6, "DS", true},
    {"CALNLM32.NLM", "NetWare NWCalls Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 230, 60, 5, 6, "CLNNLM32", false},
    {"CLXNLM32.NLM", "NetWare NWClx Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 50, 12, 5, 6, "CLNNLM32", false},
    {"CLNNLM32.NLM", "NetWare NWCLIENT Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 90, 30, 5, 6, "", false},
    {"NCPNLM32.NLM", "NetWare NWNCP Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 60, 20, 5, 6, "CLNNLM32", false},
    {"AUDNLM32.NLM", "NetWare NWAudit Runtime Library", 6, 1, 0, {2006, 9, 13}, 0, 40, 12, 5, 6, "CLNNLM32", false},
    {"NCPIP.NLM", "NetWare NCP Services over IP", 5, 70, 4, {2006, 10, 16}, 0, 110, 40, 5, 6, "TCPIP", false},
    {"TCP.NLM", "Novell TCP/IP Stack - Transport module", 6, 82, 6, {2007, 7, 18}, 0, 600, 200, 5, 6, "", false},
    {"BSDSOCK.NLM", "Novell BSDSOCK Module", 6, 82, 6, {2007, 7, 18}, 0, 120, 40, 5, 6, "TCP", false},
    {"NETDB.NLM", "Network Database Access Module", 4, 11, 5, {2006, 9, 29}, 0, 100, 30, 5, 6, "TCP", false},
    {"TCPSTATS.NLM", "Web Based TCP/IP Stack statistics", 6, 82, 2, {2006, 10, 5}, 0, 80, 20, 5, 6, "TCP,PORTAL", false},
    {"WSPIP.NLM", "NetWare 6.x WinSock 2.0 NLM Transport Service Provider", 6, 19, 0, {2006, 2, 21}, 0, 70, 20, 5, 6, "WS2_32", false},
    {"WSPSSL.NLM", "NetWare 6.x WinSock 2.0 NLM SSL Transport Provider", 6, 26, 0, {2006, 2, 21}, 0, 120, 40, 5, 6, "WS2_32", false},
    {"WS2_32.NLM", "NetWare Winsock 2.0 NLM", 6, 24, 1, {2006, 2, 21}, 0, 100, 30, 5, 6, "", false},
    {"WINSOCK.NLM", "NetWare Winsock 2.0 NLM Service Provider", 6, 24, 1, {2006, 2, 21}, 0, 30, 10, 5, 6, "WS2_32", false},
    {"SLP.NLM", "Service Location Protocol", 2, 13, 0, {2006, 7, 26}, 0, 160, 60, 5, 6, "TCP", false},
    {"SLPTCP.NLM", "Service Location Protocol TCP/IP Module", 2, 13, 0, {2006, 7, 26}, 0, 40, 12, 5, 6, "SLP", false},
    {"SAL.NLM", "NetWare System Abstraction Layer", 20414, 11, 0, {2006, 7, 20}, 0, 200, 60, 5, 6, "", false},
    {"NWUTIL.NLM", "Novell Utility Library NLM", 3, 0, 2, {2006, 3, 30}, 0, 140, 40, 5, 6, "SAL", false},
    {"XSUP.NLM", "XSUP - Support for Legacy Crypto", 1, 5, 0, {2006, 1, 12}, 0, 40, 10, 5, 6, "", false},
    {"XENGEXP.NLM", "NICI Import Restricted XENG from Novell, Inc.", 2, 7, 0, {2006, 9, 8}, 0, 200, 60, 5, 6, "XSUP", false},
    {"XENGNUL.NLM", "NICI NULL XENG from Novell, Inc.", 2, 7, 0, {2006, 9, 8}, 0, 30, 10, 5, 6, "XSUP", false},
    {"XENGUSC.NLM", "NICI U.S./Worldwide XENG from Novell, Inc.", 2, 7, 0, {2006, 9, 8}, 0, 300, 90, 5, 6, "XSUP", false},
    {"XIM.XLM", "Novell XIM", 2, 7, 0, {2006, 9, 8}, 0, 120, 30, 5, 6, "XENGEXP", false},
    {"XNGAUSC.XLM", "Novell NICI Signed Loader", 2, 7, 0, {2006, 9, 8}, 0, 60, 20, 5, 6, "XIM", false},
    {"SASDFM.NLM", "SAS Data Flow Manager", 3, 2, 0, {2006, 10, 5}, 0, 90, 30, 5, 6, "DS", true},
    {"SAS.NLM", "Secure Authentication Services", 3, 2, 0, {2006, 10, 5}, 0, 200, 60, 5, 6, "SASDFM", true},
    {"PKI.NLM", "Novell Certificate Server", 3, 32, 0, {2006, 11, 1}, 0, 800, 300, 5, 6, "DS", true},
    {"PKIAPI.NLM", "Public Key Infrastructure Services", 2, 23, 10, {2006, 11, 1}, 0, 500, 160, 5, 6, "PKI", true},
    {"NICISDI.XLM", "Novell SDI Key Server", 2, 7, 0, {2006, 9, 8}, 0, 70, 20, 5, 6, "XIM", false},
    {"PORTAL.NLM", "Novell Remote Manager NLM", 4, 3, 0, {2007, 2, 12}, 0, 1200, 400, 5, 6, "HTTPSTK", false},
    {"HTTPSTK.NLM", "Novell Small Http Interface", 4, 3, 0, {2007, 2, 12}, 0, 400, 120, 5, 6, "WS2_32", false},
    {"SVCCOST.NLM", "Service Cost Module for Novell Remote Manager", 1, 0, 0, {2005, 12, 2}, 0, 30, 10, 5, 6, "PORTAL", false},
    {"JVM.NLM", "Java Virtual Machine for NetWare", 1, 43, 0, {2006, 9, 7}, 0, 3400, 1200, 5, 6, "LIBC", false},
    {"JSOCK.NLM", "Support For Java Sockets (Loader)", 1, 43, 0, {2006, 9, 7}, 0, 40, 10, 5, 6, "JVM", false},
    {"JNCPV2.NLM", "NetWare Java NJCL Native Support", 1, 43, 0, {2006, 9, 7}, 0, 60, 20, 5, 6, "JVM", false},
    {"JNET.NLM", "Java java.net Native Support", 1, 43, 0, {2006, 9, 7}, 0, 50, 14, 5, 6, "JVM", false},
    {"JSMSG.NLM", "Java Small Message Support", 1, 43, 0, {2006, 9, 7}, 0, 20, 6, 5, 6, "JVM", false},
    {"JVMLIB.NLM", "Java Native Library Support", 1, 43, 0, {2006, 9, 7}, 0, 120, 40, 5, 6, "JVM", false},
    {"HTTPD2.NLM", "Web Server 2.0.63", 2, 0, 63, {2008, 1, 24}, 0, 600, 200, 6, 6, "LIBC", false},
    {"MOD_AJP.NLM", "Web Application Connector", 1, 2, 26, {2008, 1, 24}, 0, 120, 30, 6, 6, "HTTPD2", false},
    {"NWMKDE.NLM", "Microkernel Database Engine", 9, 50, 77, {2006, 11, 7}, 0, 900, 400, 5, 6, "CLIB", false},
    {"BTCPCOM.NLM", "Database TCP/IP Communication Server", 9, 50, 77, {2006, 11, 7}, 0, 120, 40, 5, 6, "NWMKDE", false},
    {"NWAIF103.NLM", "Database Interface", 9, 50, 77, {2006, 11, 7}, 0, 80, 20, 5, 6, "NWMKDE", false},
    {"RCONAG6.NLM", "RConsoleJ Agent for NetWare 6.x", 6, 2, 0, {2006, 5, 10}, 0, 120, 40, 5, 6, "TCP", false},
    {"NWTRAP.NLM", "NetWare Trap Monitor", 6, 0, 5, {2006, 1, 10}, 0, 80, 30, 5, 6, "SNMP", false},
    {"SMDR.NLM", "SMS - Storage Data Requestor", 6, 58, 0, {2007, 9, 20}, 0, 300, 100, 5, 6, "CLIB", false},
    {"SMSUT.NLM", "SMS - Utility Library for NetWare 6.X", 1, 1, 3, {2007, 9, 20}, 0, 60, 20, 5, 6, "SMDR", false},
    {"TSAFS.NLM", "SMS - File System Agent for NetWare 6.X", 6, 53, 3, {2007, 9, 20}, 0, 400, 120, 5, 6, "SMDR", false},
    {"TSANDS.NLM", "SMS - Target Service Agent for eDirectory", 10550, 7, 0, {2007, 9, 20}, 0, 160, 50, 5, 6, "SMDR,DS", true},
    {"NDPSM.NLM", "NDPS Manager", 3, 2, 5, {2006, 8, 15}, 0, 1000, 400, 5, 6, "DS", true},
    {"BROKER.NLM", "NDPS Broker", 3, 0, 12, {2006, 8, 15}, 0, 600, 200, 5, 6, "DS", true},
    {"NDPSGW.NLM", "NDPS Gateway", 4, 1, 2, {2006, 8, 15}, 0, 400, 140, 5, 6, "NDPSM", true},
    {"IPPSRVR.NLM", "Novell iPrint Server", 4, 1, 1, {2006, 8, 15}, 0, 300, 100, 5, 6, "NDPSM", true},
    {"DHOST.NLM", "Novell DHost Support", 10010, 97, 0, {2006, 9, 12}, 0, 200, 60, 5, 6, "DS", true},
    {"SCHDELAY.NLM", "Schedule Delay Utility", 1, 4, 0, {2003, 5, 22}, 0, 40, 10, 5, 6, "CLIB", false},
    {"CRON.NLM", "Cron Scheduler", 5, 0, 1, {2004, 6, 9}, 0, 20, 6, 5, 6, "CLIB", false},
    {"PVER500.NLM", "NetWare 5.0/5.1 Product Version Check", 1, 0, 0, {2002, 11, 19}, 0, 6, 2, 5, 5, "", false},
    {"PVER650.NLM", "NetWare 6.5 Product Version Check", 1, 0, 0, {2005, 8, 11}, 0, 6, 2, 6, 6, "", false},
    {"EPWD.NLM", "Novell Embedded Password Support", 2, 0, 0, {2005, 10, 4}, 0, 30, 10, 5, 6, "DS", true},
    {"SPMDCLNT.NLM", "Novell SPM Client for DClient", 3, 2, 0, {2006, 11, 13}, 0, 80, 30, 5, 6, "NMAS", true},
    {"LSAPI.NLM", "NLS LSAPI Library", 5, 2, 0, {2006, 1, 19}, 0, 60, 20, 5, 6, "DS", true},
    {"NLSLSP.NLM", "NLS - License Service Provider", 5, 2, 0, {2006, 1, 19}, 0, 200, 60, 5, 6, "LSAPI", true},
    {"NLSTRAP.NLM", "NetWare License Server Trap", 5, 2, 0, {2006, 1, 19}, 0, 20, 6, 5, 6, "NLSLSP", true},
    {"NLSAPI.NLM", "NLS System Resource Monitor", 5, 2, 0, {2006, 1, 19}, 0, 50, 16, 5, 6, "NLSLSP", true},
    {"DFSLIB.NLM", "Distributed File Services library", 3, 27, 0, {2007, 10, 16}, 0, 80, 20, 6, 6, "NSS", false},
    {"JSTCP.NLM", "Stream TCP Transport Layer", 6, 82, 1, {2006, 10, 5}, 0, 60, 20, 5, 6, "TCP", false},
    {"VLRPC.NLM", "DFS Volume Location Database (VLDB) RPC interface", 3, 27, 0, {2007, 10, 16}, 0, 40, 10, 6, 6, "DFSLIB", false},
    {"CIFS.NLM", "Novell CIFS Server", 3, 27, 0, {2007, 10, 16}, 0, 700, 260, 6, 6, "NSS", false},
    {"AFPTCP.NLM", "AFP over TCP", 3, 27, 0, {2007, 10, 16}, 0, 400, 140, 6, 6, "NSS", false},
    {"NCPL.NLM", "NCP Library", 3, 27, 0, {2007, 10, 16}, 0, 40, 12, 6, 6, "NSS", false},
    {"IFOLDER.NLM", "Novell iFolder Storage Services", 2, 4, 0, {2006, 5, 8}, 0, 600, 200, 6, 6, "HTTPD2", false},
    {"NWENC.NLM", "NetWare Encryption Module", 1, 0, 3, {2006, 1, 12}, 0, 30, 10, 6, 6, "XSUP", false},
    {"CSLIND.NLM", "TCPIP CSL INDEPENDENCE MODULE", 7, 0, 0, {2005, 9, 27}, 0, 20, 6, 5, 6, "TCP", false},
    {"HOSTMIB.NLM", "NetWare 5.x/6.x Host Resources MIB", 5, 3, 1, {2006, 5, 19}, 0, 60, 20, 5, 6, "SNMP", false},
    {"SERVINST.NLM", "NetWare 5.x/6.x SNMP Server Instrumentation", 5, 0, 14, {2006, 5, 19}, 0, 40, 10, 5, 6, "SNMP", false},
    {"IPMGMT.NLM", "TCPIP - NetWare IP Address Management", 1, 3, 1, {2006, 10, 5}, 0, 50, 16, 5, 6, "TCP", false},
    {"IPCTL.NLM", "NetWare IP Controller", 1, 0, 0, {2005, 12, 12}, 0, 20, 6, 5, 6, "TCP", false},
    {"NIRMAN.NLM", "TCPIP - NetWare Internetworking Remote Manager", 1, 2, 2, {2006, 10, 5}, 0, 80, 20, 5, 6, "TCP,PORTAL", false},
    {"NMASGPXY.NLM", "NMAS Generic Proxy", 3, 2, 0, {2006, 11, 13}, 0, 40, 12, 5, 6, "NMAS", true},
    {"EMBOX.NLM", "eDirectory Management Tool Box", 2, 4, 0, {2007, 1, 19}, 0, 200, 60, 5, 6, "DS", true},
    {"UCS.NLM", "Novell Universal Component System", 2, 1, 0, {2004, 3, 15}, 0, 80, 30, 5, 6, "JVM", false},
    {"NDSAUDIT.NLM", "NDS Auditing", 3, 20, 0, {2005, 6, 16}, 0, 40, 12, 5, 6, "DS", true},
    {"NLMINFO.NLM", "NLM Information Utility", 1, 0, 0, {2003, 2, 11}, 4, 12, 4, 5, 6, "", false},
    {"PMLODR.NLM", "PM Loader for NetWare", 1, 42, 0, {2006, 1, 20}, 0, 14, 4, 5, 6, "", false},
    {"WSDNS.NLM", "NetWare Winsock 2.0 NLM Name Service Provider for DNS", 6, 24, 1, {2006, 2, 21}, 0, 40, 12, 5, 6, "WS2_32", false},
    {"WSSAP.NLM", "NetWare Winsock 2.0 NLM Name Service Provider for SAP", 6, 24, 1, {2006, 2, 21}, 0, 30, 10, 5, 6, "WS2_32", false},
    {"PVSW.NLM", "Database Licensing", 9, 50, 77, {2006, 11, 7}, 0, 60, 20, 5, 6, "NWMKDE", false},
};

// A row for a module that is not part of any standard list; it can be found only by name, through
// knownModule. It has no columns for date, sizes, version range or dependencies: fromSuiteRow
// fills in the same date, sizes and dependency for every suite module, and there is no range
// because these rows are not filtered by server version.
struct SuiteRow {
    const char* file;
    const char* description;
    int major, minor, revision;
    // Exactly one space separates a name from its version. Colons may stand inside a name, but a
    // space or a semicolon may not, since the text is split at both. An empty text gives a module
    // without services.
    const char* services; // "NAME major.minor.revision", separated by ';'
};

// The suite's own modules; their marker files ship in share/.
const SuiteRow suiteRows[] = {
    {"KLAGENT.NLM", "Kalmora Server Agent", 7, 0, 4, "TOVIK:STD5 7.0.4;TOVIK:CSE6 7.0.4;TOVIK:CSE7 7.0.4"},
    {"ZELM.NLM", "Kalmora Scheduler", 2, 10, 0, "TOVIK:ZELM 2.10.0"},
    {"TAVOR.NLM", "Kalmora Console Automation", 1, 40, 0, ""},
};

// Chooses the resource tags a module shows from its type number. Types 2 and 8 share one set, and
// a type without a case takes the default set instead of failing, so a new type in the table works
// at once but shows the general tags until it gets a case here.
QStringList tagsFor(int type)
{
    switch (type) {
    case 1: return {"Alloc Memory", "LAN Hardware", "Interrupts", "Event Notification"};
    case 2:
    case 8: return {"Alloc Memory", "Disk Adapter", "Interrupts"};
    case 9: return {"Alloc Memory", "Custom Device"};
    case 10: return {"Alloc Memory", "Semaphores", "Processes", "Cache Memory"};
    default: return {"Alloc Memory", "Semaphores", "Processes"};
    }
}

// Converts a table row into a full module record. The texts are read as Latin-1, so the tables
// should stay plain ASCII: a character stored as several UTF-8 bytes would turn into several wrong
// characters. Members without a column, such as services, keep the defaults of SimNlm.
SimNlm fromRow(const Row& r)
{
    SimNlm m;
    m.fileName = QString::fromLatin1(r.file);
    m.description = QString::fromLatin1(r.description);
    // The closing year is the year of the row's own date, so a module dated 1994 shows 1983-1994
    // and changing a date changes this text too.
    m.copyright = QStringLiteral("(C) Copyright 1983-%1 Novell, Inc. All Rights Reserved.").arg(r.date.year);
    m.major = r.major;
    m.minor = r.minor;
    m.revision = r.revision;
    m.date = QDate(r.date.year, r.date.month, r.date.day);
    m.type = r.type;
    // From here on sizes are in bytes. The largest code size in the table, 3400, becomes 3481600,
    // which is well within an int.
    m.codeSize = r.codeKb * 1024;
    m.dataSize = r.dataKb * 1024;
    // One and a half times the data size, as 1536 is 1024 * 3 / 2. A row with 48 KB of data gets a
    // dataSize of 49152 and 73728 bytes allocated.
    m.allocated = r.dataKb * 1536;
    m.resourceTags = tagsFor(r.type);
    // "SMDR,DS" gives the two names SMDR and DS. Splitting an empty text would otherwise yield one
    // empty part, and a module without dependencies would seem to need a module with no name.
    for (const QString& d : QString::fromLatin1(r.dependencies).split(u',', Qt::SkipEmptyParts))
        m.dependencies << d;
    return m;
}

// The counterpart of fromRow for the suite's table, with constants where that table has no column.
// The type is not set and keeps the default of SimNlm, while the tags are asked for as type 0; a
// suite module of another type would need both changed together.
SimNlm fromSuiteRow(const SuiteRow& r)
{
    SimNlm m;
    m.fileName = QString::fromLatin1(r.file);
    m.description = QString::fromLatin1(r.description);
    m.copyright = QStringLiteral("Copyright (c) Tovik. All rights reserved.");
    m.major = r.major;
    m.minor = r.minor;
    m.revision = r.revision;
    m.date = QDate(2010, 3, 15);
    m.codeSize = 180 * 1024;
    m.dataSize = 60 * 1024;
    // A fixed figure, not the one and a half times of fromRow, which would make 90 KB out of 60 KB
    // of data. Changing dataSize therefore does not move it.
    m.allocated = 96 * 1024;
    m.resourceTags = tagsFor(0);
    m.dependencies = {QStringLiteral("CLIB")};
    // The first suite row has three items and yields three services in the order written; the last
    // has an empty text, and skipping empty parts leaves its list empty instead of adding a
    // nameless service.
    for (const QString& s : QString::fromLatin1(r.services).split(u';', Qt::SkipEmptyParts)) {
        QStringList parts = s.split(u' ');
        // For version text "2.10.0" this gives the parts 2, 10 and 0. value() returns an empty
        // string for a part that is missing, and toUInt reads that as 0, so "2.10" would mean
        // 2.10.0 and a name with no version 0.0.0.
        QStringList v = parts.value(1).split(u'.');
        // parts[0] exists because splitting a text that is not empty gives at least one part. Each
        // number is cut to 8 bits, so it must stay within 0 to 255: 256 would be stored as 0.
        m.services << SimService{parts[0], std::uint8_t(v.value(0).toUInt()), std::uint8_t(v.value(1).toUInt()),
                                 std::uint8_t(v.value(2).toUInt())};
    }
    return m;
}

// Every known module, made once: the copies handed out share their texts,
// so hundreds of servers running the same modules cost one set of them.
struct Known {
    // byFile points at elements of this vector and of suite. Neither may grow or be reordered
    // after byFile is filled, since moved elements would leave those pointers dangling.
    std::vector<SimNlm> standard; // by row
    std::vector<SimNlm> suite; // by suite row
    // The first index is the major version minus 3, the second is 1 with a tree and 0 without:
    // lists[2][1] is version 5 with a tree. Suite modules are in none of them.
    QList<SimNlm> lists[4][2]; // standard sets by family (3 to 6) and tree
    // Keys are the file names exactly as the tables spell them, extension included, which is why
    // knownModule passes its argument through moduleFileName before looking here. The pointers do
    // not own anything.
    QHash<QString, const SimNlm*> byFile; // the first row of a file name wins
};

// Gives access to the one cache, building it on the first call. C++ runs the initialiser of a
// local static once, even when several threads arrive together, and the code here only reads the
// result afterwards, so no lock is needed. The source tables hold nothing but literals and are
// therefore ready however early the first call comes.
const Known& known()
{
    static const Known k = [] {
        Known k;
        // Both vectors have to be complete before the index below takes addresses of their
        // elements, because push_back may move everything to a larger buffer.
        for (const Row& r : rows)
            k.standard.push_back(fromRow(r));
        for (const SuiteRow& r : suiteRows)
            k.suite.push_back(fromSuiteRow(r));
        // The first row of a name wins, the standard rows before the suite's.
        for (const std::vector<SimNlm>* table : {&k.standard, &k.suite})
            for (const SimNlm& m : *table)
                if (!k.byFile.contains(m.fileName))
                    k.byFile.insert(m.fileName, &m);
        // Rows are visited in table order for each of the eight lists, so each list keeps that
        // order, and a list with a tree holds all rows of the one without plus those that need a
        // tree. PVER500.NLM, with range 5, 5 and no need of a tree, lands in lists[2][0] and
        // lists[2][1]; DS.NLM, with range 4, 6 and needing one, lands in lists[1][1], lists[2][1]
        // and lists[3][1]. Another major version would need these bounds, the array size and the
        // clamp in standardModules changed together.
        for (int family = 3; family <= 6; ++family)
            for (int tree = 0; tree < 2; ++tree)
                for (size_t i = 0; i < std::size(rows); ++i)
                    if (family >= rows[i].fromMajor && family <= rows[i].toMajor && (tree || !rows[i].needsTree))
                        k.lists[family - 3][tree] << k.standard[i];
        // The addresses in byFile survive this return: k is either built in place or moved, and a
        // moved vector hands over its buffer with the elements where they were. Copying a Known
        // instead would leave the copy's pointers aimed at the original's elements.
        return k;
    }();
    return k;
}

} // namespace

// The list comes back by value but shares its data with the cache until one side changes it, so a
// caller can add or remove modules of its own without disturbing other servers.
QList<SimNlm> standardModules(int major, bool hasTree)
{
    // Versions outside 3 to 6 use the nearest list, which also keeps the index inside the array: 2
    // is treated as 3 and gives index 0, 7 is treated as 6 and gives index 3.
    return known().lists[std::clamp(major, 3, 6) - 3][hasTree ? 1 : 0];
}

// Lists the module files a server has, which can be more than it runs. For versions other than 5
// the result equals standardModules. The row of DOSFAT.NSS has the range 6, 6, so adding it for
// version 5 makes no duplicate; widening that range to 5 would. The row also has to stay in the
// table under this name, because the result of the lookup is used without a check.
QList<SimNlm> standardModuleFiles(int major, bool hasTree)
{
    // The append below works on this copy, which then gets data of its own; the cached list for
    // version 5 stays as it was.
    QList<SimNlm> files = standardModules(major, hasTree);
    // 5.x servers carry the DOS FAT storage module without running it.
    if (major == 5)
        files << *knownModule(QStringLiteral("DOSFAT.NSS"));
    return files;
}

// Finds a module by name among the standard and the suite's rows, whatever server version or tree
// they are meant for. A hit therefore does not mean that a given server lists the module:
// TAVOR.NLM is found here but is in no standard list. The caller gets a copy and may change it
// freely.
std::optional<SimNlm> knownModule(const QString& name)
{
    // value() gives a null pointer for a name that is not in the index, and the next line turns
    // that into an empty optional.
    const SimNlm* m = known().byFile.value(moduleFileName(name));
    return m ? std::optional<SimNlm>(*m) : std::nullopt;
}

} // namespace nwsim
