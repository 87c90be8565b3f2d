// Failures met by a stage called on its own, outside the two entry points:
// the call returns normally, the state stays as it was when the failure was
// met, and later top-level calls behave as in a fresh process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bignum/big_number.hpp"
#include "core/face_grid.hpp"
#include "core/failure.hpp"
#include "pictopak.h"
#include "support.hpp"
#include "symbols/models.hpp"
#include "symbols/symbol_coder.hpp"

namespace {

namespace core = ppk::core;
using ppk::test::Buffer;
using ppk::test::FaceText;
using ppk::test::Picture;

// With times at zero or below the loop never runs and the result is empty. 48 copies of a
// three-word line make one whole face.
std::string Repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

// The C interface packs in place, so the text goes in through a writable copy made by Buffer.
// Returning c_str() cuts the result at its first NUL and drops the rest of the buffer.
std::string PackText(const std::string& face, int32_t* status) {
  std::string buf = Buffer(face);
  *status = pictopak(buf.data());
  return buf.c_str();
}

std::string UnpackText(const std::string& packed, int32_t* status) {
  std::string buf = Buffer(packed);
  *status = unpictopak(buf.data());
  return buf.c_str();
}

// Fills just the cells in use; words from index cells upward keep what earlier calls left there.
// The count must not exceed the size of the words array, as nothing here checks it.
void SetNumber(std::size_t cells, std::uint16_t value) {
  core::BigNumber.wordCount = static_cast<std::int32_t>(cells);
  std::fill_n(core::BigNumber.words.begin(), cells, value);
}

// Run call and inspect as a pair, in that order: inspect reads what call left and, for RevPush,
// also empties the symbol stack again.
struct FailingCall {
  const char* name;
  std::function<void()> call;     // sets up the limit and makes the call
  std::function<void()> inspect;  // checks the state it leaves
  int32_t code;
};

// The picture and the buffer are static because the lambdas capture nothing and run after this
// function has returned. Both lambdas of the ReadFace row share buf.
std::vector<FailingCall> FailingCalls() {
  static const Picture previous = ppk::test::RandomPicture(99);
  static std::string buf;
  return {
      {"ReadFace with 575 digits",
       [] {
         // A known picture goes in first, so that inspect can tell an untouched grid from a partly
         // written one.
         std::copy(previous.begin(), previous.end(), core::FaceGrid.begin());
         buf = Buffer(std::string(575, 'C'));
         ReadFace(buf.data());
       },
       [] {
         EXPECT_TRUE(std::equal(previous.begin(), previous.end(), core::FaceGrid.begin()));
         // The digits were already turned into their values in place, 'C' into 12, before the
         // shortage was met; that change stays.
         EXPECT_EQ(buf.substr(0, 575), std::string(575, '\x0c'));
       },
       StatusMissingDigits},
      {"RevPush onto a full stack",
       [] {
         core::SymbolCount = 4607;
         // The top entry and the refused one point to different models, 5 and 9, so an overwritten
         // top would show.
         core::SymbolStack[4606] = core::GreyModel.data() + 5;
         RevPush(core::GreyModel.data() + 9);
       },
       [] {
         EXPECT_EQ(core::SymbolCount, 4607);
         EXPECT_EQ(core::SymbolStack[4606], core::GreyModel.data() + 5);
         core::SymbolCount = 0;  // later encodings must find the stack empty
       },
       StatusOverflow},
      {"BigMul(256) of 575 cells",
       [] {
         SetNumber(575, 1);
         BigMul(256);
       },
       [] {}, StatusOverflow},
      {"BigMul(2) with a carry out of 576 cells",
       [] {
         // 200 * 2 = 400 is more than a cell's 255, so every cell carries and the top one has
         // nowhere to carry to.
         SetNumber(576, 200);
         BigMul(2);
       },
       [] {}, StatusOverflow},
      {"BigAdd(1) to 576 cells of 255",
       [] {
         // The 1 ripples through all 576 cells, since each 255 turns to 0 and passes it on.
         SetNumber(576, 255);
         BigAdd(1);
       },
       [] {}, StatusOverflow},
      {"BigRead of 704 tildes",
       [] {
         BigClear();
         BigRead(std::string(704, '~').c_str());
       },
       [] {}, StatusOverflow},
      {"BigPush onto 575 cells",
       [] {
         SetNumber(575, 3);
         BigPush(core::LevelGroup(0));
       },
       [] {}, StatusOverflow},
  };
}

TEST(FailureExit, DirectCallsReturnNormallyAtTheirLimits) {
  for (const FailingCall& f : FailingCalls()) {
    SCOPED_TRACE(f.name);
    // Six of the seven rows expect StatusOverflow, so without this reset a row could pass on its
    // predecessor's code.
    core::Outcome = StatusOk;
    f.call();
    EXPECT_EQ(core::Outcome, f.code);
    f.inspect();
  }
  core::Outcome = StatusOk;
}

TEST(FailureExit, EntryPointsAfterAFailedDirectCallWorkAsInAFreshProcess) {
  // The packed texts of the all-clear and all-set faces.
  const std::string clearFace = Repeat("0x0000,0x0000,0x0000,\n", 48);
  const std::string setFace = Repeat("0xFFFF,0xFFFF,0xFFFF,\n", 48);
  const std::string clearPacked = " ,\\m{?h\\)X\n";
  const std::string setPacked =
      " '&60&-ifDj0GUxm@Cf*6$heK[btW(8TLSc6uRpvSLw;CV>aG?f!*9#$/L<mV\"R\n";
  const std::string randomFace = FaceText(ppk::test::RandomPicture(5));
  int32_t status = 99;
  // The reference is packed before this test makes its first failing call.
  const std::string randomPacked = PackText(randomFace, &status);
  ASSERT_EQ(status, StatusOk);

  for (const FailingCall& f : FailingCalls()) {
    SCOPED_TRACE(f.name);
    // Outcome is deliberately not reset here: the entry point has to start afresh by itself. The
    // failure is repeated before each group of calls, as a successful call in between could hide
    // what it left behind.
    f.call();
    f.inspect();
    EXPECT_EQ(PackText(setFace, &status), setPacked);
    EXPECT_EQ(status, StatusOk);

    f.call();
    f.inspect();
    EXPECT_EQ(UnpackText(clearPacked, &status), clearFace);
    EXPECT_EQ(status, StatusOk);

    f.call();
    f.inspect();
    EXPECT_EQ(PackText(randomFace, &status), randomPacked);
    EXPECT_EQ(UnpackText(randomPacked, &status), randomFace);
    EXPECT_EQ(status, StatusOk);
  }
}

}  // namespace

