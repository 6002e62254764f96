#pragma once
// The shell's two drag pictures: a pointer over a page with a plus sign
// while a drag copies (picture 101), without it while a drag moves
// (picture 102). Made once, on the main thread.
#include <QPixmap>

enum class TDragPicture { Copy = 101, Move = 102 };

const QPixmap& ShellDragPicture(TDragPicture which);
