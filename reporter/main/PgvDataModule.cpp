/*
 * Takes the tab images from the application's style, so the QApplication must exist before the
 * module is made.
 */
#include "reporter/main/PgvDataModule.h"

#include <QApplication>
#include <QStyle>

TPgvDataModule::TPgvDataModule()
{
    pageImages_[0] = QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView);
    pageImages_[1] = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    UpdateColors();
}

QString TPgvDataModule::RegStorePath() { return QStringLiteral("Software\\Tovik\\Kalmora\\7.0\\PgViewer"); }

// Any other index gives a null icon instead of a read outside the array.
QIcon TPgvDataModule::PageImage(int index) const { return index == 0 || index == 1 ? pageImages_[index] : QIcon(); }

void TPgvDataModule::UpdateColors() { hotLabelColor_ = LightenColor(ColorToRGB(clHotLight), 30); }
