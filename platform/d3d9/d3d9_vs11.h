// vs.1.1 vertex shaders of the software device: an assembler from shader
// text to the device's code tokens, a decoder that checks those tokens when a
// shader is created, and an interpreter run once per vertex.
//
// Code tokens: the version token 0xFFFE0101, then instructions of six tokens
// each (operation, destination, three sources or four floats for def), then
// the end token 0x0000FFFF. The format is private to this device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_types.h"

namespace vs11 {

constexpr int kTempCount = 12;
constexpr int kInputCount = 16;
constexpr int kConstCount = 96;
constexpr int kColorOutCount = 2;
constexpr int kTexOutCount = 8;
constexpr int kMaxSlots = 128;

// Registers live in one array; these are the first index of each file.
enum RegisterBase : uint16_t {
  kRegTemp = 0,
  kRegInput = kRegTemp + kTempCount,
  kRegConst = kRegInput + kInputCount,
  kRegAddr = kRegConst + kConstCount,
  kRegOutPos = kRegAddr + 1,
  kRegOutColor = kRegOutPos + 1,
  kRegOutTex = kRegOutColor + kColorOutCount,
  kRegOutFog = kRegOutTex + kTexOutCount,
  kRegOutPts = kRegOutFog + 1,
  kRegZero = kRegOutPts + 1,  // always (0, 0, 0, 0): out-of-range relative reads
  kRegCount = kRegZero + 1,
};

enum class Op : uint8_t {
  kNop = 1, kMov, kAdd, kSub, kMad, kMul, kRcp, kRsq, kDp3, kDp4, kMin, kMax,
  kSlt, kSge, kExp, kLog, kLit, kDst, kExpp, kLogp, kFrc,
  kM4x4, kM4x3, kM3x4, kM3x3, kM3x2,
  kDcl, kDef,
};

struct Source {
  uint16_t reg = kRegZero;
  uint8_t swizzle[4] = {0, 1, 2, 3};
  bool negate = false;
  bool relative = false;  // reg + a0.x, checked against the constant file
};

struct Instruction {
  Op op = Op::kNop;
  uint16_t dst = kRegZero;
  uint8_t mask = 0xF;  // bit 0 = x ... bit 3 = w
  Source src[3];
};

// One dcl statement: input register bound to a declaration usage and index.
struct InputBinding {
  uint8_t reg;  // 0..15
  uint8_t usage;
  uint8_t usageIndex;
};

struct ConstantDefinition {
  uint8_t reg;  // 0..95
  float value[4];
};

struct Program {
  std::vector<Instruction> code;
  std::vector<InputBinding> inputs;
  std::vector<ConstantDefinition> definitions;
};

// Assembles shader text of length bytes (the text need not be terminated).
// On failure returns false and sets error to a text naming the line.
bool Assemble(const char* text, size_t length, std::vector<DWORD>* tokens, std::string* error);

// Checks and decodes code tokens; false for anything the assembler would not
// have produced. Reads at most up to the end token or a fixed number of
// instructions.
bool Decode(const DWORD* tokens, Program* program);

// The register file of one shader run.
struct Machine {
  float reg[kRegCount][4];
  int addr = 0;  // a0.x

  // Loads constants (c0..c95, then the shader's def values) for a draw.
  void LoadConstants(const float (*constants)[4], const Program& program);
  // Clears temporaries and outputs before a vertex: they read as 0, except
  // the diffuse colour, which is white unless written.
  void ClearForVertex();
  void Run(const Program& program);
};

}  // namespace vs11
