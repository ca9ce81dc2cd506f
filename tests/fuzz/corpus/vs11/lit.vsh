vs.1.1
dcl_position v0
dcl_normal v1
dcl_color0 v2
dcl_texcoord0 v8
m4x4 r0, v0, c4
m4x4 r1, r0, c0
mov oPos, r1
sub r1.xyz, c9, r0.xyz
dp3 r1, r1, r1
rsq r2, r1
rcp r2, r2
rcp r3, c10.x
mul r4, r2, r3
min r5.x, r4.x, c8.x
sub r5.xyz, c8.x, r5.x
mul r6.xyz, r5.xyz, c11.xyz
mov oD0.xyz, r6.xyz
mov oD0.w, c8.x
mov  oT0 , v8
