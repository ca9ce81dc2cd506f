// The vertex layout a vertex shader text declares with its dcl_ lines.
#pragma once
#include "platform/d3d9/d3d9_types.h"

// At most six elements and the end marker.
enum : int { MV_D3D_MAX_DECL_ELEMENTS = 7 };

// Fills elements with the stream-0 layout of a shader text: position
// (4-float transformed when "dcl_position0" occurs, else 3-float when
// "dcl_position" occurs), normal, colour, texture set 0, texture set 1, in
// this fixed order, each present when its keyword occurs anywhere in the
// text, and the end marker. Returns the element count without the marker.
int MvD3DBuildVertexElements(const char* text, D3DVERTEXELEMENT9 (&elements)[MV_D3D_MAX_DECL_ELEMENTS]);
