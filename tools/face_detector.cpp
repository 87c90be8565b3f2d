#include "face_detector.hpp"

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <vector>

namespace ppk::tool {

namespace {

// Each scale 1.1 times the last; a face must be seen in 4 overlapping
// windows. No histogram equalisation: on a plain background it made the
// small faces of the test photos vanish.
constexpr double ScaleStep = 1.1;
constexpr int MinNeighbours = 4;
constexpr int SmallestFace = 20;          // pixels, near the cascade's 24
constexpr int SmallestFaceFraction = 40;  // or this part of the shorter side

}  // namespace

bool IsBlackAndWhite(const DecodedImage& image) {
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    const std::uint8_t red = image.rgba[i];
    if ((red != 0 && red != 255) || image.rgba[i + 1] != red || image.rgba[i + 2] != red) {
      return false;
    }
  }
  return true;
}

std::optional<imaging::Rect> FindLargestFace(const DecodedImage& image) {
  static cv::CascadeClassifier cascade(PICTOPAK_FACE_CASCADE);
  if (cascade.empty()) return std::nullopt;
  // OpenCV only reads the pixels here; the Mat does not own them.
  const cv::Mat rgba(image.height, image.width, CV_8UC4,
                     const_cast<std::uint8_t*>(image.rgba.data()));
  cv::Mat grey;
  cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
  const int smallest =
      std::max(SmallestFace, std::min(image.width, image.height) / SmallestFaceFraction);
  std::vector<cv::Rect> faces;
  cascade.detectMultiScale(grey, faces, ScaleStep, MinNeighbours, 0, cv::Size(smallest, smallest));
  if (faces.empty()) return std::nullopt;
  const cv::Rect largest =
      *std::max_element(faces.begin(), faces.end(),
                        [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
  return imaging::Rect{largest.x, largest.y, largest.width, largest.height};
}

}  // namespace ppk::tool
