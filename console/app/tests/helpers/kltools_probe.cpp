// The console's program body with what its tests need around it, started
// as "kltools" from a test's program folder. Message boxes go to standard
// error ("MessageBox <caption>: <text>") instead of waiting for a click,
// and the environment asks for one fault:
//
//   KLTOOLS_PROBE_FAULT=formcreate    FormCreate raises after its steps
//   KLTOOLS_PROBE_FAULT=stuck-thread  a worker thread ignores every stop
//   KLTOOLS_PROBE_FAULT=modal         a modal dialog is open once shown
//
// KLTOOLS_PROBE_CONNECTIONS=<png> shows the Connections page of the server
// of the command line, says "Connections scan: rows <n> requests <sum>" after each
// scan, asks for a second scan after the first, and saves the window's
// picture after the second ("Connections picture saved").
//
// KLTOOLS_PROBE_DISKMAN=<png> shows the Disk Manager page of the server of
// the command line with its first volume selected and expanded and the
// folder tab in front, and saves the window's picture ("Disk Manager
// picture saved: <volume>").
//
// KLTOOLS_PROBE_NLMS=<folder> takes the agent's files from that folder.
// KLTOOLS_PROBE_SELECTION=<folder> saves "noconns.png" once the
// no-connection page lists servers ("No-connection page: <names>"), and
// "install.png" once the agent install page shows ("Install page shown:
// <server>"); it then chooses "Continue..." and says "Page after install:
// <page> <server>" when a server page follows.
//
// KLTOOLS_PROBE_SEARCH=<folder> opens the Disk Manager page of the
// server of the command line, runs the "Search" command for "*.NCF"
// files containing "LOAD" below SYS:, says "Search found: <n>", saves
// "kltools-search.png", then previews "Volume Information" of all volumes
// from the "Printing" dialog and writes the previewed pages to
// "volume-information.pdf" ("Report written: pages <n>").
//
// KLTOOLS_PROBE_ERASED=<folder>: the "Deleted" tab and the statistics
// window (probes/probe_erased.h).
//
// KLTOOLS_PROBE_ROADS=<folder>: every page of each server in turn
// (probes/probe_roads.h).
//
// KLTOOLS_PROBE_PORTAL=<folder>: NLM Utilization and a forced close through
// the server's web portal (probes/probe_portal.h).
//
// KLTOOLS_PROBE_SERVER=<name> says "Server opened: <name> page <n>" once the
// window shows the server logged in with one of its pages, or "Server not
// opened: ..." after a minute.
//
// KLTOOLS_PROBE_REFUSALS=<server>: bad input typed into the window's
// dialogs, each refused with its reason (probes/probe_refusals.h).
//
// Once its window shows it says "Window shown: visible" (or "minimized"),
// and when "kltools.close" appears beside it, it closes its window twice
// in a row, as a quick double "Exit" would.
#include "console/app/ConsoleProgram.h"
#include "console/app/tests/helpers/probes/ProbeSteps.h"
#include "console/app/KLMainForm.h"
#include "console/app/tests/helpers/probes/DiskManProbe.h"
#include "console/app/tests/helpers/probes/probe_erased.h"
#include "console/app/tests/helpers/probes/probe_fileops.h"
#include "console/app/tests/helpers/probes/probe_options.h"
#include "console/app/tests/helpers/probes/probe_portal.h"
#include "console/app/tests/helpers/probes/probe_refusals.h"
#include "console/app/tests/helpers/probes/probe_roads.h"
#include "foundation/KlMonitor.h"
#include "console/app/tests/helpers/probes/probe_trustees.h"
#include "console/files/diskman/DirPropsTab.h"
#include "console/files/diskman/DiskManPage.h"
#include "console/files/reports/PrnDiskDlg.h"
#include "console/files/search/NWFoundFileListView.h"
#include "console/files/search/SearchResultsForm.h"
#include "shell/files/views/NWDisksView.h"
#include "shell/files/views/NWFileListView.h"
#include "console/pages/connections/ConnsPage.h"
#include "console/pages/connections/NWConnView.h"
#include "shell/KLConnection.h"
#include "shell/PageNumbers.h"
#include "shell/selection/InstallNLMForm.h"
#include "shell/selection/NoConnsForm.h"
#include "foundation/ExThread.h"
#include "foundation/Exception.h"
#include "foundation/FatalError.h"
#include "netware/Connections.h"
#include "netware/NlmMgr.h"
#include "netware/client/NWClient.h"
#include "ui/FormViewer.h"
#include "ui/GridView.h"
#include "ui/report/ReportExport.h"
#include "ui/report/preview/ReportPreview.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

