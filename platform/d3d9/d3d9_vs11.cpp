/*
 * Turns vs.1.1 vertex shader text into a token stream, checks and decodes such streams into a
 * Program, and runs a Program on a Machine. Assemble hands the text to a fresh Assembler, whose
 * Run splits it into lines, strips comments and sends each statement to Declaration, Definition or
 * ArithmeticInstruction. Each of these emits one six-token statement, all placed between a leading
 * version token and a closing end token. Decode applies the same rules again to any token stream
 * it is given and sorts the statements into input bindings, constant definitions and code.
 * Machine::Run reads the constant and zero registers that LoadConstants fills and the temporaries,
 * address register and outputs that ClearForVertex resets, so both must be called before it.
 */
#include "platform/d3d9/d3d9_vs11.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vs11 {
namespace {

// Equals D3DVS_VERSION(1, 1): 0xFFFE0000 | (1 << 8) | 1.
constexpr DWORD kVersionToken = 0xFFFE0101u;
// Decode looks for this only where a statement would start.
constexpr DWORD kEndToken = 0x0000FFFFu;
// Every statement, dcl and def included, is the opcode plus five operand tokens, with unused ones
// set to 0, so Decode steps by six without reading operand counts; def uses all five, one for the
// register and four for the floats.
constexpr int kTokensPerInstruction = 6;
// Upper bound of statements a decoded shader may hold: every slot plus the
// declarations and definitions that may precede them.
constexpr int kMaxStatements = kMaxSlots + kInputCount + kConstCount;

// Operand token layout: bit 31 marks a present operand and bits 0 to 7 hold the register. Bits 8
// to 15 hold the source swizzle at two bits per component, or bits 8 to 11 hold the destination
// mask. Bit 16 is negation and bit 17 is relative addressing through a0.x.
constexpr DWORD kOperandPresent = 0x80000000u;
constexpr DWORD kOperandNegate = 0x00010000u;
constexpr DWORD kOperandRelative = 0x00020000u;

// ---- Instruction table ------------------------------------------------------------

struct OpInfo {
  const char* name;
  Op op;
  // Source operands only; the destination comes on top, so mad takes four operands in all.
  int sources;
  // Cost counted against kMaxSlots: exp and log count 10, lit and frc count 3, and each matrix
  // macro counts one per row it writes.
  int slots;
  bool scalarSource;  // reads one component of its source
  int matrixRows;     // matrix macros: rows read from src1 onwards
};

// Both FindOp overloads scan this table in order.
const OpInfo kOps[] = {
    {"nop", Op::kNop, 0, 1, false, 0},   {"mov", Op::kMov, 1, 1, false, 0},
    {"add", Op::kAdd, 2, 1, false, 0},   {"sub", Op::kSub, 2, 1, false, 0},
    {"mad", Op::kMad, 3, 1, false, 0},   {"mul", Op::kMul, 2, 1, false, 0},
    {"rcp", Op::kRcp, 1, 1, true, 0},    {"rsq", Op::kRsq, 1, 1, true, 0},
    {"dp3", Op::kDp3, 2, 1, false, 0},   {"dp4", Op::kDp4, 2, 1, false, 0},
    {"min", Op::kMin, 2, 1, false, 0},   {"max", Op::kMax, 2, 1, false, 0},
    {"slt", Op::kSlt, 2, 1, false, 0},   {"sge", Op::kSge, 2, 1, false, 0},
    {"exp", Op::kExp, 1, 10, true, 0},   {"log", Op::kLog, 1, 10, true, 0},
    {"lit", Op::kLit, 1, 3, false, 0},   {"dst", Op::kDst, 2, 1, false, 0},
    {"expp", Op::kExpp, 1, 1, true, 0},  {"logp", Op::kLogp, 1, 1, true, 0},
    {"frc", Op::kFrc, 1, 3, false, 0},   {"m4x4", Op::kM4x4, 2, 4, false, 4},
    {"m4x3", Op::kM4x3, 2, 3, false, 3}, {"m3x4", Op::kM3x4, 2, 4, false, 4},
    {"m3x3", Op::kM3x3, 2, 3, false, 3}, {"m3x2", Op::kM3x2, 2, 2, false, 2},
};

// Needs an exact match, so Statement lowercases the mnemonic before calling this.
const OpInfo* FindOp(const std::string& name) {
  for (const OpInfo& info : kOps)
    if (name == info.name) return &info;
  return nullptr;
}

// Decode uses this to turn an opcode token back into its operand count and cost; it returns null
// for a value that no entry carries.
const OpInfo* FindOp(Op op) {
  for (const OpInfo& info : kOps)
    if (op == info.op) return &info;
  return nullptr;
}

struct UsageName {
  const char* name;
  uint8_t usage;
};

// Longer names first so that "positiont" is not read as "position" + "t".
const UsageName kUsages[] = {
    {"positiont", D3DDECLUSAGE_POSITIONT}, {"position", D3DDECLUSAGE_POSITION},
    {"blendweight", D3DDECLUSAGE_BLENDWEIGHT}, {"blendindices", D3DDECLUSAGE_BLENDINDICES},
    {"normal", D3DDECLUSAGE_NORMAL}, {"psize", D3DDECLUSAGE_PSIZE},
    {"texcoord", D3DDECLUSAGE_TEXCOORD}, {"tangent", D3DDECLUSAGE_TANGENT},
    {"binormal", D3DDECLUSAGE_BINORMAL}, {"tessfactor", D3DDECLUSAGE_TESSFACTOR},
    {"color", D3DDECLUSAGE_COLOR}, {"fog", D3DDECLUSAGE_FOG},
    {"depth", D3DDECLUSAGE_DEPTH}, {"sample", D3DDECLUSAGE_SAMPLE},
};

// ---- Register classification ---------------------------------------------------------

bool IsTemp(int r) { return r >= kRegTemp && r < kRegTemp + kTempCount; }
// Classify a register index by its file; IsOutput accepts every index from kRegOutPos through
// kRegOutPts.
bool IsInput(int r) { return r >= kRegInput && r < kRegInput + kInputCount; }
bool IsConst(int r) { return r >= kRegConst && r < kRegConst + kConstCount; }
bool IsOutput(int r) { return r >= kRegOutPos && r <= kRegOutPts; }

// ---- Text helpers ---------------------------------------------------------------------

std::string Lower(const std::string& s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Removes whitespace at both ends; an all-blank string becomes empty.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// Reads a decimal number of at least one digit from s at pos.
bool ReadNumber(const std::string& s, size_t* pos, int* value) {
  size_t p = *pos;
  int v = 0;
  if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return false;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
    v = v * 10 + (s[p] - '0');
    if (v > 9999) return false;
    ++p;
  }
  *pos = p;
  *value = v;
  return true;
}

// Accepts both xyzw and rgba letters; any other character gives -1, which callers report as an
// error.
int ComponentIndex(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// ---- The assembler ---------------------------------------------------------------------

struct ParsedOperand {
  // The defaults describe a bare register: identity swizzle and full write mask, so "r0" reads as
  // r0.xyzw.
  int reg = kRegZero;
  uint8_t swizzle[4] = {0, 1, 2, 3};
  bool hasSwizzle = false;
  int swizzleLength = 4;
  uint8_t mask = 0xF;
  bool negate = false;
  bool relative = false;
};

// Assemble makes a fresh Assembler for each text. Run resets only tokens_ and line_; every other
// flag starts from its initializer.
class Assembler {
 public:
  bool Run(const char* text, size_t length, std::vector<DWORD>* tokens, std::string* error);

 private:
  bool Fail(const std::string& message) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "line %d: ", line_);
    error_ = prefix + message;
    return false;
  }
  bool Statement(const std::string& statement);
  bool Declaration(const std::string& usageText, const std::vector<std::string>& operands);
  bool Definition(const std::vector<std::string>& operands);
  bool ArithmeticInstruction(const OpInfo& info, const std::vector<std::string>& operands);
  bool ParseRegister(const std::string& text, bool destination, ParsedOperand* out);
  // Always appends six tokens, keeping the fixed statement size that Decode relies on.
  void Emit(DWORD a, DWORD b, DWORD c, DWORD d, DWORD e, DWORD f) {
    const DWORD t[kTokensPerInstruction] = {a, b, c, d, e, f};
    tokens_.insert(tokens_.end(), t, t + kTokensPerInstruction);
  }

