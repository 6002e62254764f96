#pragma once
// The console-wide options as they are stored: one object for the whole run
// of a console (its context holds it), loaded before the main window is
// made; the options dialog edits it. Headless (Qt Core and the registry only).
//
// Each option is one string value of "Software\Tovik\Kalmora\7.0\Options"
// (HKEY_CURRENT_USER), named by the dialog's control and property joined
// with a point ("CB_ShowNSS.Checked"); Booleans are "True" or "False",
// numbers and colours (TColor values, $00BBGGRR) decimal text. The default
// server properties are kept in "...\7.0\DefServerProperties". The monitor
// program reads "TrendsPath.Text", "cb_AutoDeleteTrends.Checked",
// "edRemoveTrendsOlder.Value" and the six default server properties itself,
// so their names and forms must stay.
#include <QDateTime>
#include <QString>
#include <cstdint>

struct TDefServerProperties {
    bool monitoring = true; // "cbMonitoring.Checked"
    bool healthMonitoring = true; // "cbHealthMonitoring.Checked"
    bool xmlMonitoring = false; // "cbXMLMonitoring.Checked"
    bool neverLoadAgent = false; // "cbNeverLoadNLM.Checked"
    int healthMonitoringSeconds = 60; // "edHealthMonitoringTime.Tag"; stored 0 reads 60
    int statusCheckSeconds = 30; // "edNLMMonitoringTime.Tag"; stored 0 reads 30

    bool operator==(const TDefServerProperties&) const = default;
};

struct TOptionValues {
    using Color = std::int32_t; // TColor: $00BBGGRR, $FF0000nn a system colour

    // General, Monitoring
    bool useShortNames = true; // CanonicBox
    QString trendsPath; // TrendsPath.Text; empty: the monitor's own folder
    bool autoDeleteTrends = true; // cb_AutoDeleteTrends
    int removeTrendsOlderDays = 90; // edRemoveTrendsOlder, 1..365
    // Active/Opened
    Color currentConnColor = 0xFF0000; // clCurrCon: blue
    Color receivedColor = 0x008000; // clCnReceived: green
    Color sentColor = 0xFF0000; // clCnSent: blue
    Color requestsColor = 0x00FFFF; // clCnRequests: yellow
    Color totalsColor = Color(0xFF00000F); // clCnTotals: button face
    bool allowMultipleNodes = false; // CB_AllowMultipleNodes
    bool showLongFileNames = true; // CB_ShowLongFileNames
    bool highlightCurrentConn = true; // CB_HighlighCurrentConn
    // Advanced
    bool showHiddenSets = false; // cb_ShowHidenSets
    bool showNss = false; // cb_ShowNSS
    QString startupSearchPath = QStringLiteral("C:;C:\\NWSERVER"); // StartupSearchPath
    bool checkUpdates = true; // cb_CheckUpdates
    int checkEveryDays = 7; // CheckEveryDays, 1..365
    bool useSlp = false; // cb_UseSLP
    // Chart Colors
    Color chartColor = 0x0080FF; // clChart
    bool highlightUtilization = true; // not stored
    Color high1Color = 0x0080FF; // clHigh1
    int high1Percent = 50; // not stored
    Color high2Color = 0x0000FF; // clHigh2: red
    int high2Percent = 75; // not stored
    Color otherColor = 0x00FF00; // clOther: lime
    bool chartColorsMigrated = false; // chbNewChartsHidden
    // Opened Files
    bool clearConnLockingFile = false; // rbClearConnLockingFile
    bool closeFileForConns = false; // rbCloseFileForConns
    bool askForCloseFileOp = true; // rbAskForCloseFileOp
    // File Manager
    bool explorerMenus = false; // cb_ExplorerMenus
    bool showExeFileIcons = false; // ShowExeFileIcons
    bool useExternalEditor = false; // CB_UseExternalEditor
    QString externalEditorText = QStringLiteral("Notepad.exe"); // ExternalEditor.Text
    QString externalEditorFile = QStringLiteral("Notepad.exe"); // ExternalEditor.FileName
    bool useExternalViewer = false; // CB_UseExternalViewer
    QString externalViewerText = QStringLiteral("Notepad.exe"); // ExternalViewer.Text
    QString externalViewerFile = QStringLiteral("Notepad.exe"); // ExternalViewer.FileName
    bool restoreCreatorOnSalvage = true; // cb_RestoreCreatorOnSalvage
    bool saveResultsAsUnc = true; // SaveResultsAsUNCCB
    // Highlighting
    bool markHidden = true; // MarkHidden
    Color hiddenColor = 0x808080; // clrHidden: gray
    bool highlightReadOnly = false; // HighlightReadOnly
    Color readOnlyColor = 0x008000; // clrReadOnly: green
    bool highlightCompressed = true; // HighlightCompressed
    Color compressedColor = 0xFF0000; // clrCompressed: blue
    bool highlightMigrated = true; // HighlightMigrated
    Color migratedColor = 0x0000FF; // clrMigrated: red
    // Remote, Scanning, File Operations
    bool localDisk = true; // RP_LocalDisk
    bool scanOpen = true; // RP_ScanOpen
    bool scanActive = true; // RP_ScanActive
    bool dirStats = true; // RP_DirStats
    bool dirScan = true; // RP_DirScan
    bool searchFiles = true; // RP_SearchFiles
    bool purgeFiles = true; // RP_PurgeFiles
    bool deleteFiles = true; // RP_DeleteFiles
    bool setProperties = true; // RP_SetProperties

    bool operator==(const TOptionValues&) const = default;
};

class TConsoleOptions {
public:
    static const char* const kSection; // "Options"
    static const char* const kServerSection; // "DefServerProperties"
    // The console's main registry store under the current user.
    static const char* const kStorageKey; // "Software\Tovik\Kalmora\7.0"

    // storageKey: the main registry store's key under the current user.
    explicit TConsoleOptions(QString storageKey = QString::fromLatin1(kStorageKey));

    TOptionValues& Values() { return values_; }
    const TOptionValues& Values() const { return values_; }
    TDefServerProperties& ServerDefaults() { return serverDefaults_; }
    const TDefServerProperties& ServerDefaults() const { return serverDefaults_; }

    // Sets every stored option whose value is present and readable (others
    // keep theirs), migrates the chart colours, and notes the key's time.
    // A registry that cannot be read leaves the options as they were and
    // says why in LastError.
    void LoadSettings();
    // Writes every stored option and notes the key's time.
    void SaveSettings();
    // Writes them without noting the time, so the next check sees a change
    // and every part of the console reloads (the options window's OK).
    void WriteSettings();
    // The default server properties, which the dialog loads and saves
    // apart from the options.
    void LoadServerDefaults();
    void SaveServerDefaults();

    // When the options key last changed (invalid when it does not open).
    QDateTime StoreKeyTime() const;
    QDateTime LastLoaded() const { return lastLoaded_; }
    // The key changed after the last load or save: another console wrote it.
    bool StoreChangedOutside() const;
    // Once per key: yellow chart colours become $0080FF, then saved.
    void MigrateChartColors();

    QString StorageKey() const { return storageKey_; }
    QString SectionPath() const;
    QString ServerSectionPath() const;
    // The last registry failure of a load or save ("" after a good one).
    QString LastError() const { return lastError_; }

private:
    QString storageKey_;
    TOptionValues values_;
    TDefServerProperties serverDefaults_;
    QDateTime lastLoaded_;
    QString lastError_;
};
