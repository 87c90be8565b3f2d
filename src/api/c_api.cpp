// The exported C interface: a thin shell over the C++ core. Every export that
// can meet a failure runs under its own armed failure exit, so a failure in a
// direct call ends that call normally instead of escaping to the host.

#include "api/entry_points.hpp"
#include "bignum/big_number.hpp"
#include "bignum/radix94.hpp"
#include "blocks/block_coder.hpp"
#include "blocks/face_coder.hpp"
#include "core/failure.hpp"
#include "facetext/face_text.hpp"
#include "pictopak.h"
#include "predict/prediction.hpp"
#include "symbols/symbol_coder.hpp"

namespace core = ppk::core;

extern "C" {

int32_t pictopak(char* buf) { return core::Pack(buf); }
int32_t unpictopak(char* buf) { return core::Unpack(buf); }

void ReadFace(char* buf) {
  core::RunGuarded([buf] { core::ReadFace(buf); });
}
void WriteFace(char* buf) { core::WriteFace(buf); }

void GenFace(void) { core::GenFace(); }
void UnGenFace(void) { core::UnGenFace(); }

void CompAll(char* buf) {
  core::RunGuarded([buf] { core::CompAll(buf); });
}
void UnCompAll(const char* buf) {
  core::RunGuarded([buf] { core::UnCompAll(buf); });
}

void Compress(const uint8_t* block, int32_t width, int32_t height, int32_t level) {
  core::RunGuarded([=] { core::Compress(block, width, height, level); });
}
void UnCompress(uint8_t* block, int32_t width, int32_t height, int32_t level) {
  core::RunGuarded([=] { core::UnCompress(block, width, height, level); });
}
int32_t AllWhite(const uint8_t* block, int32_t width, int32_t height) {
  return core::AllWhite(block, width, height);
}
int32_t AllBlack(const uint8_t* block, int32_t width, int32_t height) {
  return core::AllBlack(block, width, height);
}
int32_t Same(const uint8_t* block, int32_t width, int32_t height) {
  return core::Same(block, width, height);
}
void PushGreys(const uint8_t* block, int32_t width, int32_t height) {
  core::RunGuarded([=] { core::PushGreys(block, width, height); });
}
void PopGreys(uint8_t* block, int32_t width, int32_t height) {
  core::RunGuarded([=] { core::PopGreys(block, width, height); });
}

void RevPush(const Probability* symbol) {
  core::RunGuarded([symbol] { core::RevPush(symbol); });
}
void BigPush(const Probability* symbol) {
  core::RunGuarded([symbol] { core::BigPush(symbol); });
}
int32_t BigPop(const Probability* group) {
  // BigPop never lets the number grow, so it cannot fail; the exit is armed
  // all the same because it reaches BigMul and BigAdd.
  int32_t index = 0;
  core::RunGuarded([group, &index] { index = core::BigPop(group); });
  return index;
}

void BigClear(void) { core::BigClear(); }
void BigAdd(uint16_t value) {
  core::RunGuarded([value] { core::BigAdd(value); });
}
void BigMul(uint16_t value) {
  core::RunGuarded([value] { core::BigMul(value); });
}
void BigDiv(uint16_t divisor, uint16_t* remainder) { core::BigDiv(divisor, remainder); }

void BigRead(const char* buf) {
  core::RunGuarded([buf] { core::BigRead(buf); });
}
void BigWrite(char* buf) { core::BigWrite(buf); }

}  // extern "C"
