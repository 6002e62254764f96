#pragma once
// What one run of the console shares among its main window, pages and
// plug-ins. The program body makes it and hands it down, so each run (and
// each test) has its own and nothing outlives it.
#include "console/shell/DiskManExtensions.h"

#include <QStringList>

#include <functional>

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

private:
    TDiskManExtensions diskExtensions_;
    TSetCategoriesReader setCategories_;
};
