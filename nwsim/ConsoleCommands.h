#pragma once
// The server console of a simulated server: runs console commands and NCF
// files and records every command it ran with its answer, so that tests
// can read what reached the console.
//
// LOAD, UNLOAD, SET and SEARCH (ADD, DEL, list) act on the server's state;
// every other command is recorded and answered with nothing. NCF files are
// read through ServerFiles; lines that are empty or start with ";", "#" or
// "REM" are comments.
#include "nwsim/ServerFiles.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace nwsim {

struct Server;

namespace console {

// Adds an entry to the console's record (bounded, the oldest dropped
// first) for what reached the server other than as a command line.
void recordEntry(Server& server, const QString& command, const QString& answer = {});

// Runs one command and records it; returns the console's answer. took
// (when given) tells whether a SET took its value.
QString runCommand(Server& server, ServerFiles& files, const QString& line, bool* took = nullptr);
// Whether the command is a SET, which changes nothing of the server but
// its SET parameters.
bool isSetCommand(const QString& line);

// A console command line as the agent's request 121 brings it: SET, LOAD,
// UNLOAD and SEARCH run as commands, anything else as an NCF file name.
// Each line of the text is a command of its own, as typed at the console.
// 0, or 0x89FF when a SET was refused or a file could not be read.
std::int32_t runConsoleLine(Server& server, ServerFiles& files, const QString& text);

// Runs the NCF file: a server path, or a file name looked up in the search
// paths (".NCF" is not added). 0, or 0x89FF when the file cannot be read.
// answers (when given) gets the lines the console answered, in order.
std::int32_t runNcfFile(Server& server, ServerFiles& files, const QString& path, QStringList* answers = nullptr);

// Loads a module (the console's LOAD, the library's load call and the
// agent's): 0 or the loader's completion code (NlmTable).
std::int32_t loadModule(Server& server, ServerFiles& files, const QString& commandLine);
std::int32_t unloadModule(Server& server, ServerFiles& files, const QString& name);

// The server path of an NCF file name: "SYS:SYSTEM\X.NCF" for "X.NCF" when
// no search path holds it; empty for a path that is not valid.
QString ncfPath(Server& server, ServerFiles& files, const QString& name);

} // namespace console
} // namespace nwsim