QByteArray Fault() { return qgetenv("KLTOOLS_PROBE_FAULT"); }

void BoxesToStandardError()
{
    SetMessageBoxHandler([](const QString& text, const QString& caption, MessageBoxKind) {
        QString line = text;
        line.replace(QLatin1Char('\r'), QLatin1Char(' '));
        std::fprintf(stderr, "MessageBox %s: %s\n", qPrintable(caption), qPrintable(line));
        std::fflush(stderr);
    });
}

// A worker that never looks at its stop.
class TStuckThread : public TExThread {
public:
    TStuckThread() : TExThread(false, QStringLiteral("Stuck Probe Thread")) {}

protected:
    void Execute() override
    {
        for (;;)
            QThread::msleep(50);
    }
};

std::shared_ptr<TStuckThread>& Stuck()
{
    static std::shared_ptr<TStuckThread> thread;
    return thread;
}

// Follows the Connections page of the window (see above).
void WatchConnections(TKLMainForm& window, const QString& picture)
{
    auto* poll = new QTimer(&window);
    QPointer<TKLMainForm> target(&window);
    auto scans = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [target, poll, picture, scans] {
        if (!target)
            return;
        if (target->CurrentPage() != pageno::Connections)
            target->ShowPage(pageno::Connections);
        auto* page = target->findChild<TConnsForm*>();
        auto connection = page ? page->GetConnection() : nullptr;
        if (connection && connection->GetServerName().isEmpty()) {
            // The window's connect job is not part of the console yet: bind
            // the shared connection to the server of the command line as
            // it will.
            const QString server = QCoreApplication::arguments().value(1);
            connection->SetConnRef(int(FindConnRefByServer(server, true)));
            page->ReloadData();
        }
        if (!page || !page->isVisible() || !connection || connection->GetServerName().isEmpty())
            return;
        poll->stop();
        std::fprintf(stderr, "Connections page shown: %s\n", qPrintable(connection->GetServerName()));
        QObject::connect(page->ConnView(), &TNWConnView::complete, page, [target, page, picture, scans] {
            const TNWConnObjList& list = *page->ConnView()->List();
            qint64 requests = 0;
            for (int r = 0; r < list.RowCount(); ++r)
                requests += std::uint32_t(list.Row(r)->totalRequests);
            std::fprintf(stderr, "Connections scan: rows %d requests %lld\n", list.RowCount(), requests);
            std::fflush(stderr);
            if (++*scans == 1) {
                QTimer::singleShot(1500, page, [page] { page->Refresh(false); });
            } else if (*scans == 2 && target) {
                page->ConnView()->Grid()->expandAll();
                QCoreApplication::processEvents();
                if (target->grab().save(picture))
                    std::fprintf(stderr, "Connections picture saved\n");
                std::fflush(stderr);
            }
        });
        page->Refresh(false);
    });
    poll->start(200);
}

using probe::Say;

// Follows the Disk Manager page of the window (see above).
void WatchDiskManager(TKLMainForm& window, const QString& picture)
{
    auto* poll = new QTimer(&window);
    QPointer<TKLMainForm> target(&window);
    QObject::connect(poll, &QTimer::timeout, [target, poll, picture] {
        if (!target)
            return;
        auto* page = target->findChild<TDiskManForm*>();
        if (target->CurrentPage() != pageno::DiskManager || !page) {
            target->ShowPage(pageno::DiskManager);
            return;
        }
        auto connection = page->GetConnection();
        if (connection && connection->GetServerName().isEmpty()) {
            // As for the Connections page: bind the shared connection to the
            // server of the command line, attached first as the user that
            // KLTOOLS_PROBE_ATTACH names when the workstation has no
            // connection to it (the demo's start connections hold no OES
            // server).
            const QString server = QCoreApplication::arguments().value(1);
            ConnRef ref = FindConnRefByServer(server, true);
            if (const QString user = qEnvironmentVariable("KLTOOLS_PROBE_ATTACH"); ref == 0 && !user.isEmpty()) {
                nwclient::ConnRef attached = 0;
                if (nwclient::AttachToServer(server, user, attached) == 0)
                    ref = ConnRef(attached);
            }
            connection->SetConnRef(int(ref));
            page->UpdateServer();
            return;
        }
        TNWDisksView* tree = page->DiskView();
        if (!page->isVisible() || !tree->model() || tree->model()->rowCount() == 0)
            return;
        poll->stop();
        tree->WaitForUpdate();
        const QModelIndex volume = tree->model()->index(0, 0);
        tree->setCurrentIndex(volume);
        page->RefreshSelection();
        tree->expand(volume);
        tree->WaitForUpdate();
        page->SetActiveInfoTab(page->DirTab());
        page->FileView()->WaitForList();
        QTimer::singleShot(300, target, [target, picture, path = tree->NodePath(volume)] {
            if (target && target->grab().save(picture))
                Say(QStringLiteral("Disk Manager picture saved: ") + path);
        });
    });
    poll->start(200);
}

