// Archive forms of vectors and frames: their bytes on disk and the way back.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/MvBin.h"
#include "core/MvVector.h"
#include "support/TempFolder.h"

namespace {

// Gives each test a fresh temporary folder with the path maths.bin inside it. SetUp stops the test
// if the folder could not be made.
class MathsArchive : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(temp.Made());
    dir = temp.Path();
    path = temp / "maths.bin";
  }

  std::vector<unsigned char> FileBytes() const {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

  // Reads the bytes four at a time as host floats. Any trailing bytes short of a full float are
  // dropped by the division.
  static std::vector<float> AsFloats(const std::vector<unsigned char>& bytes) {
    std::vector<float> floats(bytes.size() / 4);
    std::memcpy(floats.data(), bytes.data(), floats.size() * 4);
    return floats;
  }

  mvtest::TempFolder temp{"mv_maths"};
  std::string dir;
  std::string path;
};

TEST_F(MathsArchive, VectorIsThreeFloatsAndReadsBack) {
  {
    MvBin out;
    ASSERT_TRUE(out.Open(path.c_str(), 0x1000001));
    MvVector v(1.5f, -2.25f, 1e6f);
    out << v;
    EXPECT_TRUE(out.IsOK());
    out.Close();
  }
  const std::vector<unsigned char> bytes = FileBytes();
  // Twelve bytes: three 4-byte floats with no header.
  ASSERT_EQ(12u, bytes.size());
  // Little-endian 1.5f.
  EXPECT_EQ(0x00, bytes[0]);
  EXPECT_EQ(0x00, bytes[1]);
  EXPECT_EQ(0xC0, bytes[2]);
  EXPECT_EQ(0x3F, bytes[3]);
  // x, y and z are written in that order.
  EXPECT_EQ((std::vector<float>{1.5f, -2.25f, 1e6f}), AsFloats(bytes));

  MvBin in;
  // Loading(false) before Open makes this archive read, so the operator<< below fills back.
  in.Loading(false);
  ASSERT_TRUE(in.Open(path.c_str(), 0x1000001));
  MvVector back;
  in << back;
  EXPECT_TRUE(in.IsOK());
  EXPECT_EQ(1.5f, back.x);
  EXPECT_EQ(-2.25f, back.y);
  EXPECT_EQ(1e6f, back.z);
}

TEST_F(MathsArchive, FrameIsItsAxesThenItsOrigin) {
  {
    MvBin out;
    ASSERT_TRUE(out.Open(path.c_str(), 0x1000001));
    MvCoords frame(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9), MvVector(10, 11, 12));
    out << frame;
    out.Close();
  }
  const std::vector<unsigned char> bytes = FileBytes();
  // 48 bytes is four vectors of three 4-byte floats each: xAxis, yAxis, zAxis, then the origin.
  ASSERT_EQ(48u, bytes.size());
  EXPECT_EQ((std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}), AsFloats(bytes));

  MvBin in;
  in.Loading(false);
  ASSERT_TRUE(in.Open(path.c_str(), 0x1000001));
  MvCoords back;
  in << back;
  EXPECT_TRUE(in.IsOK());
  EXPECT_TRUE(back.xAxis == MvVector(1, 2, 3));
  EXPECT_TRUE(back.yAxis == MvVector(4, 5, 6));
  EXPECT_TRUE(back.zAxis == MvVector(7, 8, 9));
  EXPECT_TRUE(back.origin == MvVector(10, 11, 12));
}

TEST_F(MathsArchive, TruncatedVectorLeavesZerosAndTheErrorFlag) {
  {
    std::ofstream out(path, std::ios::binary);
    const float twoFloats[2] = {3.0f, 4.0f};
    out.write(reinterpret_cast<const char*>(twoFloats), sizeof twoFloats);
  }
  MvBin in;
  in.Loading(false);
  ASSERT_TRUE(in.Open(path.c_str(), 0x1000001));
  // Only two floats are on disk. x and y read normally, z becomes 0 instead of keeping its 9, and
  // IsOK turns false.
  MvVector back(9, 9, 9);
  in << back;
  EXPECT_FALSE(in.IsOK());
  EXPECT_EQ(3.0f, back.x);
  EXPECT_EQ(4.0f, back.y);
  EXPECT_EQ(0.0f, back.z);
}

}  // namespace
