#pragma once
// The module's snapshot commands: "Stored Configurations" opens the store's
// dialog for a server, "Config Analyzer" the multiple-server analysis.
class TKlAdvPluginModule;

void InstallConfigWindows(TKlAdvPluginModule& module);