// Follows the server selection's pages (see above).
void WatchSelection(TKLMainForm& window, const QString& folder)
{
    auto* poll = new QTimer(&window);
    QPointer<TKLMainForm> target(&window);
    auto step = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [target, poll, folder, step] {
        if (!target)
            return;
        auto* global = target->findChild<TFormViewer*>(QStringLiteral("GlobalViewer"));
        QWidget* shown = global ? global->Active() : nullptr;
        if (auto* noConns = qobject_cast<TNoConnsForm*>(shown); noConns && *step == 0) {
            QListWidget* list = noConns->ServerList();
            if (list->count() == 0)
                return;
            QStringList names;
            for (int row = 0; row < list->count(); ++row)
                names << list->item(row)->text();
            QCoreApplication::processEvents();
            if (target->grab().save(QDir(folder).filePath(QStringLiteral("noconns.png"))))
                Say(QStringLiteral("No-connection page: ") + names.join(QLatin1Char(' ')));
            *step = 1;
        }
        if (auto* install = qobject_cast<TInstallNLMForm*>(shown); install && *step < 2 && install->isVisible()) {
            *step = 2;
            QCoreApplication::processEvents();
            target->grab().save(QDir(folder).filePath(QStringLiteral("install.png")));
            Say(QStringLiteral("Install page shown: ") + install->Header()->text().section(QLatin1Char('\r'), 0, 0));
            QTimer::singleShot(0, install, [install] { install->ContinueButton()->click(); });
            return;
        }
        if (*step == 2 && !shown && target->CurrentPage() != 0) {
            *step = 3;
            Say(QStringLiteral("Page after install: %1 %2")
                    .arg(target->CurrentPage())
                    .arg(target->Connection() ? target->Connection()->GetServerName() : QString()));
            poll->stop();
        }
    });
    poll->start(100);
}

// Runs the search and the report preview of KLTOOLS_PROBE_SEARCH.
void WatchSearch(TKLMainForm& window, const QString& folder)
{
    WhenDiskManagerShows(window, [folder](TKLMainForm& window, TDiskManForm& shown) {
        QPointer<TKLMainForm> target(&window);
        TDiskManForm* page = &shown;
        if (!page->DiskView()->SelectPath(QStringLiteral("SYS:"))) {
            std::fprintf(stderr, "Search: no SYS: in the tree\n");
            return;
        }
        page->RefreshSelection();
        page->Action(QStringLiteral("mnu_Search"))->trigger();
        auto* form = page->Sheet(QStringLiteral("SearchSheet"))->findChild<TSearchResultsForm*>();
        if (!form) {
            std::fprintf(stderr, "Search: no search tab\n");
            return;
        }
        form->Mask()->setCurrentText(QStringLiteral("*.NCF"));
        form->spb_AdvancedClick();
        form->Contents()->setCurrentText(QStringLiteral("LOAD"));
        QObject::connect(form->Files(), &TNWFoundFileListView::terminateScanning, page, [target, page, form, folder] {
            QCoreApplication::processEvents();
            std::fprintf(stderr, "Search found: %d\n", form->Files()->ItemCount());
            if (target)
                target->grab().save(QDir(folder).filePath(QStringLiteral("kltools-search.png")));
            std::fflush(stderr);
            QTimer::singleShot(0, page, [page, folder] {
                TPrnDiskDlg dlg(page->Shell().get(), page);
                dlg.SetConnection(page->PropsConnRef());
                dlg.preview = [folder](TReport& report) {
                    TReportPreview* preview = TReportPreview::Open(report);
                    QObject::connect(preview, &TReportPreview::pagesArrived, preview, [preview, folder] {
                        QString error;
                        const QString pdf = QDir(folder).filePath(QStringLiteral("volume-information.pdf"));
                        if (ExportReport(preview->Document(), TReportFormat::Pdf, pdf, &error))
                            std::fprintf(stderr, "Report written: pages %d\n", preview->PageCount());
                        else
                            std::fprintf(stderr, "Report failed: %s\n", qPrintable(error));
                        std::fflush(stderr);
                        preview->close();
                    });
                    preview->WaitClosed();
                };
                dlg.btnPreviewClick();
            });
        });
        form->StartBtnClick();
    });
}

