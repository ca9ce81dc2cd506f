vs.1.1
dcl_position0 v0
dcl_color0 v1
dcl_texcoord0 v8
mov oPos,v0
mov oD0, v1
mov oT0, v8
