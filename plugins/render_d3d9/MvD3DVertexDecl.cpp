// Vertex declarations from the dcl_ lines of vs.1.1 shader texts.
#include "plugins/render_d3d9/MvD3DVertexDecl.h"

#include <cstring>

// Builds a stream-0 vertex layout by checking a shader text for six dcl_ keywords, in a fixed
// order. Each keyword that occurs adds one element. Elements are packed back to back, so each
// offset is the sum of the byte sizes before it. There are six candidates at most, so the end
// marker at elements[count] always fits in the seven-slot array.
int MvD3DBuildVertexElements(const char* text, D3DVERTEXELEMENT9 (&elements)[MV_D3D_MAX_DECL_ELEMENTS]) {
  struct Candidate {
    bool present;
    BYTE type;
    BYTE usage;
    BYTE usageIndex;
    WORD bytes;
  };
  // A null text is read as empty, which gives a count of 0 and only the end marker.
  const char* source = text ? text : "";
  // "dcl_position0" also contains "dcl_position", so the 3-float row checks !transformed to keep
  // the two position rows exclusive.
  const bool transformed = std::strstr(source, "dcl_position0") != nullptr;
  const Candidate candidates[] = {
      {transformed, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0, 16},
      {!transformed && std::strstr(source, "dcl_position") != nullptr, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION,
       0, 12},
      {std::strstr(source, "dcl_normal") != nullptr, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0, 12},
      {std::strstr(source, "dcl_color0") != nullptr, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0, 4},
      {std::strstr(source, "dcl_texcoord0") != nullptr, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0, 8},
      {std::strstr(source, "dcl_texcoord1") != nullptr, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1, 8},
  };
  int count = 0;
  WORD offset = 0;
  for (const Candidate& c : candidates) {
    if (!c.present) continue;
    elements[count++] = D3DVERTEXELEMENT9{0, offset, c.type, D3DDECLMETHOD_DEFAULT, c.usage, c.usageIndex};
    // Example: position, normal and texcoord0 give offsets 0, 12 and 24, and a count of 3.
    offset = static_cast<WORD>(offset + c.bytes);
  }
  elements[count] = D3DVERTEXELEMENT9 D3DDECL_END();
  return count;
}
