// Matrices and coordinate frames: construction, element access, products,
// transpose, frame products and re-orthogonalisation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/MvLogFile.h"
#include "core/MvVector.h"
#include "core/mvRuntime.h"
#include "support/TempFolder.h"

namespace {

// Compares all nine elements in the order of the m array, which these tests treat as row-major.
// EXPECT_FLOAT_EQ allows a few units of rounding, and the message names the failing index.
void ExpectMatrixEq(const float (&expected)[9], const MvMatrix3& actual) {
  for (int i = 0; i < 9; ++i) {
    EXPECT_FLOAT_EQ(expected[i], actual.m[i]) << "element " << i;
  }
}

void ExpectVectorNear(const MvVector& expected, const MvVector& actual, float tolerance) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The default is the identity, a single float fills all nine elements, and three vectors become
// the rows in order.
TEST(MathsMatrix, Constructors) {
  ExpectMatrixEq({1, 0, 0, 0, 1, 0, 0, 0, 1}, MvMatrix3());
  ExpectMatrixEq({2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f, 2.5f}, MvMatrix3(2.5f));
  const MvMatrix3 rows(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  ExpectMatrixEq({1, 2, 3, 4, 5, 6, 7, 8, 9}, rows);
  const MvMatrix3 copy(rows);
  ExpectMatrixEq({1, 2, 3, 4, 5, 6, 7, 8, 9}, copy);
}

TEST(MathsMatrix, AxesAreTheRows) {
  const MvMatrix3 m(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  EXPECT_TRUE(m.GetXAxis() == MvVector(1, 2, 3));
  EXPECT_TRUE(m.GetYAxis() == MvVector(4, 5, 6));
  EXPECT_TRUE(m.GetZAxis() == MvVector(7, 8, 9));
}

// m[i] addresses element i of the row-major array, so m[4] is the middle of the middle row. The
// const operator[] reads the same element.
TEST(MathsMatrix, IndexAddressesElementsInRowOrder) {
  MvMatrix3 m(0.0f);
  for (int i = 0; i < 9; ++i) {
    m[i] = static_cast<float>(10 + i);
  }
  ExpectMatrixEq({10, 11, 12, 13, 14, 15, 16, 17, 18}, m);
  const MvMatrix3& constRef = m;
  EXPECT_EQ(14.0f, constRef[4]);
}

// Runs each test in a fresh temporary working folder with the global log
// open there, so that the debug line of a bad index can be read back.
class MathsMatrixLog : public testing::Test {
protected:
  // The old debug flag and working folder are saved first so that TearDown can put them back. The
  // folder change must come before GLog.Init, since the log is then created there as log.txt.
  void SetUp() override {
    savedDebug = GIsDebug;
    savedDir = std::filesystem::current_path();
    ASSERT_TRUE(temp.Made());
    dir = temp.Path();
    std::filesystem::current_path(dir);
    ASSERT_TRUE(GLog.Init());
  }
  // The log is closed before the working folder is restored. GIsDebug is reset so that later tests
  // see the value they started with.
  void TearDown() override {
    GLog.Close();
    GIsDebug = savedDebug;
    std::filesystem::current_path(savedDir);
  }
  // Closing first makes sure every line written so far is in the file before it is read.
  std::string CloseAndReadLog() {
    GLog.Close();
    std::ifstream in(std::filesystem::path(dir) / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool savedDebug = false;
  std::filesystem::path savedDir;
  mvtest::TempFolder temp{"mv_matrix"};
  std::string dir;
};

const char kBanner[] = "Morvane Technology Application\n\n";

// Indices 9 and -1 both read element 0, and each adds one line naming the bad index. The in-range
// m[4] adds nothing.
TEST_F(MathsMatrixLog, IndexOutsideTheMatrixIsReportedOnTheDebugLog) {
  GIsDebug = true;
  MvMatrix3 m(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  EXPECT_EQ(1.0f, m[9]);
  EXPECT_EQ(1.0f, m[-1]);
  EXPECT_EQ(5.0f, m[4]);
  EXPECT_EQ(std::string(kBanner) +
                "MvMatrix3::operator[] accessed invalid element idx 9\n"
                "MvMatrix3::operator[] accessed invalid element idx -1\n",
            CloseAndReadLog());
}

TEST_F(MathsMatrixLog, IndexOutsideTheMatrixWritesNothingWithoutDebug) {
  GIsDebug = false;
  MvMatrix3 m(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  EXPECT_EQ(1.0f, m[9]);
  EXPECT_EQ(std::string(kBanner), CloseAndReadLog());
}

// A bad index is sent to element 0 for writes too: m[9] = 42 overwrites the 1 in the first slot,
// and the const form at 100 reads that 42 back.
TEST(MathsMatrix, IndexOutsideTheMatrixYieldsElementZero) {
  MvMatrix3 m(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  EXPECT_EQ(1.0f, m[9]);
  EXPECT_EQ(1.0f, m[-1]);
  m[9] = 42.0f;
  ExpectMatrixEq({42, 2, 3, 4, 5, 6, 7, 8, 9}, m);
  const MvMatrix3& constRef = m;
  EXPECT_EQ(42.0f, constRef[100]);
}

// Element (r, c) is row r of this matrix dotted with column c of the argument. Row (1, 2, 3) of a
// against b's columns (0, 1, 0), (1, 0, 0) and (0, 0, 2) gives 2, 1, 6.
TEST(MathsMatrix, ProductIsThisTimesArgument) {
  const MvMatrix3 a(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  const MvMatrix3 b(MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(0, 0, 2));
  // a x b swaps the first two columns of a and doubles the third.
  ExpectMatrixEq({2, 1, 6, 5, 4, 12, 8, 7, 18}, a * b);
  // b x a swaps the first two rows of a and doubles the third.
  ExpectMatrixEq({4, 5, 6, 1, 2, 3, 14, 16, 18}, b * a);
  ExpectMatrixEq({1, 2, 3, 4, 5, 6, 7, 8, 9}, MvMatrix3() * a);
  ExpectMatrixEq({1, 2, 3, 4, 5, 6, 7, 8, 9}, a * MvMatrix3());
}

// Vectors multiply as rows on the left, so v * (a * b) applies a first and then b. The tolerance
// covers rounding from the different order of sums.
TEST(MathsMatrix, ProductAgreesWithTransformingVectorsInTurn) {
  const MvMatrix3 a(MvVector(1, -2, 0.5f), MvVector(3, 0, 1), MvVector(-1, 2, 2));
  const MvMatrix3 b(MvVector(0, 2, 1), MvVector(1, 1, -1), MvVector(4, 0, 3));
  const MvVector v(0.5f, -1.5f, 2);
  ExpectVectorNear((v * a) * b, v * (a * b), 1e-5f);
}

// Element (r, c) moves to (c, r), so the first row 1, 2, 3 becomes the first column. Transposing
// twice restores the matrix.
TEST(MathsMatrix, Transpose) {
  const MvMatrix3 a(MvVector(1, 2, 3), MvVector(4, 5, 6), MvVector(7, 8, 9));
  ExpectMatrixEq({1, 4, 7, 2, 5, 8, 3, 6, 9}, a.GetTranspose());
  ExpectMatrixEq({1, 2, 3, 4, 5, 6, 7, 8, 9}, a.GetTranspose().GetTranspose());
}

// Unlike the identity default of MvMatrix3, a default frame has all four vectors zero.
TEST(MathsCoords, DefaultIsFourZeroVectors) {
  const MvCoords c;
  const MvVector zero;
  EXPECT_EQ(0.0f, c.xAxis.Size());
  EXPECT_EQ(0.0f, c.yAxis.Size());
  EXPECT_EQ(0.0f, c.zAxis.Size());
  EXPECT_EQ(0.0f, c.origin.Size());
  const MvCoords frame(MvVector(1, 0, 0), MvVector(0, 1, 0), MvVector(0, 0, 1), MvVector(5, 6, 7));
  EXPECT_TRUE(frame.origin == MvVector(5, 6, 7));
  EXPECT_TRUE(frame.zAxis == MvVector(0, 0, 1));
  EXPECT_TRUE(MvCoords(frame).origin == MvVector(5, 6, 7));
  EXPECT_TRUE(c.origin == zero);
}

// The axes form the rows of a matrix product, with turnZ on the left. The origins of both frames
// are ignored and the result's origin is zero.
TEST(MathsCoords, ProductMultipliesTheAxesAndZeroesTheOrigin) {
  // A quarter turn about y, applied to a frame that is a quarter turn about z.
  const MvCoords turnZ(MvVector(0, 1, 0), MvVector(-1, 0, 0), MvVector(0, 0, 1), MvVector(1, 2, 3));
  const MvCoords turnY(MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(4, 5, 6));
  const MvCoords product = turnZ * turnY;

  const MvMatrix3 expected = MvMatrix3(turnZ.xAxis, turnZ.yAxis, turnZ.zAxis) *
                             MvMatrix3(turnY.xAxis, turnY.yAxis, turnY.zAxis);
  EXPECT_TRUE(product.xAxis == expected.GetXAxis());
  EXPECT_TRUE(product.yAxis == expected.GetYAxis());
  EXPECT_TRUE(product.zAxis == expected.GetZAxis());
  // Worked out: turnZ's x-axis (0, 1, 0) picks turnY's second row (0, 1, 0). Its y-axis (-1, 0, 0)
  // gives minus the first row, (0, 0, 1). Its z-axis picks the third row, (1, 0, 0).
  EXPECT_TRUE(product.xAxis == MvVector(0, 1, 0));
  EXPECT_TRUE(product.yAxis == MvVector(0, 0, 1));
  EXPECT_TRUE(product.zAxis == MvVector(1, 0, 0));
  EXPECT_EQ(0.0f, product.origin.x);
  EXPECT_EQ(0.0f, product.origin.y);
  EXPECT_EQ(0.0f, product.origin.z);

  // *= stores the same product in the left frame and returns it, with the origin zeroed as well.
  MvCoords inPlace = turnZ;
  const MvCoords returned = inPlace *= turnY;
  const MvCoords* results[] = {&inPlace, &returned};
  for (const MvCoords* c : results) {
    EXPECT_TRUE(c->xAxis == product.xAxis);
    EXPECT_TRUE(c->yAxis == product.yAxis);
    EXPECT_TRUE(c->zAxis == product.zAxis);
    EXPECT_EQ(0.0f, c->origin.Size());
  }
}

// Z keeps its direction and is made unit length. X and Y are turned perpendicular to it and to
// each other, without being scaled back to their old lengths of 2 and 5.
TEST(MathsCoords, ReOrthogonalizeKeepsZAndDoesNotRescaleXAndY) {
  MvCoords frame(MvVector(2, 0, 0), MvVector(0, 5, 0), MvVector(0.1f, 0, 1), MvVector(7, 8, 9));
  frame.ReOrthogonalize();

  // Z is the unit vector along its old direction.
  EXPECT_NEAR(1.0f, frame.zAxis.Size(), 1e-6f);
  ExpectVectorNear(MvVector(0.1f, 0, 1).Unit(), frame.zAxis, 1e-6f);
  // The three axes are perpendicular.
  EXPECT_NEAR(0.0f, frame.xAxis | frame.yAxis, 1e-6f);
  EXPECT_NEAR(0.0f, frame.yAxis | frame.zAxis, 1e-6f);
  EXPECT_NEAR(0.0f, frame.zAxis | frame.xAxis, 1e-6f);
  // X and Y have the length of the sine of the old angle between X and Z.
  const double sine = std::sin(std::acos(0.1 / std::sqrt(1.01)));
  // Worked: the old X (2, 0, 0) and Z (0.1, 0, 1) meet at an angle whose cosine is 0.1 /
  // sqrt(1.01), about 0.0995. So the sine, and the new lengths of X and Y, are about 0.995.
  EXPECT_NEAR(sine, frame.xAxis.Size(), 1e-5);
  EXPECT_NEAR(sine, frame.yAxis.Size(), 1e-5);
  EXPECT_NEAR(0.995, frame.xAxis.Size(), 0.001);
  // Right-handed: X ^ Y points along Z.
  EXPECT_GT((frame.xAxis ^ frame.yAxis) | frame.zAxis, 0.0f);
  // The origin is untouched.
  EXPECT_TRUE(frame.origin == MvVector(7, 8, 9));
}

// An orthonormal right-handed frame comes back unchanged within 1e-6, even with its axes in an
// order other than the identity.
TEST(MathsCoords, ReOrthogonalizeLeavesAnOrthonormalFrameAlone) {
  MvCoords frame(MvVector(0, 0, -1), MvVector(0, 1, 0), MvVector(1, 0, 0), MvVector(1, 2, 3));
  frame.ReOrthogonalize();
  ExpectVectorNear(MvVector(0, 0, -1), frame.xAxis, 1e-6f);
  ExpectVectorNear(MvVector(0, 1, 0), frame.yAxis, 1e-6f);
  ExpectVectorNear(MvVector(1, 0, 0), frame.zAxis, 1e-6f);
}

}  // namespace
