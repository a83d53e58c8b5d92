#pragma once

#include <QIcon>
#include <QPalette>

// The three pictures of the chapter tree, drawn in the colours of the palette so that they suit
// whichever skin is on: 0 a closed book (a textbook system's title), 1 a folder (a chapter),
// 2 a page (an item below a chapter). Any other number gives an empty icon.
namespace TreeImages {

inline constexpr int kCount = 3;

QIcon Image(int number, const QPalette& palette);

} // namespace TreeImages
