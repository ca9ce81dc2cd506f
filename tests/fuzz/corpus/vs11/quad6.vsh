vs_1_1
dcl_position v0
dcl_color0 v1
dcl_normal v2
dcl_texcoord0 v3
m4x4 oPos, v0, c0
dp3  r0, v2, c12
mul  r1, r0, c11
mul r2, r0, v1
add oD0, r1, r2
add r3, v0, -c13
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3, r3, r3.w
m4x4 r4, r3, c4
mov  oT0, v3
mov  oT1, r4
