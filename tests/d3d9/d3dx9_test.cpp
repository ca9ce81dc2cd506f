// D3DX: matrices, shader assembly, textures from image files, screenshots.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "d3d9/d3d9_support.h"

#include "d3d9/image_writer.h"
#include "support/SmallFileSystem.h"

namespace d3d9test {
namespace {

// ---- Matrices -----------------------------------------------------------------------

D3DXMATRIX Matrix(std::initializer_list<float> values) {
  // Copies the given values row by row into m.m; every caller here passes all 16, since fewer
  // would leave the rest of m unset.
  D3DXMATRIX m;
  std::copy(values.begin(), values.end(), &m.m[0][0]);
  return m;
}

TEST(D3DXMatrix, MultiplyUsesRowVectors) {
  D3DXMATRIX a = Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  D3DXMATRIX b = Matrix({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 1, 1, 1});
  D3DXMATRIX out;
  // D3DXMatrixMultiply returns its output pointer; out = a * b with a on the left, the row-vector
  // convention.
  EXPECT_EQ(D3DXMatrixMultiply(&out, &a, &b), &out);
  // Row 0 of a times b: (1*2 + 4*1, 2*3 + 4*1, 3*4 + 4*1, 4*1).
  EXPECT_EQ(out(0, 0), 6.0f);
  EXPECT_EQ(out(0, 1), 10.0f);
  EXPECT_EQ(out(0, 2), 16.0f);
  EXPECT_EQ(out(0, 3), 4.0f);
  // Row 3 of a is (13, 14, 15, 16) and column 0 of b is (2, 0, 0, 1), giving 13*2 + 16*1 = 42.
  EXPECT_EQ(out(3, 0), 13.0f * 2 + 16.0f);
  // The output may be an input.
  D3DXMATRIX c = a;
  // With the output aliased to the first input, the result must still match the separate-output
  // product byte for byte, so it cannot depend on writing into c while c is still being read.
  D3DXMatrixMultiply(&c, &c, &b);
  EXPECT_EQ(std::memcmp(&c, &out, sizeof c), 0);
}

TEST(D3DXMatrix, TransposeAndRotation) {
  D3DXMATRIX a = Matrix({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  D3DXMATRIX t;
  D3DXMatrixTranspose(&t, &a);
  for (UINT r = 0; r < 4; ++r)
    for (UINT c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), a(c, r));
  // Transposing in place must give the same bytes as the transpose made from the untouched a.
  D3DXMatrixTranspose(&a, &a);
  EXPECT_EQ(std::memcmp(&a, &t, sizeof a), 0);

  D3DXMATRIX rot;
  D3DXMatrixRotationZ(&rot, 3.14159265f / 2.0f);
  // The row vector (1, 0, 0, 1) turns into (0, 1, 0, 1).
  const float v[4] = {1, 0, 0, 1};
  float out[4] = {};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) out[c] += v[k] * rot.m[k][c];
  // A quarter turn about z sends the x axis to y; the tolerance absorbs the cosine of an inexact
  // pi/2 not being exactly 0.
  EXPECT_NEAR(out[0], 0.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.0f, 1e-6f);
  EXPECT_NEAR(out[2], 0.0f, 1e-6f);
  EXPECT_NEAR(out[3], 1.0f, 1e-6f);
}

// ---- Shader assembly ------------------------------------------------------------------

TEST(D3DXAssemble, GivesCodeOrAnErrorTextNamingTheLine) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* errors = nullptr;
  // The length comes from strlen, so the terminating zero is not part of the source passed in.
  ASSERT_EQ(D3DXAssembleShader(kTextLit, static_cast<UINT>(std::strlen(kTextLit)), nullptr, nullptr,
                               0, &code, &errors),
            D3D_OK);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(errors, nullptr);
  const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
  // The first token is the vertex shader 1.1 version token and the last is the end token; the
  // buffer size divided by 4 counts whole DWORDs.
  EXPECT_EQ(tokens[0], 0xFFFE0101u);
  EXPECT_EQ(tokens[code->GetBufferSize() / 4 - 1], 0x0000FFFFu);
  // A count of 0 after Release shows the caller held the only reference to the code buffer.
  EXPECT_EQ(code->Release(), 0u);

