vs.1.1
dcl_position v0
dcl_color0 v1
dcl_texcoord0 v8
m4x4 r0, v0, c4
m4x4 oPos, r0, c0
mov oD0, v1
mov oT0, v8
