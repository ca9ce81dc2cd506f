wall
textures/fuzz/wall
{
	{
		map textures/fuzz/wall.tga
	}
}

textures/fuzz/floor
{
}
