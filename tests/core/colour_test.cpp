/*
 * Checks MvARGB, a colour of four channels (a, r, g, b) that hold any int until packed into 32
 * bits. It also covers the sum and float scale, which both saturate to 0..255, and the archive
 * form written and read back through MvBin in a temporary folder.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>

#include "core/MvARGB.h"
#include "core/MvBin.h"
#include "support/TempFolder.h"

namespace {
// Checks all four channels in a, r, g, b order. EXPECT_EQ lets the test go on, so every wrong
// channel is reported.
void expectChannels(const MvARGB& c, int a, int r, int g, int b) {
  EXPECT_EQ(c.a, a);
  EXPECT_EQ(c.r, r);
  EXPECT_EQ(c.g, g);
  EXPECT_EQ(c.b, b);
}
}  // namespace

TEST(Colour, DefaultIsOpaqueBlackAndChannelsAreNotClamped) {
  expectChannels(MvARGB(), 255, 0, 0, 0);
  // The constructor takes a, r, g, b in that order and stores 300, -5 and 1000 as given.
  expectChannels(MvARGB(300, -5, 1000, 7), 300, -5, 1000, 7);
  const MvARGB original(1, 2, 3, 4);
  MvARGB copy(original);
  expectChannels(copy, 1, 2, 3, 4);
  MvARGB assigned;
  assigned = original;
  expectChannels(assigned, 1, 2, 3, 4);
  // Deleted through the base pointer: the destructor is virtual.
  static_assert(std::has_virtual_destructor<MvARGB>::value, "virtual destructor");
}

TEST(Colour, PackedFormBothWays) {
  // Alpha is the top byte, then red, green and blue: 0x80FF0010 gives 0x80=128, 0xFF=255, 0x00=0,
  // 0x10=16.
  expectChannels(MvARGB(0x80FF0010u), 128, 255, 0, 16);
  // Packing keeps the low 8 bits of each channel, as the next check shows: 257 becomes 0x01, -1
  // becomes 0xFF and 0x1234 becomes 0x34.
  EXPECT_EQ(MvARGB(128, 255, 0, 16).GetDWORD(), 0x80FF0010u);
  // Every channel is masked to its 8 bits.
  EXPECT_EQ(MvARGB(257, -1, 0x1234, 0).GetDWORD(), 0x01FF3400u);
  EXPECT_EQ(MvARGB(0xFFFFFFFFu).GetDWORD(), 0xFFFFFFFFu);
}

TEST(Colour, SumSaturates) {
  // Each channel is clamped to 0..255 after adding: 200+100=300 gives 255, and 200+10 gives 210.
  expectChannels(MvARGB(200, 200, 200, 200) + MvARGB(100, 10, 10, 100), 255, 210, 210, 255);
  // Negative sums clamp to 0: 10-20=-10 and -50+20=-30 both give 0.
  expectChannels(MvARGB(10, 0, -50, 5) + MvARGB(-20, 0, 20, 5), 0, 0, 0, 10);
  // Far out-of-range channels sum without overflow.
  expectChannels(MvARGB(INT_MAX, INT_MIN, INT_MAX, 0) + MvARGB(INT_MAX, INT_MIN, 1, 0), 255, 0, 255, 0);
}

TEST(Colour, ScaleSaturatesAndTruncates) {
  const MvARGB grey(200, 200, 200, 200);
  expectChannels(grey * 2.0f, 255, 255, 255, 255);
  expectChannels(grey * -1.0f, 0, 0, 0, 0);
  // The product is truncated toward zero: 201*0.5=100.5 gives 100, 255*0.5=127.5 gives 127, and
  // 1*0.5 gives 0.
  expectChannels(MvARGB(201, 3, 255, 1) * 0.5f, 100, 1, 127, 0);
  expectChannels(grey * 1e30f, 255, 255, 255, 255);
  expectChannels(grey * std::numeric_limits<float>::infinity(), 255, 255, 255, 255);
  expectChannels(grey * std::nanf(""), 0, 0, 0, 0);
}

TEST(Colour, ArchiveFormIsFourInt32InChannelOrder) {
  mvtest::TempFolder folder("mvcol");
  ASSERT_TRUE(folder.Made());
  const std::string path = folder / "colour.bin";

  // Channels outside 0..255 show that the archive keeps each full value, not the packed byte.
  MvARGB saved(128, -1, 256, 16);
  {
    MvBin out;
    ASSERT_TRUE(out.Open(path.c_str(), 0));
    out << saved;
    ASSERT_TRUE(out.IsOK());
    out.Close();
  }
  std::ifstream raw(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
  // Sixteen bytes: four 32-bit values, one per channel in a, r, g, b order, with nothing between
  // them.
  const std::string expected("\x80\0\0\0\xFF\xFF\xFF\xFF\0\x01\0\0\x10\0\0\0", 16);
  EXPECT_EQ(bytes, expected);

  MvARGB loaded;
  {
    MvBin in;
    // Loading(false) is called before Open so that this archive reads, and the operator<< below
    // fills loaded.
    in.Loading(false);
    ASSERT_TRUE(in.Open(path.c_str(), 0));
    in << loaded;
    EXPECT_TRUE(in.IsOK());
    in.Close();
  }
  expectChannels(loaded, 128, -1, 256, 16);
}
