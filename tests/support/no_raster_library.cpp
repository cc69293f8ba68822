// A shared library under cairo's file name that holds none of its entry points: the graphics
// tests put it first on the loader's path to see every drawing fail cleanly without cairo.
extern "C" int zq_no_raster_entries(void) {
    return 0;
}
