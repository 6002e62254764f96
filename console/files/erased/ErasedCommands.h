#pragma once
// The disk manager's commands for erased files and statistics: the
// "Deleted" tab, the "Erased" menu, the folder purge ("Purge", "Purge
// Files") and the statistics window ("Statistics", "Space Usage").
class TDiskManExtensions;
class TDiskManForm;
class TErasedFilesForm;

void RegisterErasedFilesCommands(TDiskManExtensions& extensions);

// The "Deleted" tab's window of the page; null when it is not docked.
TErasedFilesForm* ErasedFormOf(TDiskManForm& page);
// "Purge" on the current folder (or the pop-up menu's folder).
void PurgeDirectoryCommand(TDiskManForm& page);
void StatisticsCommand(TDiskManForm& page);
