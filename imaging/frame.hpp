// Framing: which square of the picture becomes the face.
#pragma once

namespace ppk::imaging {

// A rectangle in picture pixels: columns x to x + width - 1, rows y to
// y + height - 1.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// A square in picture pixels. It may reach past the picture's edges (when
// the picture is padded to fit); what lies outside is white.
struct Square {
  int x = 0;
  int y = 0;
  int side = 0;
};

// Where the square sits in a rectangle that is not square.
enum class Gravity { Centre, North, South, East, West, NorthEast, NorthWest, SouthEast, SouthWest };

// The part of `crop` inside a width x height picture. False when nothing of
// it is inside (or it is empty).
bool ClipToPicture(Rect& crop, int width, int height);

// The largest square inside `area`, placed by `gravity`: what a centred crop
// of a photo has always been, with gravity Centre.
Square CoverSquare(const Rect& area, Gravity gravity);

// The smallest square holding all of `area`, which `gravity` places inside
// it; the rest is padding.
Square FitSquare(const Rect& area, Gravity gravity);

// The square around a face that a detector found in `area`: the face box
// widened by margins that keep the whole head (hair, chin) and the top of
// the shoulders, which is what a 48x48 face drawn by hand shows. It is moved
// inside `area` where the margins would reach past an edge, and shrunk to
// the shorter side when it does not fit.
Square SquareAroundFace(const Rect& face, const Rect& area);

}  // namespace ppk::imaging
