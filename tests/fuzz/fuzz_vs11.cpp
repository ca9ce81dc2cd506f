// Reads arbitrary bytes as vs.1.1 shader text: the assembler either names
// the line it refuses or gives code that the device's decoder accepts,
// which then runs on one vertex without reaching outside the register file
// (the sanitizers watch) and leaves the zero register at 0.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/d3d9_vs11.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<DWORD> tokens;
  std::string error;
  const bool assembled = vs11::Assemble(reinterpret_cast<const char*>(data), size, &tokens, &error);
  if (!assembled) {
    fuzz::Require(error.rfind("line ", 0) == 0, "a refusal names its line");
    return 0;
  }
  fuzz::Require(!tokens.empty() && tokens.front() == 0xFFFE0101u && tokens.back() == 0x0000FFFFu,
                "code starts with the version and ends with the end token");
  vs11::Program program;
  fuzz::Require(vs11::Decode(tokens.data(), &program), "assembled code decodes");

  // One vertex: constants and inputs of simple, distinct values.
  static float constants[vs11::kConstCount][4];
  for (int r = 0; r < vs11::kConstCount; ++r)
    for (int c = 0; c < 4; ++c) constants[r][c] = static_cast<float>(r - 40) * 0.25f + static_cast<float>(c);
  vs11::Machine machine;
  machine.LoadConstants(constants, program);
  machine.ClearForVertex();
  for (int i = 0; i < vs11::kInputCount; ++i)
    for (int c = 0; c < 4; ++c) machine.reg[vs11::kRegInput + i][c] = static_cast<float>(i + c) * 0.5f - 1.0f;
  machine.Run(program);
  for (int c = 0; c < 4; ++c) fuzz::Require(machine.reg[vs11::kRegZero][c] == 0.0f, "the zero register stays 0");
  return 0;
}
