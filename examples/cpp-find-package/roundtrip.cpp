// Packs the face text read from standard input, prints the packed text, then
// unpacks that and prints the face text it gives back.
#include <pictopak.h>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>

int main() {
  std::string buf{std::istreambuf_iterator<char>(std::cin), {}};
  buf.resize(std::max<std::size_t>(buf.size() + 1, PICTOPAK_FACE_TEXT_SIZE));
  if (pictopak(buf.data()) < 0) {
    std::cerr << "roundtrip: fewer than 576 hexadecimal digits\n";
    return 1;
  }
  std::cout << buf.c_str();
  if (unpictopak(buf.data()) != StatusOk) return 1;
  std::cout << buf.c_str();
}
