/* Preloaded into the sanitized game: libraries it loads at run time (the GL
 * driver, and what that driver loads) stay loaded until the process ends.
 * What they still hold at exit is then reachable through their globals and
 * is no leak, and a real report names their module instead of an unknown
 * one, so that the suppressions can tell the driver's leaks from ours. */
int dlclose(void* handle)
{
    (void)handle;
    return 0;
}
