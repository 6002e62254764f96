#pragma once
// The disk manager page on one server's connection, for the tests of the
// page and of the work that joins it: a console context of its own whose
// extensions the page takes, the page's questions answered by the test and
// its messages recorded. Header-only; the test links the disk manager.
#include "console/files/diskman/DiskManPage.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "shell/ConsoleContext.h"
#include "shell/NWConn.h"
#include "netware/Connections.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace testsupport {

class DiskPage {
public:
    // What a test adds to the context's extensions before the page is made.
    using Registrations = std::function<void(TDiskManExtensions&)>;

    // pageShell: the shell the page is handed (none by default).
    explicit DiskPage(ConnRef ref, const Registrations& registrations = {},
                      std::shared_ptr<IKLShell> pageShell = {})
        : shell(std::move(pageShell)), conn(std::make_shared<TNWConn>(int(ref)))
    {
        if (registrations)
            registrations(context.DiskExtensions());
        Remake();
    }
    ~DiskPage()
    {
        if (page)
            page->Stop();
    }
    DiskPage(const DiskPage&) = delete;
    DiskPage& operator=(const DiskPage&) = delete;

    TDiskManExtensions& Extensions() { return context.DiskExtensions(); }

    // Makes the page again, shown at 1000 x 700 once its tree is read (the
    // tab windows are made with the page).
    void Remake()
    {
        if (page)
            page->Stop();
        page.reset();
        page = std::make_unique<TDiskManForm>(nullptr, shell, conn, context.DiskExtensions());
        TDiskManHooks& h = page->Hooks();
        h.confirm = [this](const QString& text) {
            questions << text;
            return answer;
        };
        h.warn = [this](const QString& text) { warnings << text; };
        h.error = [this](const QString& text) { errors << text; };
        h.errorOrAbort = [this](const QString& text) {
            errors << text;
            return true;
        };
        h.isLinuxServer = [this] { return linux; };
        page->resize(1000, 700);
        page->show();
        page->DiskView()->WaitForUpdate();
    }
    void Go(const QString& path)
    {
        ASSERT_TRUE(page->DiskView()->SelectPath(path)) << path.toStdString();
        page->RefreshSelection();
        page->FileView()->WaitForList();
        QCoreApplication::processEvents();
    }
    void Select(const QStringList& names)
    {
        TNWFileListView* list = page->FileView();
        list->clearSelection();
        for (const QString& name : names)
            list->SetSelected(list->FindFileIndex(name), true);
        QCoreApplication::processEvents();
    }
    // The warnings and errors, in one line for a failure's message.
    std::string Messages() const { return (warnings + errors).join(QStringLiteral(" | ")).toStdString(); }

    TConsoleContext context;
    std::shared_ptr<IKLShell> shell;
    std::shared_ptr<TNWConn> conn;
    std::unique_ptr<TDiskManForm> page;
    QStringList questions, warnings, errors;
    bool answer = true; // the answer to every question
    bool linux = false; // what the page asks of its server
};

} // namespace testsupport
