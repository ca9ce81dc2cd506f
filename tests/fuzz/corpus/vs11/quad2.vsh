vs_1_1
dcl_position v0
dcl_normal v1
dcl_color0 v2
dcl_texcoord0 v8
m4x4 oPos, v0, c0
dp3  r0, v1, c11
mul  oD0, r0.x, v2
mov oT0, v8