  std::vector<DWORD> tokens_;
  std::string error_;
  int line_ = 0;
  // versionSeen_ must be set before any other statement is accepted. arithmeticSeen_ refuses dcl
  // and def once an instruction has appeared, and positionWritten_ is checked at the end. slots_
  // totals OpInfo::slots, and inputDeclared_ lets reads of undeclared v registers be rejected.
  bool versionSeen_ = false;
  bool arithmeticSeen_ = false;
  bool positionWritten_ = false;
  int slots_ = 0;
  bool inputDeclared_[kInputCount] = {};
};

// Splits the text on '\n' with line_ counting from 1, cuts comments, and passes each non-blank
// statement to Statement; the first failure stops the loop.
bool Assembler::Run(const char* text, size_t length, std::vector<DWORD>* tokens,
                    std::string* error) {
  tokens_.clear();
  tokens_.push_back(kVersionToken);
  size_t start = 0;
  line_ = 0;
  bool ok = true;
  while (ok && start < length) {
    size_t end = start;
    while (end < length && text[end] != '\n') ++end;
    ++line_;
    std::string statement(text + start, end - start);
    // Can step past length after the last line, which ends the loop.
    start = end + 1;
    // The length is passed in, so zero bytes can sit inside the text; they are refused rather than
    // assembled.
    if (statement.find('\0') != std::string::npos) {
      ok = Fail("the text holds a zero byte");
      break;
    }
    // Comments run to the end of the line.
    size_t comment = statement.find("//");
    // ';' also starts a comment, and whichever marker comes first cuts the line, so "mov r0, v0 ;
    // a // b" keeps "mov r0, v0".
    size_t semicolon = statement.find(';');
    if (semicolon < comment) comment = semicolon;
    if (comment != std::string::npos) statement.resize(comment);
    // Trim also drops a '\r' left by CRLF line ends.
    statement = Trim(statement);
    if (!statement.empty()) ok = Statement(statement);
  }
  if (ok && !versionSeen_) {
    line_ = line_ > 0 ? line_ : 1;
    ok = Fail("no vs.1.1 version statement");
  }
  // Reported against the last line read.
  if (ok && !positionWritten_) ok = Fail("the shader never writes oPos");
  if (!ok) {
    *error = error_;
    return false;
  }
  // *tokens is written only here, on success; on failure it keeps its old content and only *error
  // changes.
  tokens_.push_back(kEndToken);
  tokens->swap(tokens_);
  return true;
}

