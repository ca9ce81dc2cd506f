// The vs.1.1 assembler, the code decoder and the interpreter.
#include <cmath>
#include <cstring>
#include <string>

#include "d3d9/d3d9_support.h"
#include "platform/d3d9/d3d9_vs11.h"

namespace d3d9test {
namespace {

// Assembles and decodes text, failing the test on any error.
vs11::Program Build(const std::string& text) {
  // Assembling and decoding failures are reported through EXPECT rather than ASSERT, so the test
  // goes on and the caller may receive an empty or partial program; the assembler's error text and
  // the source are printed to make the failing case visible.
  std::vector<DWORD> tokens;
  std::string error;
  EXPECT_TRUE(vs11::Assemble(text.data(), text.size(), &tokens, &error)) << error << "\n" << text;
  vs11::Program program;
  EXPECT_TRUE(vs11::Decode(tokens.data(), &program)) << text;
  return program;
}

// Per-vertex harness: inputs are written straight into the machine's registers, constants are
// staged in a zero-initialised table, and Execute feeds both through the machine in a fixed order.
struct ShaderRun {
  vs11::Machine machine;
  float constants[vs11::kConstCount][4] = {};

  void Input(int v, float x, float y, float z, float w) {
    float* r = machine.reg[vs11::kRegInput + v];
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
  }
  void Constant(int c, float x, float y, float z, float w) {
    constants[c][0] = x;
    constants[c][1] = y;
    constants[c][2] = z;
    constants[c][3] = w;
  }
  // LoadConstants comes before ClearForVertex and Run because the program's def values must be
  // merged with the table. The arithmetic test reads c9 as (7, 8, 9, 10) although the table row is
  // zero. Inputs set beforehand survive ClearForVertex, as the lit test relies on.
  const float* Execute(const vs11::Program& program, int outputRegister) {
    machine.LoadConstants(constants, program);
    machine.ClearForVertex();
    machine.Run(program);
    return machine.reg[outputRegister];
  }
};

// Every built-in text must assemble and decode into at least one instruction and at least one
// declared input.
TEST(D3d9Vs11Assembler, AcceptsEveryShaderTextOfThePlugIn) {
  std::vector<const char*> texts = {kTextDefault, kTextLine, kTextSprite, kTextLit};
  for (const char* t : kTestQuadTexts) texts.push_back(t);
  for (const char* text : texts) {
    vs11::Program program = Build(text);
    EXPECT_FALSE(program.code.empty()) << text;
    EXPECT_FALSE(program.inputs.empty()) << text;
  }
}

// kTextLit declares four inputs, with its texture coordinate in v8 rather than v3. The fifth input
// of kTestQuadTexts[5] sits in v4 with usage index 1.
TEST(D3d9Vs11Assembler, DeclarationsBindUsagesToInputRegisters) {
  vs11::Program program = Build(kTextLit);
  ASSERT_EQ(program.inputs.size(), 4u);
  struct Expected {
    uint8_t reg, usage, index;
  } expected[] = {{0, D3DDECLUSAGE_POSITION, 0},
                  {1, D3DDECLUSAGE_NORMAL, 0},
                  {2, D3DDECLUSAGE_COLOR, 0},
                  {8, D3DDECLUSAGE_TEXCOORD, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(program.inputs[i].reg, expected[i].reg);
    EXPECT_EQ(program.inputs[i].usage, expected[i].usage);
    EXPECT_EQ(program.inputs[i].usageIndex, expected[i].index);
  }
  vs11::Program two = Build(kTestQuadTexts[5]);
  ASSERT_EQ(two.inputs.size(), 5u);
  EXPECT_EQ(two.inputs[4].reg, 4);
  EXPECT_EQ(two.inputs[4].usageIndex, 1);
  // "dcl_position0" is position index 0, as "dcl_position" is.
  vs11::Program sprite = Build(kTextSprite);
  EXPECT_EQ(sprite.inputs[0].usage, D3DDECLUSAGE_POSITION);
  EXPECT_EQ(sprite.inputs[0].usageIndex, 0);
}

TEST(D3d9Vs11Assembler, RejectsBadTextWithTheLineNumber) {
  const std::string head = "vs.1.1\ndcl_position v0\n";
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"", "line 1: no vs.1.1"},
      {"mov oPos, v0\n", "line 1: the shader must start with vs.1.1"},
      {"vs.2.0\nmov oPos, c0\n", "line 1: the shader must start with vs.1.1"},
      {head + "mvo oPos, v0\n", "line 3: unknown instruction 'mvo'"},
      {head + "mov oPos, r12\n", "line 3: temporary register out of range"},
      {head + "mov oPos, c96\n", "line 3: constant register out of range"},
      {head + "mov oPos, v0\nmov oT8, v0\n", "line 4: texture output register out of range"},
      {head + "mov oPos, v0\nmov oD2, v0\n", "line 4: colour output register out of range"},
      {head + "mov oPos, v0.xq\n", "line 3: bad swizzle"},
      {head + "mov oPos.yx, v0\n", "line 3: write mask components out of order"},
      {head + "mov oPos, v0,\n", "line 3: empty operand"},
      {head + "mov oPos\n", "line 3: mov takes 2 operands"},
      {head + "add oPos, v0\n", "line 3: add takes 3 operands"},
      {head + "mov oPos, v1\n", "line 3: 'v1' is read but never declared"},
      {head + "dcl_color0 v1\nadd oPos, v0, v1\n", "line 4: add reads two different input registers"},
      {head + "add oPos, c0, c1\n", "line 3: add reads two different constant registers"},
      {head + "mov c0, v0\n", "line 3: mov cannot write 'c0'"},
      {head + "mov v0, c0\n", "line 3: mov cannot write 'v0'"},
      {head + "mov -oPos, v0\n", "line 3: a destination cannot be negated"},
      {head + "mov oPos, oD0\n", "line 3: mov cannot read 'oD0'"},
      {head + "rcp r0, v0.xy\nmov oPos, r0\n", "line 3: rcp reads one component"},
      {head + "m4x4 oPos, v0, c93\n", "line 3: the matrix of m4x4 runs past its register file"},
      {head + "m4x4 oPos, v0, -c0\n", "line 3: the matrix of m4x4 takes no swizzle or sign"},
      {head + "mov oPos, v0\ndcl_normal v1\n", "line 4: dcl_normal after the first instruction"},
      {head + "mov oPos, v0\ndef c0, 1, 2, 3, 4\n", "line 4: def after the first instruction"},
      {head + "def c0, 1, 2, x, 4\nmov oPos, v0\n", "line 3: def value 'x' is not a number"},
      {head + "dcl_position v0\nmov oPos, v0\n", "line 3: v0 is declared twice"},
      {head + "dcl_bogus v1\nmov oPos, v0\n", "line 3: unknown declaration usage"},
      {head + "mov r0, v0\n", "line 3: the shader never writes oPos"},
      {head + "mov a0.y, v0\nmov oPos, v0\n", "line 3: a0 is written only by mov a0.x"},
      {head + "mov oPos, c[a0.x + a0.x]\n", "line 3: a0.x used twice"},
      {head + "mov oPos, q0\n", "line 3: unknown register 'q0'"},
      {std::string("vs.1.1\nmov oPos,\0 c0\n", 21), "line 2: the text holds a zero byte"},
  };
  for (const Case& c : cases) {
    std::vector<DWORD> tokens;
    std::string error;
    EXPECT_FALSE(vs11::Assemble(c.text.data(), c.text.size(), &tokens, &error)) << c.text;
    EXPECT_NE(error.find(c.message), std::string::npos)
        << "text:\n" << c.text << "\nerror: " << error << "\nwanted: " << c.message;
  }
}

TEST(D3d9Vs11Assembler, LimitsTheNumberOfInstructionSlots) {
  std::string text = "vs.1.1\ndcl_position v0\nmov oPos, v0\n";
  for (int i = 0; i < 127; ++i) text += "mov r0, v0\n";
  std::vector<DWORD> tokens;
  std::string error;
  EXPECT_TRUE(vs11::Assemble(text.data(), text.size(), &tokens, &error)) << error;
  text += "mov r1, v0\n";
  EXPECT_FALSE(vs11::Assemble(text.data(), text.size(), &tokens, &error));
  EXPECT_NE(error.find("line 131: more than 128 instruction slots"), std::string::npos) << error;
}

// Comments starting with ';' or '//', CRLF endings, blank lines, upper-case keywords and exponent
// numbers are all accepted. The dcl and def lines produce no code entries, so only the mov
// remains.
TEST(D3d9Vs11Assembler, AcceptsCommentsSpacingAndLetterCase) {
  vs11::Program program = Build(
      "; a comment line\n"
      "VS_1_1 // version\n"
      "  dcl_position   v0\r\n"
      "\n"
      "def c5, 1.5, -2, 0.25, 1e1\n"
      "MOV  oPos ,  V0   ; trailing comment\n");
  ASSERT_EQ(program.code.size(), 1u);
  EXPECT_EQ(program.code[0].op, vs11::Op::kMov);
}

// Overwrites each token in turn with one of four values. 0x0000FFFF is appended as an end token so
// that decoding still terminates when the original end token was the one overwritten. Only
// corruptions that decode are checked, and every register index they produce must stay below
// kRegCount.
TEST(D3d9Vs11Decoder, RefusesTokensTheAssemblerWouldNotMake) {
  std::string text = kTextLit;
  std::vector<DWORD> tokens;
  std::string error;
  ASSERT_TRUE(vs11::Assemble(text.data(), text.size(), &tokens, &error));
  vs11::Program program;
  ASSERT_TRUE(vs11::Decode(tokens.data(), &program));
  // Every single-token corruption that changes an operation or register
  // field must be refused or decode into a program that stays in range.
  for (size_t i = 0; i < tokens.size(); ++i) {
    for (DWORD bad : {0xFFFFFFFFu, 0x800000FFu, 0x000000A0u, 0x12345678u}) {
      std::vector<DWORD> copy = tokens;
      copy[i] = bad;
      copy.push_back(0x0000FFFFu);
      vs11::Program p;
      if (vs11::Decode(copy.data(), &p)) {
        for (const vs11::Instruction& ins : p.code) {
          EXPECT_LT(ins.dst, vs11::kRegCount);
          for (const vs11::Source& s : ins.src) EXPECT_LT(s.reg, vs11::kRegCount);
        }
      }
    }
  }
  // A vertex-shader 2.0 version token is refused.
  const DWORD wrongVersion[] = {0xFFFE0200u, 0x0000FFFFu};
  EXPECT_FALSE(vs11::Decode(wrongVersion, &program));
  // A version token followed directly by the end token declares no position input, so it is
  // refused.
  const DWORD noPosition[] = {0xFFFE0101u, 0x0000FFFFu};
  EXPECT_FALSE(vs11::Decode(noPosition, &program));
  EXPECT_FALSE(vs11::Decode(nullptr, &program));
}

TEST(D3d9Vs11Interpreter, ArithmeticInstructions) {
  const float inf = INFINITY;
  // With v0 = (1, 2, 3, 4) and c1 = (0.5, 0, 0, 2): add gives (1.5, 2, 3, 6), mad gives
  // (1·0.5+0.5, 0, 0, 4·2+2) = (1, 0, 0, 10), and dp4 gives 0.5 + 8 = 8.5. A three-letter swizzle
  // repeats its last component, so v0.xyz reads (1, 2, 3, 3). An unswizzled rcp reads w, so 1/4 =
  // 0.25. expp of 2.5 gives (2², 0.5, 2^2.5, 1), and logp of 3 gives (1, 1.5, log2 3, 1).
  struct Case {
    const char* body;  // instructions after "dcl_position v0"; r0 is checked
    float expected[4];
  } cases[] = {
      {"mov r0, v0", {1, 2, 3, 4}},
      {"mov r0, -v0.wzyx", {-4, -3, -2, -1}},
      {"mov r0, v0.y", {2, 2, 2, 2}},
      {"mov r0, v0.xyz", {1, 2, 3, 3}},
      {"mov r0.xw, v0", {1, 0, 0, 4}},
      {"add r0, v0, c1", {1.5f, 2, 3, 6}},
      {"sub r0, v0, c1", {0.5f, 2, 3, 2}},
      {"mul r0, v0, c1", {0.5f, 0, 0, 8}},
      {"mad r0, v0, c1, c1", {1, 0, 0, 10}},
      {"dp3 r0, v0, v0", {14, 14, 14, 14}},
      {"dp4 r0, v0, c1", {8.5f, 8.5f, 8.5f, 8.5f}},
      {"min r0, v0, c2", {1, 2, 2.5f, 2.5f}},
      {"max r0, v0, c2", {2.5f, 2.5f, 3, 4}},
      {"slt r0, v0, c2", {1, 1, 0, 0}},
      {"sge r0, v0, c2", {0, 0, 1, 1}},
      {"rcp r0, v0", {0.25f, 0.25f, 0.25f, 0.25f}},
      {"rcp r0, v0.x", {1, 1, 1, 1}},
      {"rsq r0, v0", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"rcp r0, c3.x", {inf, inf, inf, inf}},
      {"rsq r0, c3.x", {inf, inf, inf, inf}},
      {"exp r0, c1.w", {4, 4, 4, 4}},
      {"log r0, v0.w", {2, 2, 2, 2}},
      {"expp r0, c2.x", {4, 0.5f, std::sqrt(32.0f), 1}},
      {"logp r0, v0.z", {1, 1.5f, std::log2(3.0f), 1}},
      {"frc r0, c2", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"lit r0, c4", {1, 0.5f, 0.25f, 1}},
      {"dst r0, v0, c1", {1, 0, 3, 2}},
      {"m4x4 r0, v0, c4", {9.5f, 1, 6, 0}},
      {"m3x3 r0, v0, c4", {1.5f, 0, 6, 0}},
      {"m4x3 r0, v0, c4", {9.5f, 1, 6, 0}},
      {"m3x2 r0, v0, c4", {1.5f, 0, 0, 0}},
      {"mov a0.x, c2.x\nmov r0, c[a0.x + 2]", {0.5f, 0.5f, 0, 2}},
      {"mov a0.x, c2.x\nmov r0, c[2 + a0.x]", {0.5f, 0.5f, 0, 2}},
      {"mov a0.x, c2.x\nmov r0, c[a0.x + 94]", {0, 0, 0, 0}},
      {"mov r0, c9", {7, 8, 9, 10}},
  };
  // The def of c9 and the final write to oPos are wrapped around each body so that every text is a
  // complete shader. The matrix rows are c4 = (0.5, 0.5, 0, 2), c5 = (0, 0, 0, 0.25), c6 = (1, 1,
  // 1, 0) and c7 = 0. m4x4 therefore gives (0.5+1+8, 4·0.25, 1+2+3, 0) = (9.5, 1, 6, 0), while
  // m3x3 drops the w terms and gives 1.5 in x. a0.x loaded from 2.5 addresses c4, so the address
  // becomes 2. c[a0.x + 94] lands on c96, beyond the file, and reads zero.
  for (const Case& c : cases) {
    std::string text = std::string("vs.1.1\ndcl_position v0\ndef c9, 7, 8, 9, 10\n") + c.body +
                       "\nmov oPos, v0\n";
    vs11::Program program = Build(text);
    ShaderRun run;
    run.Input(0, 1, 2, 3, 4);
    run.Constant(1, 0.5f, 0, 0, 2);
    run.Constant(2, 2.5f, 2.5f, 2.5f, 2.5f);
    run.Constant(3, 0, 0, 0, 0);
    // c4 is also lit's input: N.L 0.5, N.H 0.5, power 2.
    run.Constant(4, 0.5f, 0.5f, 0, 2);
    run.Constant(5, 0, 0, 0, 0.25f);
    run.Constant(6, 1, 1, 1, 0);
    run.Constant(7, 0, 0, 0, 0);
    // kRegTemp is r0, the register every body writes.
    const float* r0 = run.Execute(program, vs11::kRegTemp);
    for (int k = 0; k < 4; ++k) {
      // Infinite expectations (rcp and rsq of zero) cannot use EXPECT_NEAR, so they are checked
      // only as positive infinity.
      if (std::isinf(c.expected[k]))
        EXPECT_TRUE(std::isinf(r0[k]) && r0[k] > 0) << c.body << " [" << k << "]";
      else
        EXPECT_NEAR(r0[k], c.expected[k], 1e-5f) << c.body << " [" << k << "]";
    }
  }
}

// Both the c0–c3 and c4–c7 matrices are identities, the light is at (3, 0, 0), and the range is 4.
// For example, (5, 0, 0) is at distance 2, giving 1 − 2/4 = 0.5; (3, 3, 0) gives 1 − 3/4 = 0.25;
// (7, 0, 0) and farther points give 0. Green and blue are expected at 0.5 and 0.25 of red,
// matching c11.
TEST(D3d9Vs11Interpreter, LitTextLightsByDistance) {
  vs11::Program program = Build(kTextLit);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  struct Case {
    float x, y, z;
    float expected;  // 1 - min(d / range, 1)
  } cases[] = {{3, 0, 0, 1.0f}, {5, 0, 0, 0.5f}, {3, 3, 0, 0.25f}, {7, 0, 0, 0.0f}, {20, 5, 5, 0.0f}};
  for (const Case& c : cases) {
    ShaderRun run;
    // Because the constants table is contiguous, one 16-float copy fills four consecutive rows.
    std::memcpy(run.constants[0], identity, sizeof identity);
    std::memcpy(run.constants[4], identity, sizeof identity);
    run.Constant(8, 1, 1, 0, 0.5f);
    run.Constant(9, 3, 0, 0, 0);     // light position
    run.Constant(10, 4, 0, 0, 0);    // range
    run.Constant(11, 1, 0.5f, 0.25f, 0);
    run.Input(0, c.x, c.y, c.z, 1);
    run.Input(8, 0.25f, 0.75f, 0, 1);
    const float* color = run.Execute(program, vs11::kRegOutColor);
    EXPECT_NEAR(color[0], c.expected, 1e-5f) << c.x << "," << c.y;
    EXPECT_NEAR(color[1], c.expected * 0.5f, 1e-5f);
    EXPECT_NEAR(color[2], c.expected * 0.25f, 1e-5f);
    EXPECT_EQ(color[3], 1.0f);
    const float* pos = run.machine.reg[vs11::kRegOutPos];
    EXPECT_EQ(pos[0], c.x);
    EXPECT_EQ(pos[3], 1.0f);
    const float* tex = run.machine.reg[vs11::kRegOutTex];
    EXPECT_EQ(tex[0], 0.25f);
    EXPECT_EQ(tex[1], 0.75f);
  }
}

// With v = (1, 1, 5, 1): c0 · v = 2 + 1 = 3, c1 · v = 3, c2 · v = 5 and c3 · v = 1.
TEST(D3d9Vs11Interpreter, MatrixMacrosUseTransposedRows) {
  // m4x4 with rows c0..c3 computes (v . c0, v . c1, v . c2, v . c3).
  vs11::Program program = Build(kTextLine);
  ShaderRun run;
  run.Constant(0, 2, 0, 0, 1);
  run.Constant(1, 0, 3, 0, 0);
  run.Constant(2, 0, 0, 1, 0);
  run.Constant(3, 0, 0, 0, 1);
  run.Input(0, 1, 1, 5, 1);
  const float* pos = run.Execute(program, vs11::kRegOutPos);
  EXPECT_EQ(pos[0], 3.0f);
  EXPECT_EQ(pos[1], 3.0f);
  EXPECT_EQ(pos[2], 5.0f);
  EXPECT_EQ(pos[3], 1.0f);
}

// r3 holds 99 before the run, so oPos reading zero shows that ClearForVertex zeroes the
// temporaries. oT0 copies the never-written r5 and also reads zero, while the unwritten oD0 must
// come out as white (1, 1, 1, 1).
TEST(D3d9Vs11Interpreter, UnwrittenRegistersReadZeroAndDiffuseWhite) {
  vs11::Program program = Build("vs.1.1\ndcl_position v0\nmov oPos, r3\nmov oT0, r5\n");
  ShaderRun run;
  run.machine.reg[vs11::kRegTemp + 3][0] = 99.0f;  // left from a previous vertex
  run.Execute(program, vs11::kRegOutPos);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(run.machine.reg[vs11::kRegOutPos][k], 0.0f);
    EXPECT_EQ(run.machine.reg[vs11::kRegOutTex][k], 0.0f);
    EXPECT_EQ(run.machine.reg[vs11::kRegOutColor][k], 1.0f);
  }
}

}  // namespace
}  // namespace d3d9test