  const char* bad = "vs.1.1\ndcl_position v0\nm4x4 oPos, v0, c0\nfoo r0, v0\n";
  EXPECT_LT(D3DXAssembleShader(bad, static_cast<UINT>(std::strlen(bad)), nullptr, nullptr, 0, &code,
                               &errors),
            0);
  // code still held the released buffer's address, so this checks that a failed call writes null
  // into it.
  EXPECT_EQ(code, nullptr);
  ASSERT_NE(errors, nullptr);
  const char* text = static_cast<const char*>(errors->GetBufferPointer());
  // The error text is NUL-terminated and that NUL is counted in the buffer size.
  EXPECT_EQ(text[errors->GetBufferSize() - 1], '\0');
  EXPECT_STREQ(text, "line 4: unknown instruction 'foo'");
  errors->Release();
  // The error buffer is optional; defines are refused.
  EXPECT_LT(D3DXAssembleShader(bad, static_cast<UINT>(std::strlen(bad)), nullptr, nullptr, 0, &code,
                               nullptr),
            0);
  D3DXMACRO defines[] = {{"X", "1"}, {nullptr, nullptr}};
  // A non-empty define list is answered as an invalid call rather than as an assembly error.
  EXPECT_EQ(D3DXAssembleShader(kTextLine, static_cast<UINT>(std::strlen(kTextLine)), defines,
                               nullptr, 0, &code, nullptr),
            D3DERR_INVALIDCALL);
  // Only the given length is read.
  EXPECT_EQ(D3DXAssembleShader(kTextLine, 6, nullptr, nullptr, 0, &code, &errors), D3DXERR_INVALIDDATA);
  EXPECT_STREQ(static_cast<const char*>(errors->GetBufferPointer()),
               "line 1: the shader never writes oPos");
  errors->Release();
}

// ---- Textures from files -----------------------------------------------------------------

class D3DXTextureFile : public DeviceTest {
 protected:
  // Writes an RGB or RGBA image in the format its name gives.
  std::string WriteImage(const char* name, int w, int h, int comp, const std::vector<uint8_t>& px) {
    std::vector<uint8_t> bytes;
    // The extension is the text after the last dot, compared case-sensitively; an unrecognised one
    // leaves bytes empty, the expectation below fails and an empty file is still written.
    std::string ext = std::string(name).substr(std::string(name).rfind('.') + 1);
    if (ext == "png") bytes = EncodePng(w, h, comp, px);
    if (ext == "tga") bytes = EncodeTga(w, h, comp, px, true);
    if (ext == "bmp") bytes = EncodeBmp(w, h, comp, px);
    // EncodeJpeg always reads three bytes per pixel, so comp is ignored and px must be RGB for
    // .jpg names.
    if (ext == "jpg") bytes = EncodeJpeg(w, h, px, 95);
    EXPECT_FALSE(bytes.empty()) << name;
    // The file is placed in dir_, a fixture member, and its full path is returned for the loader.
    std::string path = dir_.Path(name);
    WriteFileBytes(path, bytes);
    return path;
  }

  // Level 0 texels of a texture.
  std::vector<uint32_t> Texels(IDirect3DTexture9* texture, UINT level = 0) {
    D3DSURFACE_DESC desc;
    // The level's description supplies width and height; the lock below covers the whole level
    // because the rectangle is null.
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked;
    EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    const uint32_t* p = static_cast<const uint32_t*>(locked.pBits);
    // Copies Width * Height 32-bit texels starting at pBits, taking rows back to back.
    std::vector<uint32_t> texels(p, p + static_cast<size_t>(desc.Width) * desc.Height);
    // Unlocked before returning, so the caller can lock the texture again or release it.
    texture->UnlockRect(level);
    return texels;
  }

  // Scratch folder for the files each test writes.
  TempDir dir_;
};

// A 4 x 2 image: red, green, blue, white / half-transparent grey, black,
// transparent yellow, opaque cyan (RGBA bytes).
const std::vector<uint8_t> kRgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255, 255, 255, 255, 255,
                                    128, 128, 128, 128, 0, 0,   0, 255, 255, 255, 0,   0,   0,   255, 255, 255};
