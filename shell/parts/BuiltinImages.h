#pragma once
// The pictures the image lists start with, drawn here so that the programs
// need no picture files.
#include "shell/parts/ImageList.h"

namespace builtinimages {

// Number of directory object kinds the object list has pictures for.
inline constexpr int ObjectKindCount = 51;

// Fills a list with generic pictures (count of them), tinted by the list's
// name so that lists differ.
void FillGeneric(ImageList& list, int count);
// One picture per directory object kind, 0 .. ObjectKindCount - 1.
void FillObjectKinds(ImageList& list);
// Round bullets: grey, green, yellow, red, blue, black (health states).
void FillBullets(ImageList& list);

} // namespace builtinimages
