// The control gallery. Without arguments it shows the controls in the
// blue scheme (the Skin menu switches schemes); with --save <folder> it
// writes gallery-blue.png, gallery-silver.png and gallery-black.png, then
// the pictures of the styles, gauges, charts and colour choosers (in blue),
// and exits with 1 when a picture could not be written.
#include "GalleryWindow.h"
#include "StylesGallery.h"

#include "ui/ColorUtils.h"
#include "ui/SkinManager.h"

#include <QApplication>
#include <QDir>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

const char* const kSchemeNames[] = {"blue", "silver", "black"};

int SavePictures(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int failures = 0;
    for (int scheme = 0; scheme < 3; ++scheme) {
        TCommonSkinManager::SetSkinKind(scheme);
        GalleryWindow window;
        window.show();
        window.activateWindow();
        QApplication::processEvents();
        window.ShowStates();
        QApplication::processEvents();
        const QString path = QDir(folder).filePath(QStringLiteral("gallery-%1.png").arg(QLatin1String(kSchemeNames[scheme])));
        const QImage sheet = window.Snapshot();
        if (sheet.isNull() || !sheet.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    TCommonSkinManager::SetSkinKind(0);
    failures += SaveStylePictures(folder);
    return failures == 0 ? 0 : 1;
}

void ShowInteractive()
{
    auto* window = new GalleryWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* skins = window->menuBar()->addMenu(QStringLiteral("&Skin"));
    for (int scheme = 0; scheme < 3; ++scheme) {
        skins->addAction(TCommonSkinManager::SkinNameOfKind(scheme), [scheme] {
            TCommonSkinManager::SetSkinKind(scheme);
        });
    }
    window->show();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitColorUtils();
    const QStringList arguments = QApplication::arguments();
    const qsizetype save = arguments.indexOf(QStringLiteral("--save"));
    if (save >= 0) {
        if (save + 1 >= arguments.size()) {
            std::fprintf(stderr, "usage: kal_ui_gallery [--save <folder>]\n");
            return 2;
        }
        return SavePictures(arguments.at(save + 1));
    }
    TCommonSkinManager::SetSkinKind(0);
    ShowInteractive();
    return app.exec();
}