// The same eight pixels as 0xAARRGGBB values in row order, which the lossless formats must
// reproduce exactly.
const uint32_t kArgb[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                           0x80808080u, 0xFF000000u, 0x00FFFF00u, 0xFF00FFFFu};

TEST_F(D3DXTextureFile, LosslessFormatsLoadExactlyWithAFullMipChain) {
  for (const char* name : {"image.png", "image.tga"}) {
    // Four components make the PNG colour type RGBA and give the TGA run-length packets an 8-bit
    // alpha.
    std::string path = WriteImage(name, 4, 2, 4, kRgba);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK) << name;
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 2u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    // 4 x 2 halves to 2 x 1 and then to 1 x 1, three levels in all.
    EXPECT_EQ(texture->GetLevelCount(), 3u);
    std::vector<uint32_t> texels = Texels(texture);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(texels[static_cast<size_t>(i)], kArgb[i]) << name << " " << i;
    // Level 1 averages 2 x 2 blocks: red, green, grey, black -> left texel.
    std::vector<uint32_t> level1 = Texels(texture, 1);
    ASSERT_EQ(level1.size(), 2u);
    // Red of red, green, grey and black sums to 383; adding 2 before dividing by 4 rounds 95.75 to
    // 96.
    EXPECT_EQ(Channel(level1[0], 2), (255 + 0 + 128 + 0 + 2) / 4);
    // Alpha of the same four texels: (255 + 255 + 128 + 255 + 2) / 4 = 223.
    EXPECT_EQ(Channel(level1[0], 3), (255 + 255 + 128 + 255 + 2) / 4);
    // Each texture must drop to no references before the next format is tried.
    EXPECT_EQ(texture->Release(), 0u);
  }
}

TEST_F(D3DXTextureFile, ImagesWithoutAlphaReadOpaque) {
  std::vector<uint8_t> rgb;
  // Keeps the first three bytes of each RGBA pixel, dropping alpha.
  for (size_t i = 0; i < kRgba.size(); i += 4) rgb.insert(rgb.end(), kRgba.begin() + i, kRgba.begin() + i + 3);
  for (const char* name : {"plain.bmp", "plain.jpg"}) {
    std::string path = WriteImage(name, 4, 2, 3, rgb);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK) << name;
    D3DSURFACE_DESC desc;
    texture->GetLevelDesc(0, &desc);
    // A file without alpha gives a format whose fourth byte is unused, yet every texel read back
    // must carry 255 there.
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8) << name;
    std::vector<uint32_t> texels = Texels(texture);
    for (uint32_t t : texels) EXPECT_EQ(Channel(t, 3), 255) << name;
    // JPEG is lossy: the colours come near.
    int tolerance = std::string(name) == "plain.jpg" ? 40 : 0;
    EXPECT_NEAR(Channel(texels[0], 2), 255, tolerance) << name;
    EXPECT_NEAR(Channel(texels[0], 1), 0, tolerance) << name;
    EXPECT_NEAR(Channel(texels[2], 0), 255, tolerance) << name;
    texture->Release();
  }
  // A 32-bit BMP whose fourth bytes are all 0 reads opaque as well.
  std::vector<uint8_t> zeroAlpha = kRgba;
  // Clears every fourth byte, the alpha of each pixel.
  for (size_t i = 3; i < zeroAlpha.size(); i += 4) zeroAlpha[i] = 0;
  // Written with comp 4, so the BMP stores 32 bits per pixel including those zero bytes.
  std::string path = WriteImage("zero_alpha.bmp", 4, 2, 4, zeroAlpha);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture), D3D_OK);
  // An all-zero fourth byte is read as absent alpha, not as fully transparent.
  for (uint32_t t : Texels(texture)) EXPECT_EQ(Channel(t, 3), 255);
  texture->Release();
}