namespace {

// A guard inside a guard: a failure under the inner one resumes there, and
// the outer exit is armed again afterwards.
TEST(FailureExit, NestedGuardsRestoreTheOuterExit) {
  // The failure leaves the lambda without a normal return; volatile keeps the flags in memory, so
  // the checks below read what was really written.
  volatile bool afterInner = false;
  volatile bool afterOuterFailure = false;
  core::RunGuarded([&] {
    core::RunGuarded([] { core::RaiseFailure(StatusOverflow); });
    afterInner = true;
    core::RaiseFailure(StatusMissingDigits);
    afterOuterFailure = true;
  });
  EXPECT_TRUE(afterInner);
  EXPECT_FALSE(afterOuterFailure);
  // The second failure's code has replaced the inner StatusOverflow.
  EXPECT_EQ(core::Outcome, StatusMissingDigits);
  EXPECT_EQ(core::GuardDepth, 0);
  core::Outcome = StatusOk;
}

TEST(FailureExitDeathTest, AFailureWithNoExitArmedStopsWithAMessage) {
  // With a guard still armed the failure would resume there instead of stopping the process.
  // EXPECT_DEATH runs the call in a child process, so this one survives.
  ASSERT_EQ(core::GuardDepth, 0);
  EXPECT_DEATH(core::RaiseFailure(StatusOverflow), "no exit armed");
}

}  // namespace
