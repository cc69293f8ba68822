// A shared library under HarfBuzz's file name that holds none of its entry points: the platform
// tests put it first on the loader's path to see the font libraries' load fail as a whole.
extern "C" int zq_no_font_entries(void) {
    return 0;
}