TEST_F(D3DXTextureFile, SystemPathsAreMappedWithBackslashesAndAnyCase) {
  std::string path = WriteImage("Mixed.png", 4, 2, 4, kRgba);
  // Builds a Windows-style path, folder separators turned into backslashes and the name
  // upper-cased, so the load succeeds only if both separators and letter case are mapped to the
  // file written as Mixed.png.
  std::string windows = dir_.path() + "\\MIXED.PNG";
  std::replace(windows.begin(), windows.end(), '/', '\\');
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileA(device_, windows.c_str(), &texture), D3D_OK) << windows;
  texture->Release();
}

TEST_F(D3DXTextureFile, MissingAndBrokenFilesFailToLoad) {
  std::vector<uint8_t> png;
  {
    // Writes a valid PNG and keeps its bytes; the inner scope only limits p.
    std::string p = WriteImage("good.png", 4, 2, 4, kRgba);
    png = ReadFileBytes(p);
  }
  // Keeps the first half of the PNG, cutting it off inside its data.
  std::vector<uint8_t> truncated(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
  WriteFileBytes(dir_.Path("truncated.png"), truncated);
  WriteFileBytes(dir_.Path("empty.png"), {});
  // Eleven bytes of text under a .jpg name, with no JPEG signature.
  WriteFileBytes(dir_.Path("text.jpg"), {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
  // A valid header claiming a size above what textures may have.
  std::vector<uint8_t> wide(4097 * 4, 200);
  // A genuine 4097 x 1 PNG, so only the size limit can refuse it.
  WriteImage("wide.png", 4097, 1, 4, wide);
  for (const char* name : {"missing.png", "truncated.png", "empty.png", "text.jpg", "wide.png"}) {
    // A non-null sentinel: each failure must overwrite the out pointer with null.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(0x1);
    EXPECT_LT(D3DXCreateTextureFromFileA(device_, dir_.Path(name).c_str(), &texture), 0) << name;
    EXPECT_EQ(texture, nullptr) << name;
  }
  IDirect3DTexture9* texture = nullptr;
  // A null device or a null file name is an invalid call.
  EXPECT_EQ(D3DXCreateTextureFromFileA(nullptr, dir_.Path("good.png").c_str(), &texture),
            D3DERR_INVALIDCALL);
  EXPECT_EQ(D3DXCreateTextureFromFileA(device_, nullptr, &texture), D3DERR_INVALIDCALL);
}

// ---- DDS -------------------------------------------------------------------------------

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t v) {
  // Stores v little-endian at byte offset at; the vector must already be long enough.
  for (int i = 0; i < 4; ++i) (*out)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A DDS header for width x height; fourCC or (bit count and masks).
std::vector<uint8_t> DdsHeader(uint32_t width, uint32_t height, uint32_t fourCC, uint32_t bits = 0,
                               uint32_t r = 0, uint32_t g = 0, uint32_t b = 0, uint32_t a = 0) {
  // 128 bytes: the 4-byte magic plus the 124-byte header, every field not set below left zero.
  std::vector<uint8_t> h(128, 0);
  std::memcpy(h.data(), "DDS ", 4);
  Put32(&h, 4, 124);
  // Flags for caps, height, width and pixel format, the fields this header fills in.
  Put32(&h, 8, 0x1 | 0x2 | 0x4 | 0x1000);
  Put32(&h, 12, height);
  Put32(&h, 16, width);
  // Offset 76 starts the 32-byte pixel format: size, flags, four-character code, bit count and
  // four masks.
  Put32(&h, 76, 32);
  if (fourCC) {
    // 0x4 marks a four-character code; the other branch sets 0x40 for RGB masks and adds 0x1 when
    // an alpha mask is given.
    Put32(&h, 80, 0x4);
    Put32(&h, 84, fourCC);
  } else {
    Put32(&h, 80, 0x40 | (a ? 0x1 : 0));
    Put32(&h, 88, bits);
    Put32(&h, 92, r);
    Put32(&h, 96, g);
    Put32(&h, 100, b);
    Put32(&h, 104, a);
  }
  // Caps word marking a plain texture.
  Put32(&h, 108, 0x1000);
  return h;
}

class D3DXDds : public D3DXTextureFile {
 protected:
  // Each file gets a name of its own: decoded images are kept by name, size
  // and modification time, and two writes may share a time stamp.
  IDirect3DTexture9* Load(const std::vector<uint8_t>& file, HRESULT expected = D3D_OK) {
    // files_ makes each path unique: image0.dds, image1.dds and so on.
    const std::string path = dir_.Path("image" + std::to_string(files_++) + ".dds");
    WriteFileBytes(path, file);
    IDirect3DTexture9* texture = nullptr;
    // Only success or failure is compared, so E_FAIL stands for any negative result; the texture,
    // or null, goes back to the caller to check and release.
    EXPECT_EQ(D3DXCreateTextureFromFileA(device_, path.c_str(), &texture) >= 0, expected >= 0);
    return texture;
  }
  int files_ = 0;
};

TEST_F(D3DXDds, Dxt1BlocksDecodeWithTheirTransparentColour) {
  // One 4 x 4 block: colour 0 pure red (0xF800), colour 1 pure blue
  // (0x001F); c0 > c1 gives four colours. A second block with c0 <= c1
  // uses index 3 as transparent black.
  std::vector<uint8_t> file = DdsHeader(8, 4, D3DFMT_DXT1);
  const uint8_t opaque[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};  // indices 0,1,2,3 per row
  const uint8_t cutout[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0x00, 0x00, 0x00};  // row 0 index 3, rest 0
  file.insert(file.end(), opaque, opaque + 8);
  file.insert(file.end(), cutout, cutout + 8);
  IDirect3DTexture9* texture = Load(file);
  ASSERT_NE(texture, nullptr);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 8u);
  EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  std::vector<uint32_t> t = Texels(texture);
  EXPECT_EQ(t[0], 0xFFFF0000u);
  EXPECT_EQ(t[1], 0xFF0000FFu);
  // Index 2 in four-colour mode is (2 * c0 + c1) / 3: red 2 * 255 / 3 = 170 (0xAA), blue 255 / 3 =
  // 85 (0x55).
  EXPECT_EQ(t[2], 0xFFAA0055u);  // two thirds red
  EXPECT_EQ(t[3], 0xFF5500AAu);
  // Texel 4 is row 0, column 0 of the second block, where index 3 means transparent black in
  // three-colour mode.
  EXPECT_EQ(t[4], 0x00000000u);  // transparent black
  // Texels come back as full 8-wide rows, so row 1 starts at 8 and the second block's row 1 at 12.
  EXPECT_EQ(t[8], 0xFFFF0000u);   // second row of the first block: c0
  EXPECT_EQ(t[12], 0xFF0000FFu);  // second row of the second block: its c0
  texture->Release();
}

TEST_F(D3DXDds, Dxt3AndDxt5CarryAlpha) {
  const uint8_t color[8] = {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // white everywhere
  // DXT3: explicit 4-bit alpha, first texel 0xF, second 0x8, rest 0.
  std::vector<uint8_t> dxt3 = DdsHeader(4, 4, D3DFMT_DXT3);
  // The first byte holds texel 0 in its low nibble and texel 1 in its high nibble; a nibble n
  // widens to n * 17, so 0x8 gives 0x88.
  const uint8_t alpha3[8] = {0x8F, 0, 0, 0, 0, 0, 0, 0};
  dxt3.insert(dxt3.end(), alpha3, alpha3 + 8);
  // DXT3 and DXT5 blocks are 16 bytes: 8 of alpha first, then 8 of colour laid out as in DXT1.
  dxt3.insert(dxt3.end(), color, color + 8);
  IDirect3DTexture9* texture = Load(dxt3);
  ASSERT_NE(texture, nullptr);
  std::vector<uint32_t> t = Texels(texture);
  EXPECT_EQ(t[0], 0xFFFFFFFFu);
  EXPECT_EQ(t[1], 0x88FFFFFFu);
  EXPECT_EQ(t[2], 0x00FFFFFFu);
  texture->Release();
  // DXT5: alpha 0 = 255, alpha 1 = 0 (eight-step ramp); texel 0 index 0,
  // texel 1 index 1, texel 2 index 2 (6/7 of 255).
  std::vector<uint8_t> dxt5 = DdsHeader(4, 4, D3DFMT_DXT5);
  // After the two endpoints come 3-bit indices from the lowest bit up: 0x88 is 10001000, so texel
  // 0 gets 000, texel 1 gets 001 and texel 2 gets 010, its top bit taken from the next, zero,
  // byte.
  const uint8_t alpha5[8] = {255, 0, 0x88, 0, 0, 0, 0, 0};  // indices 0, 1, 2 in the first bits
  dxt5.insert(dxt5.end(), alpha5, alpha5 + 8);
  dxt5.insert(dxt5.end(), color, color + 8);
  texture = Load(dxt5);
  ASSERT_NE(texture, nullptr);
  t = Texels(texture);
  EXPECT_EQ(Channel(t[0], 3), 255);
  EXPECT_EQ(Channel(t[1], 3), 0);
  // Index 2 on the eight-step ramp is (6 * 255 + 1 * 0) / 7 = 218.57, rounded to 219 by the + 3.
  EXPECT_EQ(Channel(t[2], 3), (6 * 255 + 3) / 7);
  texture->Release();
}

TEST_F(D3DXDds, UncompressedPixelsFollowTheirMasks) {
  // A 2 x 1 image whose masks match A8R8G8B8.
  std::vector<uint8_t> argb = DdsHeader(2, 1, 0, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u);
  const uint8_t px32[8] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
  argb.insert(argb.end(), px32, px32 + 8);
  IDirect3DTexture9* texture = Load(argb);
  ASSERT_NE(texture, nullptr);
  std::vector<uint32_t> t = Texels(texture);
  // Pixel bytes are little-endian, so 10 20 30 40 form 0x40302010, which the masks map unchanged.
  EXPECT_EQ(t[0], 0x40302010u);
  EXPECT_EQ(t[1], 0x80706050u);
  texture->Release();
  // 24-bit BGR, no alpha: opaque.
  std::vector<uint8_t> rgb = DdsHeader(2, 1, 0, 24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu);
  const uint8_t px24[6] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06};
  rgb.insert(rgb.end(), px24, px24 + 6);
  texture = Load(rgb);
  ASSERT_NE(texture, nullptr);
  t = Texels(texture);
  // Three bytes per pixel, lowest first: blue 01, green 02, red 03, with alpha filled in as 0xFF.
  EXPECT_EQ(t[0], 0xFF030201u);
  EXPECT_EQ(t[1], 0xFF060504u);
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
  texture->Release();
  // 16-bit 565 white.
  std::vector<uint8_t> r565 = DdsHeader(1, 1, 0, 16, 0xF800u, 0x07E0u, 0x001Fu);
  r565.push_back(0xFF);
  r565.push_back(0xFF);
  texture = Load(r565);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(Texels(texture)[0], 0xFFFFFFFFu);
  texture->Release();
}

TEST_F(D3DXDds, MalformedFilesAreRefused) {
  // A valid 4 x 4 DXT1 file, the header plus one zero 8-byte block, loaded first so that each case
  // below differs from a known-good file by one change.
  std::vector<uint8_t> good = DdsHeader(4, 4, D3DFMT_DXT1);
  good.resize(good.size() + 8, 0);
  IDirect3DTexture9* texture = Load(good);
  ASSERT_NE(texture, nullptr);
  texture->Release();
  struct Case {
    const char* what;
    // Edits its copy of the good file in place.
    void (*change)(std::vector<uint8_t>*);
  } cases[] = {
      {"header size", [](std::vector<uint8_t>* f) { Put32(f, 4, 100); }},
      {"pixel format size", [](std::vector<uint8_t>* f) { Put32(f, 76, 0); }},
      {"no width flag", [](std::vector<uint8_t>* f) { Put32(f, 8, 0x1 | 0x2 | 0x1000); }},
      {"zero width", [](std::vector<uint8_t>* f) { Put32(f, 16, 0); }},
      {"huge height", [](std::vector<uint8_t>* f) { Put32(f, 12, 0x40000000u); }},
      {"too many mip levels",
       [](std::vector<uint8_t>* f) {
         // Adds the mip-count flag and claims 9 levels, more than the 3 a 4 x 4 image has.
         Put32(f, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000);
         Put32(f, 28, 9);
       }},
      {"unknown four-character code", [](std::vector<uint8_t>* f) { Put32(f, 84, 0x31545844u + 0x100); }},
      {"data cut short", [](std::vector<uint8_t>* f) { f->resize(f->size() - 1); }},
      {"larger than the data", [](std::vector<uint8_t>* f) { Put32(f, 16, 8); }},
      {"volume texture", [](std::vector<uint8_t>* f) { Put32(f, 8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x800000); }},
      {"cut inside the header", [](std::vector<uint8_t>* f) { f->resize(60); }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of good.
    std::vector<uint8_t> file = good;
    c.change(&file);
    // Every case must fail and yield no texture.
    EXPECT_EQ(Load(file, E_FAIL), nullptr) << c.what;
  }
  // The red mask shares its low byte with the blue mask, so two channels overlap.
  std::vector<uint8_t> badMask = DdsHeader(1, 1, 0, 32, 0x00FF00FFu, 0x0000FF00u, 0x000000FFu);
  badMask.resize(badMask.size() + 4, 0);
  EXPECT_EQ(Load(badMask, E_FAIL), nullptr);
}

// ---- Screenshots ---------------------------------------------------------------------------

using D3DXScreenshot = DeviceTest;

TEST_F(D3DXScreenshot, FrontBufferSavedAsBmpReadsBackByteForByte) {
  // A frame with four coloured quarters, presented, captured and saved.
  const D3DRECT quarters[4] = {{0, 0, 32, 32}, {32, 0, 64, 32}, {0, 32, 32, 64}, {32, 32, 64, 64}};
  // The third colour has alpha 0; the 24-bit BMP drops alpha, so only its colour bytes matter.
  const uint32_t colors[4] = {0xFF102030u, 0xFF405060u, 0x00708090u, 0xFFA0B0C0u};
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(device_->Clear(1, &quarters[i], D3DCLEAR_TARGET, colors[i], 1.0f, 0), D3D_OK);
  ASSERT_EQ(device_->EndScene(), D3D_OK);
  ASSERT_EQ(device_->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(device_->GetDisplayMode(0, &mode), D3D_OK);
  IDirect3DSurface9* shot = nullptr;
  // GetFrontBufferData writes into an A8R8G8B8 system-memory surface sized to the display mode.
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_SYSTEMMEM, &shot, nullptr),
            D3D_OK);
  ASSERT_EQ(device_->GetFrontBufferData(0, shot), D3D_OK);
  TempDir dir;
  // The save gets a Windows-style path with backslashes, into a subfolder that must exist
  // beforehand.
  std::string path = dir.path() + "\\Screenshots\\shot.bmp";
  ASSERT_TRUE(std::filesystem::create_directory(dir.Path("Screenshots")));
  std::replace(path.begin(), path.end(), '/', '\\');
  ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, shot, nullptr, nullptr), D3D_OK);
  shot->Release();

  // The file expected: 54-byte headers, then bottom-up rows of blue, green,
  // red bytes, each row 1024 x 3 bytes (already a multiple of 4).
  std::vector<uint8_t> expected;
  auto put16 = [&](uint32_t v) {
    expected.push_back(static_cast<uint8_t>(v));
    expected.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // The expected file assumes a 1024 x 768 display mode; 1024 * 3 = 3072 bytes per row needs no
  // padding.
  const uint32_t imageBytes = 1024 * 3 * 768;
  expected.push_back('B');
  expected.push_back('M');
  // File header: signature, file size, a reserved word, then offset 54 to the pixels.
  put32(54 + imageBytes);
  put32(0);
  put32(54);
  // Info header: size 40, width, positive height (so rows run bottom-up), 1 plane, 24 bits, no
  // compression, image size, 2835 pixels per metre each way, no palette counts.
  put32(40);
  put32(1024);
  put32(768);
  put16(1);
  put16(24);
  put32(0);
  put32(imageBytes);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  // Rows from the bottom up: only the top-left 64 x 64 holds the quarters and everything else
  // stays black (c = 0).
  for (int y = 767; y >= 0; --y)
    for (int x = 0; x < 1024; ++x) {
      uint32_t c = 0;
      // The quarter index is 2 for the lower half plus 1 for the right half, matching the order of
      // quarters.
      if (x < 64 && y < 64) c = colors[(y >= 32 ? 2 : 0) + (x >= 32 ? 1 : 0)];
      // Low byte blue, then green, then red.
      expected.push_back(static_cast<uint8_t>(c));
      expected.push_back(static_cast<uint8_t>(c >> 8));
      expected.push_back(static_cast<uint8_t>(c >> 16));
    }
  // Read back through a forward-slash path to the same file.
  std::vector<uint8_t> written = ReadFileBytes(dir.Path("Screenshots/shot.bmp"));
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected);
}

