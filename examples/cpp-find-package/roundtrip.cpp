// Packs the face text read from standard input, prints the packed text, then
// unpacks that and prints the face text it gives back.
#include <iostream>
#include <iterator>
#include <pictopak.hpp>
#include <string>

int main() {
  const std::string face{std::istreambuf_iterator<char>(std::cin), {}};
  const auto packed = ppk::Pack(face);
  if (!packed) {
    std::cerr << "roundtrip: " << packed.error().message() << '\n';
    return 1;
  }
  const auto unpacked = ppk::Unpack(packed->text);
  if (!unpacked) {
    std::cerr << "roundtrip: " << unpacked.error().message() << '\n';
    return 1;
  }
  std::cout << packed->text << *unpacked;
}
