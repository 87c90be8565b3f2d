#include "frame.hpp"

#include <algorithm>
#include <cmath>

namespace ppk::imaging {

namespace {

// A detector's face box runs from the eyebrows to the chin. The head with its
// hair is about twice as wide and reaches about half a box above it; a square
// of 2.1 boxes centred a little above the box's centre holds the hair, the
// chin and the top of the shoulders (measured on the test photos).
constexpr double FaceMargin = 2.1;
constexpr double FaceLift = 0.03;  // of the box height

// Gravity as halves: 0 the west/north edge, 1 the centre, 2 the east/south edge.
int ColumnHalves(Gravity gravity) {
  switch (gravity) {
    case Gravity::West:
    case Gravity::NorthWest:
    case Gravity::SouthWest:
      return 0;
    case Gravity::East:
    case Gravity::NorthEast:
    case Gravity::SouthEast:
      return 2;
    default:
      return 1;
  }
}

int RowHalves(Gravity gravity) {
  switch (gravity) {
    case Gravity::North:
    case Gravity::NorthEast:
    case Gravity::NorthWest:
      return 0;
    case Gravity::South:
    case Gravity::SouthEast:
    case Gravity::SouthWest:
      return 2;
    default:
      return 1;
  }
}

Square PlaceSquare(const Rect& area, int side, Gravity gravity) {
  // (area.width - side) is negative when the square pads the area.
  return Square{area.x + (area.width - side) * ColumnHalves(gravity) / 2,
                area.y + (area.height - side) * RowHalves(gravity) / 2, side};
}

}  // namespace

bool ClipToPicture(Rect& crop, int width, int height) {
  if (crop.width <= 0 || crop.height <= 0) return false;
  const long long left = std::max<long long>(crop.x, 0);
  const long long top = std::max<long long>(crop.y, 0);
  const long long right = std::min<long long>(static_cast<long long>(crop.x) + crop.width, width);
  const long long bottom =
      std::min<long long>(static_cast<long long>(crop.y) + crop.height, height);
  if (left >= right || top >= bottom) return false;
  crop = Rect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
              static_cast<int>(bottom - top)};
  return true;
}

Square CoverSquare(const Rect& area, Gravity gravity) {
  return PlaceSquare(area, std::min(area.width, area.height), gravity);
}

Square FitSquare(const Rect& area, Gravity gravity) {
  return PlaceSquare(area, std::max(area.width, area.height), gravity);
}

Square SquareAroundFace(const Rect& face, const Rect& area) {
  const double box = std::max(face.width, face.height);
  const int wanted = static_cast<int>(std::lround(box * FaceMargin));
  const int side = std::max(1, std::min({wanted, area.width, area.height}));
  const double centre_x = face.x + face.width / 2.0;
  const double centre_y = face.y + face.height / 2.0 - FaceLift * face.height;
  const int x = static_cast<int>(std::lround(centre_x - side / 2.0));
  const int y = static_cast<int>(std::lround(centre_y - side / 2.0));
  return Square{std::clamp(x, area.x, area.x + area.width - side),
                std::clamp(y, area.y, area.y + area.height - side), side};
}

}  // namespace ppk::imaging
