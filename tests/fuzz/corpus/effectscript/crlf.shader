pipe
// comment
textures/fuzz/pipe
{
	cull none
}
textures/fuzz/next
