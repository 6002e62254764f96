/*
 * Wraps Qt's file dialog: the constructor passes its signals on, and exec and open first run
 * Prepare, which applies the chosen file type. From then on OnFilterSelected follows the user's
 * picks, so CurFilterIndex moves while FilterIndex stays as set.
 */
#include "ui/CustomOpenDialog.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

TCustomOpenDialog::TCustomOpenDialog(QWidget* parent) : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    connect(this, &QFileDialog::filterSelected, this, &TCustomOpenDialog::OnFilterSelected);
    connect(this, &QFileDialog::directoryEntered, this, &TCustomOpenDialog::folderChanged);
    connect(this, &QFileDialog::currentChanged, this, &TCustomOpenDialog::selectionChanged);
    connect(this, &QFileDialog::filesSelected, this, &TCustomOpenDialog::fileOK);
}

void TCustomOpenDialog::SetFilterIndex(int index)
{
    filterIndex_ = index;
}

void TCustomOpenDialog::SetControlText(QFileDialog::DialogLabel control, const QString& text)
{
    setLabelText(control, text);
}

// Applies the 1-based index to the 0-based list: 3 selects filters[2]. An index outside the list
// leaves Qt's own selection alone.
void TCustomOpenDialog::Prepare()
{
    const QStringList filters = nameFilters();
    if (filterIndex_ >= 1 && filterIndex_ <= filters.size())
        selectNameFilter(filters[filterIndex_ - 1]);
    curFilterIndex_ = filterIndex_;
}

int TCustomOpenDialog::exec()
{
    Prepare();
    return QFileDialog::exec();
}

void TCustomOpenDialog::open()
{
    Prepare();
    QFileDialog::open();
}

void TCustomOpenDialog::OnFilterSelected(const QString& filter)
{
    // An unknown filter gives -1 + 1 = 0 and is ignored, as is picking the current type again.
    const int index = int(nameFilters().indexOf(filter)) + 1;
    if (index < 1 || index == curFilterIndex_)
        return;
    curFilterIndex_ = index;
    Q_EMIT typeChanged(curFilterIndex_);
}

void TCustomOpenDialog::showEvent(QShowEvent* event)
{
    QFileDialog::showEvent(event);
    // Spontaneous show events come from the window system, as on restoring a minimised window; the
    // user's placement then stays.
    if (center_ && !event->spontaneous()) {
        const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            const QRect free = screen->availableGeometry();
            const QSize size = frameGeometry().size();
            move(free.left() + (free.width() - size.width()) / 2, free.top() + (free.height() - size.height()) / 3);
        }
    }
    Q_EMIT shown();
}