// Says "Server opened: <name> page <page>" once the window shows the
// server logged in with a page of it, or "Server not opened: <name>" with
// what the window shows after a minute.
void WatchServerOpened(TKLMainForm& window, const QString& name)
{
    QPointer<TKLMainForm> target(&window);
    probe::Await(
        &window,
        [target, name] {
            return target && RoadsServerReady(*target, name) &&
                   target->GetPage(target->CurrentPage(), target->Connection()) != nullptr;
        },
        60000,
        [target, name](bool opened) {
            if (!target)
                return;
            if (opened) {
                Say(QStringLiteral("Server opened: %1 page %2").arg(name).arg(target->CurrentPage()));
                return;
            }
            const auto monitor = target->GetMonitor();
            Say(QStringLiteral("Server not opened: %1 (window: \"%2\", monitor state %3)")
                    .arg(name, target->windowTitle())
                    .arg(monitor ? monitor->GetState() : -1));
        });
}

} // namespace

int main(int argc, char** argv)
{
    TConsoleProgramOptions options;
    options.formCreateExtension = [](TKLMainForm&) {
        BoxesToStandardError();
        if (const QString nlms = qEnvironmentVariable("KLTOOLS_PROBE_NLMS"); !nlms.isEmpty())
            NlmMgr().SetNlmFolder(nlms);
        if (Fault() == "formcreate")
            throw Exception(QStringLiteral("Injected failure in the window's creation"));
    };
    options.afterShow = [](TKLMainForm& window) {
        std::fprintf(stderr, "Window shown: %s\n", window.isMinimized() ? "minimized" : "visible");
        std::fflush(stderr);
        auto* poll = new QTimer(&window);
        QPointer<TKLMainForm> target(&window);
        QObject::connect(poll, &QTimer::timeout, [target] {
            QFile request(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kltools.close")));
            if (!target || !request.exists())
                return;
            request.remove();
            QMetaObject::invokeMethod(target.data(), [target] { if (target) target->close(); }, Qt::QueuedConnection);
            QMetaObject::invokeMethod(target.data(), [target] { if (target) target->close(); }, Qt::QueuedConnection);
        });
        poll->start(50);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_SELECTION"); !folder.isEmpty())
            WatchSelection(window, folder);
        if (const QString picture = qEnvironmentVariable("KLTOOLS_PROBE_CONNECTIONS"); !picture.isEmpty())
            WatchConnections(window, picture);
        if (const QString picture = qEnvironmentVariable("KLTOOLS_PROBE_DISKMAN"); !picture.isEmpty())
            WatchDiskManager(window, picture);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_SEARCH"); !folder.isEmpty())
            WatchSearch(window, folder);
        if (const QString picture = qEnvironmentVariable("KLTOOLS_PROBE_OPTIONS"); !picture.isEmpty())
            WatchOptionsWindow(window, picture);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_TRUSTEES"); !folder.isEmpty())
            WatchTrustees(window, folder);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_ERASED"); !folder.isEmpty())
            WatchErasedFiles(window, folder);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_FILEOPS"); !folder.isEmpty())
            WatchFileOperations(window, folder);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_ROADS"); !folder.isEmpty())
            WalkServerRoads(window, folder);
        if (const QString folder = qEnvironmentVariable("KLTOOLS_PROBE_PORTAL"); !folder.isEmpty())
            WalkPortalPages(window, folder);
        if (const QString server = qEnvironmentVariable("KLTOOLS_PROBE_REFUSALS"); !server.isEmpty())
            WalkRefusals(window, server);
        if (const QString server = qEnvironmentVariable("KLTOOLS_PROBE_SERVER"); !server.isEmpty())
            WatchServerOpened(window, server);
        if (Fault() == "stuck-thread")
            Stuck() = TExThread::Create<TStuckThread>();
        if (Fault() == "modal")
            QTimer::singleShot(0, [] {
                QDialog dialog;
                dialog.setObjectName(QStringLiteral("ProbeModalDialog"));
                std::fprintf(stderr, "Modal dialog open\n");
                std::fflush(stderr);
                dialog.exec();
                std::fprintf(stderr, "Modal dialog closed\n");
                std::fflush(stderr);
            });
    };
    return RunConsoleProgram(argc, argv, options);
}
