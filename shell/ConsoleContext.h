#pragma once
// What one run of the console shares among its main window, pages and
// plug-ins. The program body makes it and hands it down, so each run (and
// each test) has its own and nothing outlives it.
#include "shell/ConfigSubPage.h"
#include "shell/ConsoleOptions.h"
#include "shell/DiskManExtensions.h"
#include "shell/IntfRegistry.h"
#include "shell/OptionGlobals.h"
#include "shell/PageDescriptors.h"

#include <QStringList>

#include <functional>
#include <memory>

class IKLShell;
class TImagesModule;
class TJobSrv;
class TProgramHelp;

// The SET parameter categories of a server (by connection reference), as
// the configuration page lists them.
using TSetCategoriesReader = std::function<QStringList(int connRef)>;

class TConsoleContext {
public:
    TConsoleContext();
    ~TConsoleContext();
    TConsoleContext(const TConsoleContext&) = delete;
    TConsoleContext& operator=(const TConsoleContext&) = delete;

    // The commands and tabs that later work adds to the disk manager page.
    TDiskManExtensions& DiskExtensions() { return diskExtensions_; }
    const TDiskManExtensions& DiskExtensions() const { return diskExtensions_; }

    // Unset, the configuration page lists no categories.
    const TSetCategoriesReader& SetCategories() const { return setCategories_; }
    void SetSetCategories(TSetCategoriesReader reader) { setCategories_ = std::move(reader); }

    // The shell the pages and dialogs reach: the view plug-in, set once the
    // main window holds it and kept to the context's end.
    const std::shared_ptr<IKLShell>& Shell() const { return shell_; }
    void SetShell(std::shared_ptr<IKLShell> shell) { shell_ = std::move(shell); }

    // The pages the main window offers and the plug-in makes, and the
    // Configuration page's sub-pages: what the program body (or a test)
    // registers for this run.
    TPageDescriptors& Pages() { return pages_; }
    const TPageDescriptors& Pages() const { return pages_; }
    TConfigSubPages& SubPages() { return subPages_; }
    const TConfigSubPages& SubPages() const { return subPages_; }
    // The interfaces the program body registers by name for this run (the
    // view plug-in, the advanced menu): what the main window's own hub
    // serves to its plug-in manager.
    TIntfRegList& Plugins() { return plugins_; }

    // The stored options: loaded by the program body, edited by the
    // options window; the view plug-in hands them to the pages.
    TConsoleOptions& Options() { return options_; }
    const TConsoleOptions& Options() const { return options_; }
    // The values pages read, copied from the options when they change.
    TOptionGlobals& OptionGlobals() { return optionGlobals_; }
    const TOptionGlobals& OptionGlobals() const { return optionGlobals_; }
    // BackServer: the job server of one work thread that runs the main
    // window's connect job and the disk page's volume work; its threads end
    // with the context.
    const std::shared_ptr<TJobSrv>& BackServer() const { return backServer_; }

    // The console's help system and assistant, made on first use (the
    // QApplication must exist by then).
    TProgramHelp& Help();

    // The console's pictures, made on first use (the QApplication must
    // exist by then: the module reads the screen's depth).
    TImagesModule& Images();

private:
    // Ends after everything that shows its pictures.
    std::unique_ptr<TImagesModule> images_;
    // Ends after the shell and its pages, which may still ask it.
    std::unique_ptr<TProgramHelp> help_;
    std::shared_ptr<IKLShell> shell_;
    TDiskManExtensions diskExtensions_;
    TSetCategoriesReader setCategories_;

    TPageDescriptors pages_;
    TConfigSubPages subPages_;
    TIntfRegList plugins_;
    TConsoleOptions options_;
    TOptionGlobals optionGlobals_;
    static std::shared_ptr<TJobSrv> MakeBackServer();
    std::shared_ptr<TJobSrv> backServer_ = MakeBackServer();
};
