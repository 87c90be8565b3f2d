#include "images.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "face_detector.hpp"
#include "image_limits.hpp"
#include "report.hpp"
#include "tool_error.hpp"

namespace ppk::tool {

namespace {

constexpr int Side = Face::Side;

// The last resort for a decoder that is stuck where libvips cannot stop it
// (DecodeImage stops the rest at the time limit itself): an alarm 15 s past
// the limit ends the process. The margin is wide so that a decoder that is
// only slow, on a busy machine or under a sanitizer, is still stopped the
// ordinary way. The message is written from the signal handler, so it is
// made beforehand.
char deadline_message[512];
std::size_t deadline_length = 0;

void OnDeadline(int) {
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, deadline_message, deadline_length);
  _exit(ExitFailure);
}

class DecodeDeadline {
 public:
  DecodeDeadline(const std::string& name, double seconds) {
    const std::string message = "pictopak: " + TooSlowMessage(name, seconds) + "\n";
    deadline_length = std::min(message.size(), sizeof deadline_message);
    std::memcpy(deadline_message, message.data(), deadline_length);
    signal(SIGALRM, OnDeadline);
    alarm(static_cast<unsigned>(std::ceil(seconds + DecodeSeconds)));
  }
  ~DecodeDeadline() { alarm(0); }
  DecodeDeadline(const DecodeDeadline&) = delete;
  DecodeDeadline& operator=(const DecodeDeadline&) = delete;
};

// From the pixels of the image as stored to those of the working picture,
// and back.
int Scaled(long long value, int to, int from) {
  return static_cast<int>(std::llround(static_cast<double>(value) * to / from));
}

imaging::Rect ToWorking(const imaging::Rect& rect, const DecodedImage& image) {
  return {Scaled(rect.x, image.width, image.full_width),
          Scaled(rect.y, image.height, image.full_height),
          std::max(1, Scaled(rect.width, image.width, image.full_width)),
          std::max(1, Scaled(rect.height, image.height, image.full_height))};
}

std::string Geometry(int width, int height, int x, int y) {
  std::string text = std::to_string(width) + "x" + std::to_string(height);
  for (const int offset : {x, y}) {
    text += offset < 0 ? '-' : '+';
    text += std::to_string(std::abs(offset));
  }
  return text;
}

void TellSquare(const std::string& name, const FramedImage& framed) {
  imaging::Square square;
  if (imaging::ChooseSquare(framed.image.width, framed.image.height, framed.framing, square) !=
      imaging::Status::Ok) {
    return;
  }
  const DecodedImage& image = framed.image;
  const int side = Scaled(square.side, image.full_width, image.width);
  Tell(name + ": " + (framed.face_found ? "framed on the face: " : "framed: ") + "--crop " +
       Geometry(side, side, Scaled(square.x, image.full_width, image.width),
                Scaled(square.y, image.full_height, image.height)));
}

}  // namespace

ImportOptions DefaultImportOptions() {
  ImportOptions options;
  options.face.tone.sharpen = 0.5;
  return options;
}

FramedImage DecodeAndFrame(const std::string& name, std::string_view bytes,
                           const ImportOptions& options) {
  FramedImage framed;
  {
    const DecodeDeadline deadline(name, options.time_limit);
    framed.image = DecodeImage(name, bytes, options.time_limit);
  }
  framed.framing = options.face.framing;
  if (framed.framing.crop) {
    framed.framing.crop = ToWorking(*framed.framing.crop, framed.image);
  } else if (options.detect && !IsBlackAndWhite(framed.image)) {
    framed.framing.face = FindLargestFace(framed.image);
    framed.face_found = framed.framing.face.has_value();
    if (!framed.face_found) Note(name + ": no face found; using the centred square");
  }
  TellSquare(name, framed);
  return framed;
}

Face ImportImage(const std::string& name, std::string_view bytes, const ImportOptions& options) {
  const FramedImage framed = DecodeAndFrame(name, bytes, options);
  imaging::FaceOptions pipeline = options.face;
  pipeline.framing = framed.framing;
  imaging::FaceBits bits;
  const imaging::Status status = imaging::FaceFromPixels(
      {framed.image.rgba, framed.image.width, framed.image.height}, pipeline, bits);
  if (status != imaging::Status::Ok) {
    throw ToolError(ExitFailure, name + ": " + imaging::Describe(status));
  }
  return FaceOfBits(bits);
}

Face FaceOfBits(const imaging::FaceBits& bits) {
  Face face;
  for (int row = 0; row < Side; ++row) {
    for (int column = 0; column < Side; ++column) {
      face.Set(column, row, bits[row * Side + column] != 0);
    }
  }
  return face;
}

std::string EncodePng(const std::vector<std::uint8_t>& pixels, int width, int height,
                      int channels) {
  return EncodePixelsAsPng(pixels, width, height, channels);
}

}  // namespace ppk::tool