bool Assembler::Statement(const std::string& statement) {
  size_t split = 0;
  while (split < statement.size() && !std::isspace(static_cast<unsigned char>(statement[split])))
    ++split;
  // The mnemonic ends at the first whitespace and is lowercased, so "MOV" works; a comma glued to
  // it, as in "mov,r0", stays part of the mnemonic and fails as unknown.
  std::string mnemonic = Lower(statement.substr(0, split));
  std::string rest = Trim(statement.substr(split));
  // Version statements carry no operands, the mnemonic may be followed
  // directly by a comma-separated list otherwise.
  std::vector<std::string> operands;
  if (!rest.empty()) {
    size_t from = 0;
    while (true) {
      size_t comma = rest.find(',', from);
      std::string operand =
          Trim(rest.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      // Any blank operand fails, so both "add r0, , r1" and a trailing comma are errors.
      if (operand.empty()) return Fail("empty operand in '" + statement + "'");
      operands.push_back(operand);
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
  }

  if (mnemonic == "vs.1.1" || mnemonic == "vs_1_1") {
    if (versionSeen_) return Fail("a second version statement");
    if (!operands.empty()) return Fail("the version statement takes no operands");
    versionSeen_ = true;
    return true;
  }
  if (!versionSeen_) return Fail("the shader must start with vs.1.1 (found '" + mnemonic + "')");

  // Example: "dcl_texcoord1" passes "texcoord1" on to Declaration.
  if (mnemonic.compare(0, 4, "dcl_") == 0) return Declaration(mnemonic.substr(4), operands);
  if (mnemonic == "def") return Definition(operands);
  const OpInfo* info = FindOp(mnemonic);
  if (!info) return Fail("unknown instruction '" + mnemonic + "'");
  return ArithmeticInstruction(*info, operands);
}

// Matches the usage name by prefix, then reads an optional index from 0 to 15, then exactly one v
// register. Example: "dcl_texcoord1 v3" emits Op::kDcl, the token present | v3, and TEXCOORD | (1
// << 8).
bool Assembler::Declaration(const std::string& usageText,
                            const std::vector<std::string>& operands) {
  if (arithmeticSeen_) return Fail("dcl_" + usageText + " after the first instruction");
  const UsageName* found = nullptr;
  for (const UsageName& u : kUsages) {
    size_t n = std::strlen(u.name);
    if (usageText.compare(0, n, u.name) == 0) {
      found = &u;
      break;
    }
  }
  if (!found) return Fail("unknown declaration usage '" + usageText + "'");
  size_t pos = std::strlen(found->name);
  int index = 0;
  if (pos < usageText.size()) {
    // Anything after the digits, or an index above 15, fails, so "texcoord1x" and "texcoord16" are
    // both rejected.
    if (!ReadNumber(usageText, &pos, &index) || pos != usageText.size() || index > 15)
      return Fail("bad usage index in 'dcl_" + usageText + "'");
  }
  if (operands.size() != 1) return Fail("dcl_" + usageText + " takes one input register");
  ParsedOperand reg;
  if (!ParseRegister(operands[0], true, &reg)) return false;
  if (!IsInput(reg.reg)) return Fail("dcl_" + usageText + " needs an input register v0..v15");
  int v = reg.reg - kRegInput;
  // Each input register may be declared only once; Decode rejects duplicates in the same way.
  if (inputDeclared_[v]) return Fail("v" + std::to_string(v) + " is declared twice");
  inputDeclared_[v] = true;
  Emit(static_cast<DWORD>(Op::kDcl), kOperandPresent | static_cast<DWORD>(reg.reg),
       static_cast<DWORD>(found->usage) | (static_cast<DWORD>(index) << 8), 0, 0, 0);
  return true;
}

bool Assembler::Definition(const std::vector<std::string>& operands) {
  if (arithmeticSeen_) return Fail("def after the first instruction");
  // Expects one register and four numbers, as in "def c4, 1, 0, 0.5, 1".
  if (operands.size() != 5) return Fail("def takes a constant register and four numbers");
  ParsedOperand reg;
  if (!ParseRegister(operands[0], true, &reg)) return false;
  // The register is parsed as a destination, so a sign is already refused; relative addressing and
  // a partial mask are refused here.
  if (!IsConst(reg.reg) || reg.relative || reg.mask != 0xF)
    return Fail("def needs a constant register c0..c95");
  DWORD bits[4];
  for (int i = 0; i < 4; ++i) {
    const std::string& text = operands[i + 1];
    char* end = nullptr;
    // strtof must consume the whole operand and give a finite value, so "1.5f" and "inf" both
    // fail.
    float value = std::strtof(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value))
      return Fail("def value '" + text + "' is not a number");
    // Stores the float's bits unchanged in a token; memcpy avoids reading the float through a
    // DWORD pointer.
    std::memcpy(&bits[i], &value, 4);
  }
  Emit(static_cast<DWORD>(Op::kDef), kOperandPresent | static_cast<DWORD>(reg.reg), bits[0],
       bits[1], bits[2], bits[3]);
  return true;
}

// Lowercases the text, takes an optional leading '-', names the register by its prefix, then reads
// an optional component list. Longer prefixes are tested first: oPos, oFog and oPts before oD and
// oT, and "c[" before plain "c".
bool Assembler::ParseRegister(const std::string& raw, bool destination, ParsedOperand* out) {
  std::string text = Lower(raw);
  size_t pos = 0;
  if (!text.empty() && text[0] == '-') {
    if (destination) return Fail("a destination cannot be negated ('" + raw + "')");
    out->negate = true;
    pos = 1;
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  }
  // Moves pos past the prefix and the digits, then checks the index against the file size; an
  // index equal to count or above fails as out of range.
  auto numbered = [&](const char* prefix, int base, int count, const char* what) -> bool {
    size_t n = std::strlen(prefix);
    pos += n;
    int index = 0;
    if (!ReadNumber(text, &pos, &index)) return Fail("missing register number in '" + raw + "'");
    if (index >= count)
      return Fail(std::string(what) + " register out of range in '" + raw + "'");
    out->reg = base + index;
    return true;
  };
  std::string rest = text.substr(pos);
  if (rest.compare(0, 4, "opos") == 0) {
    out->reg = kRegOutPos;
    pos += 4;
  } else if (rest.compare(0, 4, "ofog") == 0) {
    out->reg = kRegOutFog;
    pos += 4;
  } else if (rest.compare(0, 4, "opts") == 0) {
    out->reg = kRegOutPts;
    pos += 4;
  } else if (rest.compare(0, 2, "od") == 0) {
    if (!numbered("od", kRegOutColor, kColorOutCount, "colour output")) return false;
  } else if (rest.compare(0, 2, "ot") == 0) {
    if (!numbered("ot", kRegOutTex, kTexOutCount, "texture output")) return false;
  } else if (rest.compare(0, 2, "a0") == 0) {
    out->reg = kRegAddr;
    pos += 2;
  } else if (rest.compare(0, 2, "c[") == 0) {
    // c[a0.x], c[a0.x + n] or c[n + a0.x]
    size_t close = text.find(']', pos);
    if (close == std::string::npos) return Fail("missing ']' in '" + raw + "'");
    // Spaces are dropped, so "c[ a0.x + 2 ]" reads as "a0.x+2".
    std::string inside;
    for (size_t i = pos + 2; i < close; ++i)
      if (!std::isspace(static_cast<unsigned char>(text[i]))) inside += text[i];
    int offset = 0;
    bool hasAddr = false;
    size_t p = 0;
    // Terms are a0.x or a number, joined by '+', and the numbers are summed. Example:
    // "c[2+a0.x+3]" gives offset 5 with relative set, while "c[7]" is plain c7.
    while (p < inside.size()) {
      if (inside.compare(p, 4, "a0.x") == 0) {
        if (hasAddr) return Fail("a0.x used twice in '" + raw + "'");
        hasAddr = true;
        p += 4;
      } else {
        int n = 0;
        if (!ReadNumber(inside, &p, &n)) return Fail("bad relative address in '" + raw + "'");
        offset += n;
      }
      if (p < inside.size()) {
        if (inside[p] != '+') return Fail("bad relative address in '" + raw + "'");
        ++p;
        if (p == inside.size()) return Fail("bad relative address in '" + raw + "'");
      }
    }
    // Only the static offset is checked here; Machine::Run bounds the sum with a0 when the shader
    // runs.
    if (offset >= kConstCount) return Fail("constant register out of range in '" + raw + "'");
    out->reg = kRegConst + offset;
    out->relative = hasAddr;
    pos = close + 1;
  } else if (rest.compare(0, 1, "r") == 0) {
    if (!numbered("r", kRegTemp, kTempCount, "temporary")) return false;
  } else if (rest.compare(0, 1, "v") == 0) {
    if (!numbered("v", kRegInput, kInputCount, "input")) return false;
  } else if (rest.compare(0, 1, "c") == 0) {
    if (!numbered("c", kRegConst, kConstCount, "constant")) return false;
  } else {
    return Fail("unknown register '" + raw + "'");
  }

  // For a destination the letters form a mask and must be in x, y, z, w order: ".xz" gives 0b0101
  // and ".zx" fails. For a source they form a swizzle in which the last letter repeats, so ".xy"
  // reads x, y, y, y.
  if (pos < text.size()) {
    if (text[pos] != '.') return Fail("unexpected text after the register in '" + raw + "'");
    ++pos;
    std::string comps = text.substr(pos);
    if (comps.empty() || comps.size() > 4) return Fail("bad component list in '" + raw + "'");
    if (destination) {
      uint8_t mask = 0;
      int last = -1;
      for (char c : comps) {
        int i = ComponentIndex(c);
        if (i < 0) return Fail("bad write mask in '" + raw + "'");
        if (i <= last) return Fail("write mask components out of order in '" + raw + "'");
        last = i;
        mask = static_cast<uint8_t>(mask | (1u << i));
      }
      out->mask = mask;
    } else {
      int n = static_cast<int>(comps.size());
      for (int k = 0; k < 4; ++k) {
        int i = ComponentIndex(comps[static_cast<size_t>(k < n ? k : n - 1)]);
        if (i < 0) return Fail("bad swizzle in '" + raw + "'");
        out->swizzle[k] = static_cast<uint8_t>(i);
      }
      out->hasSwizzle = true;
      // Keeps the letter count so that scalar instructions can insist on exactly one.
      out->swizzleLength = n;
    }
  }
  return true;
}

// Packs the swizzle at two bits per component from bit 8. Example: ".w" is 3,3,3,3, giving 0xFF00;
// ".yx" is 1,0,0,0, giving 0x100.
DWORD EncodeSource(const ParsedOperand& s) {
  DWORD t = kOperandPresent | static_cast<DWORD>(s.reg);
  for (int k = 0; k < 4; ++k) t |= static_cast<DWORD>(s.swizzle[k]) << (8 + 2 * k);
  if (s.negate) t |= kOperandNegate;
  if (s.relative) t |= kOperandRelative;
  return t;
}

bool Assembler::ArithmeticInstruction(const OpInfo& info,
                                      const std::vector<std::string>& operands) {
  arithmeticSeen_ = true;
  const std::string name = info.name;
  // nop takes no operands; every other op takes its destination plus its sources.
  size_t expected = info.op == Op::kNop ? 0 : static_cast<size_t>(info.sources + 1);
  if (operands.size() != expected)
    return Fail(name + " takes " + std::to_string(expected) + " operands");
  // The total includes this instruction, so an instruction that would pass the limit fails.
  slots_ += info.slots;
  if (slots_ > kMaxSlots) return Fail("more than 128 instruction slots");
  if (info.op == Op::kNop) {
    Emit(static_cast<DWORD>(Op::kNop), 0, 0, 0, 0, 0);
    return true;
  }

  ParsedOperand dst;
  if (!ParseRegister(operands[0], true, &dst)) return false;
  // Input and constant registers are read-only.
  if (IsInput(dst.reg) || IsConst(dst.reg)) return Fail(name + " cannot write '" + operands[0] + "'");
  if (dst.reg == kRegAddr) {
    // a0 can be written only by mov with the .x mask, which is mask 1.
    if (info.op != Op::kMov || dst.mask != 0x1) return Fail("a0 is written only by mov a0.x");
  }
  if (dst.reg == kRegOutPos) positionWritten_ = true;

  ParsedOperand src[3];
  int constantRead = -1;
  int inputRead = -1;
  for (int i = 0; i < info.sources; ++i) {
    const std::string& text = operands[static_cast<size_t>(i + 1)];
    if (!ParseRegister(text, false, &src[i])) return false;
    const ParsedOperand& s = src[i];
    // Outputs and a0 cannot be read as sources; a0 is used only through c[a0.x].
    if (IsOutput(s.reg) || s.reg == kRegAddr) return Fail(name + " cannot read '" + text + "'");
    if (IsInput(s.reg) && !inputDeclared_[s.reg - kRegInput])
      return Fail("'" + text + "' is read but never declared");
    // A scalar op with no swizzle is allowed and reads w, the component Machine::Run takes; ".x"
    // replicates x into w.
    if (info.scalarSource && s.hasSwizzle && s.swizzleLength != 1)
      return Fail(name + " reads one component: use .x, .y, .z or .w in '" + text + "'");
    bool matrixSource = info.matrixRows > 0 && i == 1;
    if (matrixSource) {
      if (s.hasSwizzle || s.negate) return Fail("the matrix of " + name + " takes no swizzle or sign");
      int rows = info.matrixRows;
      // The matrix takes rows consecutive registers of one file: m4x4 reads src1 through src1 + 3,
      // and all of them must exist.
      bool fits = (IsConst(s.reg) && s.reg + rows - 1 < kRegConst + kConstCount) ||
                  (IsTemp(s.reg) && s.reg + rows - 1 < kRegTemp + kTempCount) ||
                  (IsInput(s.reg) && s.reg + rows - 1 < kRegInput + kInputCount);
      if (!fits) return Fail("the matrix of " + name + " runs past its register file");
    }
    // vs.1.1 reads at most one constant and one input register per instruction.
    if (IsConst(s.reg)) {
      // Reading the same constant twice is allowed. A relative read is keyed 1000 higher, so
      // c[a0.x + 1] and c1 count as different registers. A matrix source counts once even though
      // it reads several rows.
      int key = s.reg + (s.relative ? 1000 : 0);
      if (constantRead >= 0 && constantRead != key)
        return Fail(name + " reads two different constant registers");
      constantRead = key;
    }
    if (IsInput(s.reg)) {
      if (inputRead >= 0 && inputRead != s.reg)
        return Fail(name + " reads two different input registers");
      inputRead = s.reg;
    }
  }
  // The mask sits in bits 8 to 11 of the destination token.
  DWORD dstToken = kOperandPresent | static_cast<DWORD>(dst.reg) | (static_cast<DWORD>(dst.mask) << 8);
  DWORD s0 = info.sources > 0 ? EncodeSource(src[0]) : 0;
  DWORD s1 = info.sources > 1 ? EncodeSource(src[1]) : 0;
  DWORD s2 = info.sources > 2 ? EncodeSource(src[2]) : 0;
  Emit(static_cast<DWORD>(info.op), dstToken, s0, s1, s2, 0);
  return true;
}

// ---- Decoding ------------------------------------------------------------------------

bool DecodeSource(DWORD token, const OpInfo& info, int index, Source* out) {
  if (!(token & kOperandPresent)) return false;
  // The allowed bits are present, negate, relative, and the low 16 bits for register and swizzle.
  if (token & ~(kOperandPresent | kOperandNegate | kOperandRelative | 0xFFFFu)) return false;
  int reg = static_cast<int>(token & 0xFFu);
  if (!(IsTemp(reg) || IsInput(reg) || IsConst(reg))) return false;
  out->reg = static_cast<uint16_t>(reg);
  for (int k = 0; k < 4; ++k) out->swizzle[k] = static_cast<uint8_t>((token >> (8 + 2 * k)) & 3u);
  out->negate = (token & kOperandNegate) != 0;
  out->relative = (token & kOperandRelative) != 0;
  if (out->relative && !IsConst(reg)) return false;
  if (info.matrixRows > 0 && index == 1) {
    int rows = info.matrixRows;
    if (IsConst(reg) && reg + rows - 1 >= kRegConst + kConstCount) return false;
    if (IsTemp(reg) && reg + rows - 1 >= kRegTemp + kTempCount) return false;
    if (IsInput(reg) && reg + rows - 1 >= kRegInput + kInputCount) return false;
  }
  return true;
}

// ---- Arithmetic ----------------------------------------------------------------------

struct V4 {
  float v[4];
};

inline float Dot3(const V4& a, const V4& b) {
  return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}
inline float Dot4(const V4& a, const V4& b) { return Dot3(a, b) + a.v[3] * b.v[3]; }

}  // namespace

