// The shader texts of the built-in effects, in the order of their ids.
#pragma once
#include <cstdint>

// The built-in effects, in registration order (their ids 0 to 3).
struct MvD3DDefaultEffect {
  const char* name;
  uint32_t passFlags;
  const char* shaderText;
};
enum : int { MV_D3D_DEFAULT_EFFECTS = 4 };
extern const MvD3DDefaultEffect kMvD3DDefaultEffects[MV_D3D_DEFAULT_EFFECTS];
