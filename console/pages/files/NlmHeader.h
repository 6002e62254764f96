#pragma once
// The short summary of a NetWare loadable module's header (NLM, LAN,
// HAM, NSS, MPM, ENM, CDM files): internal name, description, version and
// date, copyright. Reading stops at the file's end: a length that points
// past it ends the summary with the lines read so far.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct TNlmSummary {
    bool isModule = false; // the signature is there
    QStringList lines;
};

// header: the file's first bytes (a few KB are plenty); fileName gives
// the name compared with the internal one.
TNlmSummary ReadNlmSummary(const QByteArray& header, const QString& fileName);
bool IsModuleExtension(const QString& fileName);