// A screenshot replaces a file of its name only when the picture is whole
// and on disk: on a full disk the save fails and the old picture stays
// byte for byte, with nothing left beside it.
TEST_F(D3DXScreenshot, AFullDiskKeepsTheOldPicture) {
  TempDir dir;
  const std::string shots = dir.Path("Screenshots");
  ASSERT_TRUE(std::filesystem::create_directory(shots));
  // Mounts a small file system over the Screenshots folder; the test is skipped with the given
  // reason when that fails.
  mvtest::SmallFileSystem disk(shots);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::vector<uint8_t> old = {'B', 'M', 'o', 'l', 'd'};
  WriteFileBytes(dir.Path("Screenshots/shot.bmp"), old);
  // The old picture is written first, then the disk is filled so the new save cannot complete.
  ASSERT_TRUE(disk.Fill());
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface, nullptr),
            D3D_OK);
  EXPECT_LT(D3DXSaveSurfaceToFileA(dir.Path("Screenshots/shot.bmp").c_str(), D3DXIFF_BMP, surface, nullptr, nullptr),
            0);
  surface->Release();
  // The old five bytes must survive unchanged.
  EXPECT_TRUE(ReadFileBytes(dir.Path("Screenshots/shot.bmp")) == old);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // The sorted names must be exactly .filler and shot.bmp, so the failed save leaves no partial or
  // temporary file beside them.
  EXPECT_EQ(names, (std::vector<std::string>{".filler", "shot.bmp"}));
}

