// Inspection of the test routines' per-device state, for the plug-in's own
// tests: the buffer each routine made, keyed by the routine's index in the
// device interface (0 NuDiffuse ... 8 NuBumpMapping).
#pragma once

class MvD3DRenDev;
class MvVertexBufferBase;

enum : int { MV_D3D_TEST_QUADS = 9 };

// The vertex buffer routine made for device; null before its first call.
MvVertexBufferBase* MvD3DTestQuadBuffer(const MvD3DRenDev* device, int routine);