bool Assemble(const char* text, size_t length, std::vector<DWORD>* tokens, std::string* error) {
  if (!text) {
    *error = "line 1: no shader text";
    return false;
  }
  Assembler assembler;
  return assembler.Run(text, length, tokens, error);
}

// Reads six tokens per statement until kEndToken starts one. More than kMaxStatements statements
// fails, and so does any statement the assembler would not emit.
bool Decode(const DWORD* tokens, Program* program) {
  if (!tokens || tokens[0] != kVersionToken) return false;
  Program result;
  const DWORD* t = tokens + 1;
  bool positionWritten = false;
  int slots = 0;
  for (int statement = 0;; ++statement) {
    if (t[0] == kEndToken) break;
    if (statement >= kMaxStatements) return false;
    DWORD opToken = t[0];
    if (opToken == static_cast<DWORD>(Op::kDcl)) {
      int reg = static_cast<int>(t[1] & 0xFFu);
      // The register token may carry only the present bit and the register.
      if (t[1] != (kOperandPresent | static_cast<DWORD>(reg)) || !IsInput(reg)) return false;
      // Usage must be at most SAMPLE and the index at most 15 in bits 8 to 15, with nothing set
      // above them.
      if ((t[2] & ~0xFFFFu) || (t[2] & 0xFFu) > D3DDECLUSAGE_SAMPLE || (t[2] >> 8) > 15)
        return false;
      for (const InputBinding& b : result.inputs)
        if (b.reg == reg - kRegInput) return false;
      result.inputs.push_back({static_cast<uint8_t>(reg - kRegInput),
                               static_cast<uint8_t>(t[2] & 0xFFu),
                               static_cast<uint8_t>(t[2] >> 8)});
    } else if (opToken == static_cast<DWORD>(Op::kDef)) {
      int reg = static_cast<int>(t[1] & 0xFFu);
      if (t[1] != (kOperandPresent | static_cast<DWORD>(reg)) || !IsConst(reg)) return false;
      ConstantDefinition d;
      d.reg = static_cast<uint8_t>(reg - kRegConst);
      std::memcpy(d.value, t + 2, sizeof d.value);
      result.definitions.push_back(d);
    } else {
      // Zero and values above kM3x2 are not instructions; FindOp then rejects values inside that
      // range that no table entry carries.
      if (opToken == 0 || opToken > static_cast<DWORD>(Op::kM3x2)) return false;
      const OpInfo* info = FindOp(static_cast<Op>(opToken));
      if (!info) return false;
      slots += info->slots;
      if (slots > kMaxSlots) return false;
      Instruction ins;
      ins.op = info->op;
      if (info->op != Op::kNop) {
        DWORD d = t[1];
        // Only the present bit and bits 0 to 11, the register and mask, may be set.
        if (!(d & kOperandPresent) || (d & ~(kOperandPresent | 0xFFFu))) return false;
        int reg = static_cast<int>(d & 0xFFu);
        if (!(IsTemp(reg) || IsOutput(reg) || reg == kRegAddr)) return false;
        ins.dst = static_cast<uint16_t>(reg);
        ins.mask = static_cast<uint8_t>((d >> 8) & 0xFu);
        // An empty mask would write nothing, so it is refused.
        if (ins.mask == 0) return false;
        if (reg == kRegAddr && (info->op != Op::kMov || ins.mask != 1)) return false;
        if (reg == kRegOutPos) positionWritten = true;
        for (int i = 0; i < info->sources; ++i)
          if (!DecodeSource(t[2 + i], *info, i, &ins.src[i])) return false;
      }
      result.code.push_back(ins);
    }
    t += kTokensPerInstruction;
  }
  // *program changes only on success.
  if (!positionWritten) return false;
  *program = std::move(result);
  return true;
}

