#pragma once
// The pictures of directory objects by kind, as the tree and the list view
// show them.
#include <QIcon>
#include <QList>

class ImageList;

namespace objectimages {

// One icon per picture of the list; each icon shows the same picture when
// its item is selected.
QList<QIcon> Icons(const ImageList* images);

} // namespace objectimages
