#pragma once
// The portal's page of the processor share of each loaded module.
#include "counters/NWPortalPageImporter.h"

class TNWPortalExecutedNLMPageData : public TNWPortalPageImporter {
public:
    using TNWPortalPageImporter::TNWPortalPageImporter;

    bool Import() { return Load(QStringLiteral("/DebugInfo/N")); }
};
