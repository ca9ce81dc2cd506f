open
textures/fuzz/open
{
{
}