// Copies the caller's constants, then lays each def value over its register, so def values win.
// The zero register is cleared because relative reads that fall outside the constants read it.
void Machine::LoadConstants(const float (*constants)[4], const Program& program) {
  std::memcpy(reg[kRegConst], constants, sizeof(float) * 4 * kConstCount);
  for (const ConstantDefinition& d : program.definitions)
    std::memcpy(reg[kRegConst + d.reg], d.value, sizeof d.value);
  std::memset(reg[kRegZero], 0, sizeof reg[kRegZero]);
}

// Clears the temporaries and the range from a0 through the last output. It then sets the first
// colour output to (1, 1, 1, 1), so a shader that never writes it gives opaque white.
void Machine::ClearForVertex() {
  std::memset(reg[kRegTemp], 0, sizeof(float) * 4 * kTempCount);
  std::memset(reg[kRegAddr], 0, sizeof(float) * 4 * (kRegOutPts + 1 - kRegAddr));
  for (float& c : reg[kRegOutColor]) c = 1.0f;
  addr = 0;
}

void Machine::Run(const Program& program) {
  // Relative reads add a0, and a sum outside the constants reads the zero register; for example,
  // c[a0.x + 2] with a0 = -5 reads zeros.
  auto rowOf = [&](const Source& s, int row) -> const float* {
    int r = s.reg + row;
    if (s.relative) {
      r += addr;
      if (r < kRegConst || r >= kRegConst + kConstCount) r = kRegZero;
    }
    return reg[r];
  };
  auto fetch = [&](const Source& s) {
    const float* p = rowOf(s, 0);
    V4 out;
    // The swizzle applies first, then the sign: "-r0.yx" gives -y, -x, -x, -x.
    for (int k = 0; k < 4; ++k) out.v[k] = s.negate ? -p[s.swizzle[k]] : p[s.swizzle[k]];
    return out;
  };
  // Matrix rows are read whole, without swizzle or sign.
  auto matrixRow = [&](const Source& s, int row) {
    V4 out;
    std::memcpy(out.v, rowOf(s, row), sizeof out.v);
    return out;
  };
  constexpr float kInf = std::numeric_limits<float>::infinity();

  for (const Instruction& ins : program.code) {
    V4 r = {{0.0f, 0.0f, 0.0f, 0.0f}};
    const V4 a = fetch(ins.src[0]);
    switch (ins.op) {
      // Decode keeps dcl and def out of code; nop writes nothing.
      case Op::kNop:
      case Op::kDcl:
      case Op::kDef:
        continue;
      case Op::kMov:
        r = a;
        break;
      case Op::kAdd: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] + b.v[k];
        break;
      }
      case Op::kSub: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] - b.v[k];
        break;
      }
      case Op::kMul: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] * b.v[k];
        break;
      }
      case Op::kMad: {
        V4 b = fetch(ins.src[1]);
        V4 c = fetch(ins.src[2]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] * b.v[k] + c.v[k];
        break;
      }
      case Op::kRcp: {
        // Scalar ops take component 3 of the swizzled source. Exactly 1 gives exactly 1, and 0
        // gives +infinity; x = 4 gives 0.25 in all four components.
        float x = a.v[3];
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? kInf : 1.0f / x);
        r = {{v, v, v, v}};
        break;
      }
      case Op::kRsq: {
        // Works on |x|, so x = -4 gives 0.5.
        float x = std::fabs(a.v[3]);
        float v = x == 1.0f ? 1.0f : (x == 0.0f ? kInf : 1.0f / std::sqrt(x));
        r = {{v, v, v, v}};
        break;
      }
      case Op::kDp3: {
        float v = Dot3(a, fetch(ins.src[1]));
        r = {{v, v, v, v}};
        break;
      }
      case Op::kDp4: {
        float v = Dot4(a, fetch(ins.src[1]));
        r = {{v, v, v, v}};
        break;
      }
      case Op::kMin: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] < b.v[k] ? a.v[k] : b.v[k];
        break;
      }
      case Op::kMax: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] >= b.v[k] ? a.v[k] : b.v[k];
        break;
      }
      case Op::kSlt: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] < b.v[k] ? 1.0f : 0.0f;
        break;
      }
      case Op::kSge: {
        V4 b = fetch(ins.src[1]);
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] >= b.v[k] ? 1.0f : 0.0f;
        break;
      }
      case Op::kExp: {
        // Full-precision 2^x; x = 3 gives 8 in all components.
        float v = std::exp2(a.v[3]);
        r = {{v, v, v, v}};
        break;
      }
      case Op::kLog: {
        float x = std::fabs(a.v[3]);
        // log2 of |x|, and -infinity for 0; x = 8 gives 3.
        float v = x == 0.0f ? -kInf : std::log2(x);
        r = {{v, v, v, v}};
        break;
      }
      case Op::kExpp: {
        // Example: x = 2.5 gives (4, 0.5, about 5.657, 1).
        float x = a.v[3];
        float f = std::floor(x);
        r = {{std::exp2(f), x - f, std::exp2(x), 1.0f}};
        break;
      }
      case Op::kLogp: {
        float x = std::fabs(a.v[3]);
        if (x == 0.0f) {
          r = {{-kInf, 1.0f, -kInf, 1.0f}};
        } else {
          int e = 0;
          float m = std::frexp(x, &e);  // x = m * 2^e with m in [0.5, 1)
          // Example: x = 6 makes frexp return 0.75 and 3, so the result is (2, 1.5, about 2.585,
          // 1).
          r = {{static_cast<float>(e - 1), m * 2.0f, std::log2(x), 1.0f}};
        }
        break;
      }
      case Op::kFrc:
        // Each component becomes x - floor(x), so -0.25 gives 0.75.
        for (int k = 0; k < 4; ++k) r.v[k] = a.v[k] - std::floor(a.v[k]);
        break;
      case Op::kLit: {
        // The power comes from w, clamped to -128..128, and z is nonzero only when x > 0. Example:
        // (0.5, 0.8, any, 2) gives (1, 0.5, 0.64, 1).
        float power = a.v[3] < -128.0f ? -128.0f : (a.v[3] > 128.0f ? 128.0f : a.v[3]);
        r.v[0] = 1.0f;
        r.v[1] = a.v[0] > 0.0f ? a.v[0] : 0.0f;
        r.v[2] = a.v[0] > 0.0f ? std::pow(a.v[1] > 0.0f ? a.v[1] : 0.0f, power) : 0.0f;
        r.v[3] = 1.0f;
        break;
      }
      case Op::kDst: {
        V4 b = fetch(ins.src[1]);
        // Uses only a.y, a.z, b.y and b.w: a = (any, 2, 3, any) and b = (any, 4, any, 5) give (1,
        // 8, 3, 5).
        r = {{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}};
        break;
      }
      case Op::kM4x4:
      case Op::kM4x3:
      case Op::kM3x4:
      case Op::kM3x3:
      case Op::kM3x2: {
        // m4xN uses four-component dot products and m3xN three; matrix row i fills component i, so
        // m3x2 fills only x and y.
        bool four = ins.op == Op::kM4x4 || ins.op == Op::kM4x3;
        int rows = ins.op == Op::kM4x4 || ins.op == Op::kM3x4 ? 4 : (ins.op == Op::kM3x2 ? 2 : 3);
        for (int row = 0; row < rows; ++row) {
          V4 m = matrixRow(ins.src[1], row);
          r.v[row] = four ? Dot4(a, m) : Dot3(a, m);
        }
        break;
      }
    }
    if (ins.dst == kRegAddr) {
      // vs.1.1 rounds the address towards minus infinity.
      float f = std::floor(r.v[0]);
      // Clamped to -1024..1024, and NaN (f != f) becomes 0; 2.7 gives 2 and -0.5 gives -1. The
      // write mask is not applied here, and only a0.x is stored.
      addr = f > 1024.0f ? 1024 : (f < -1024.0f ? -1024 : (f == f ? static_cast<int>(f) : 0));
      reg[kRegAddr][0] = static_cast<float>(addr);
      continue;
    }
    float* d = reg[ins.dst];
    for (int k = 0; k < 4; ++k)
      if (ins.mask & (1u << k)) d[k] = r.v[k];
  }
}

}  // namespace vs11