TEST_F(D3DXScreenshot, SavingChecksItsArguments) {
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device_->CreateOffscreenPlainSurface(3, 2, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &surface,
                                                 nullptr),
            D3D_OK);
  TempDir dir;
  // A PNG save is answered as an invalid call.
  EXPECT_EQ(D3DXSaveSurfaceToFileA(dir.Path("a.png").c_str(), D3DXIFF_PNG, surface, nullptr, nullptr),
            D3DERR_INVALIDCALL);
  // Right edge 4 lies beyond the 3-pixel width.
  RECT outside = {0, 0, 4, 2};
  EXPECT_EQ(D3DXSaveSurfaceToFileA(dir.Path("a.bmp").c_str(), D3DXIFF_BMP, surface, nullptr, &outside),
            D3DERR_INVALIDCALL);
  // A folder that does not exist makes the save fail with a negative result.
  EXPECT_LT(D3DXSaveSurfaceToFileA(dir.Path("no/such/folder/a.bmp").c_str(), D3DXIFF_BMP, surface,
                                   nullptr, nullptr),
            0);
  // A 3-pixel row pads to 12 bytes; a rectangle saves just that part.
  RECT part = {1, 0, 3, 1};
  ASSERT_EQ(D3DXSaveSurfaceToFileA(dir.Path("part.bmp").c_str(), D3DXIFF_BMP, surface, nullptr, &part),
            D3D_OK);
  // The 2 x 1 part is 6 pixel bytes, padded to 8.
  EXPECT_EQ(ReadFileBytes(dir.Path("part.bmp")).size(), 54u + 8u);
  ASSERT_EQ(D3DXSaveSurfaceToFileA(dir.Path("all.bmp").c_str(), D3DXIFF_BMP, surface, nullptr, nullptr),
            D3D_OK);
  // The full 3 x 2 surface has two 9-byte rows, each padded to 12.
  EXPECT_EQ(ReadFileBytes(dir.Path("all.bmp")).size(), 54u + 2u * 12u);
  surface->Release();
}

}  // namespace
}  // namespace d3d9test
