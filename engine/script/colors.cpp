// The colour parser, the colour-name table and the two palettes.
#include "engine/script/colors.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "engine/script/number_scan.h"
#include "foundation/error.h"
#include "foundation/list.h"

namespace {

// The name is held in the row, not pointed to: the table is then constant data the loader
// does not relocate at every start. The longest name has 21 characters.
struct ColorName {
    // Room for 21 characters and the closing zero, which CompareCaseless and the strlen in
    // QVDisplayListColorNames both rely on. A longer literal does not compile, so a longer name
    // needs a larger array.
    char name[22];
    // The components are kept as bytes, 0 to 255, and widened to 16 bits when a row is found. With
    // byte-sized members throughout, a row takes 25 bytes and has no padding.
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Sorted caselessly by name, for the binary search.
const ColorName kColorNames[] = {
    {"AliceBlue", 239, 247, 255},
    {"AntiqueWhite", 250, 235, 215},
    {"AntiqueWhite1", 250, 235, 215},
    {"AntiqueWhite2", 233, 219, 200},
    {"AntiqueWhite3", 201, 189, 173},
    {"AntiqueWhite4", 136, 128, 117},
    {"Aquamarine", 67, 183, 186},
    {"Aquamarine1", 67, 183, 186},
    {"Aquamarine2", 62, 171, 173},
    {"Aquamarine3", 54, 147, 150},
    {"Aquamarine4", 37, 100, 101},
    {"Azure", 240, 255, 255},
    {"Azure1", 240, 255, 255},
    {"Azure2", 224, 238, 238},
    {"Azure3", 193, 205, 205},
    {"Azure4", 131, 139, 139},
    {"Beige", 245, 245, 220},
    {"Bisque", 255, 228, 196},
    {"Bisque1", 255, 228, 196},
    {"Bisque2", 238, 212, 183},
    {"Bisque3", 205, 183, 158},
    {"Bisque4", 139, 124, 107},
    {"Black", 0, 0, 0},
    {"BlanchedAlmond", 255, 235, 205},
    {"Blue", 0, 0, 255},
    {"Blue1", 0, 0, 255},
    {"Blue2", 0, 0, 238},
    {"Blue3", 0, 0, 205},
    {"Blue4", 0, 0, 139},
    {"BlueViolet", 138, 43, 226},
    {"Brown", 165, 42, 42},
    {"Brown1", 165, 42, 42},
    {"Brown2", 154, 39, 39},
    {"Brown3", 133, 34, 34},
    {"Brown4", 90, 23, 23},
    {"Burlywood", 222, 184, 135},
    {"Burlywood1", 222, 184, 135},
    {"Burlywood2", 207, 171, 126},
    {"Burlywood3", 178, 148, 109},
    {"Burlywood4", 121, 100, 74},
    {"CadetBlue", 95, 158, 160},
    {"CadetBlue1", 95, 158, 160},
    {"CadetBlue2", 89, 147, 149},
    {"CadetBlue3", 76, 127, 129},
    {"CadetBlue4", 52, 86, 87},
    {"Chartreuse", 127, 255, 0},
    {"Chartreuse1", 127, 255, 0},
    {"Chartreuse2", 118, 238, 0},
    {"Chartreuse3", 102, 205, 0},
    {"Chartreuse4", 69, 139, 0},
    {"Chocolate", 210, 105, 30},
    {"Chocolate1", 210, 105, 30},
    {"Chocolate2", 196, 98, 28},
    {"Chocolate3", 169, 84, 24},
    {"Chocolate4", 114, 57, 16},
    {"Coral", 255, 127, 80},
    {"Coral1", 255, 127, 80},
    {"Coral2", 238, 118, 75},
    {"Coral3", 205, 102, 64},
    {"Coral4", 139, 69, 44},
    {"CornflowerBlue", 100, 149, 237},
    {"CornSilk", 255, 248, 220},
    {"CornSilk1", 255, 248, 220},
    {"CornSilk2", 238, 231, 205},
    {"CornSilk3", 205, 199, 177},
    {"CornSilk4", 139, 135, 120},
    {"Cyan", 0, 255, 255},
    {"Cyan1", 0, 255, 255},
    {"Cyan2", 0, 238, 238},
    {"Cyan3", 0, 205, 205},
    {"Cyan4", 0, 139, 139},
    {"DarkBlue", 0, 0, 139},
    {"DarkCyan", 0, 139, 139},
    {"DarkGoldenrod", 184, 134, 11},
    {"DarkGoldenrod1", 184, 134, 11},
    {"DarkGoldenrod2", 171, 125, 10},
    {"DarkGoldenrod3", 148, 108, 9},
    {"DarkGoldenrod4", 100, 73, 6},
    {"DarkGray", 169, 169, 169},
    {"DarkGreen", 0, 100, 0},
    {"DarkKhaki", 189, 183, 107},
    {"DarkMagenta", 139, 0, 139},
    {"DarkOliveGreen", 85, 107, 47},
    {"DarkOliveGreen1", 85, 107, 47},
    {"DarkOliveGreen2", 79, 100, 44},
    {"DarkOliveGreen3", 68, 86, 38},
    {"DarkOliveGreen4", 46, 58, 26},
    {"DarkOrange", 255, 140, 0},
    {"DarkOrange1", 255, 140, 0},
    {"DarkOrange2", 238, 130, 0},
    {"DarkOrange3", 205, 113, 0},
    {"DarkOrange4", 139, 76, 0},
    {"DarkOrchid", 153, 50, 204},
    {"DarkOrchid1", 153, 50, 204},
    {"DarkOrchid2", 143, 47, 190},
    {"DarkOrchid3", 123, 40, 164},
    {"DarkOrchid4", 83, 27, 111},
    {"DarkRed", 139, 0, 0},
    {"DarkSalmon", 233, 150, 122},
    {"DarkSeaGreen", 143, 188, 143},
    {"DarkSeaGreen1", 143, 188, 143},
    {"DarkSeaGreen2", 133, 175, 133},
    {"DarkSeaGreen3", 115, 151, 115},
    {"DarkSeaGreen4", 78, 102, 78},
    {"DarkSlateBlue", 72, 61, 139},
    {"DarkSlateGray", 47, 79, 79},
    {"DarkSlateGray1", 47, 79, 79},
    {"DarkSlateGray2", 44, 74, 74},
    {"DarkSlateGray3", 38, 64, 64},
    {"DarkSlateGray4", 26, 43, 43},
    {"DarkTurquoise", 0, 206, 209},
    {"DarkViolet", 148, 0, 211},
    {"DeepPink", 255, 20, 147},
    {"DeepPink1", 255, 20, 147},
    {"DeepPink2", 238, 19, 137},
    {"DeepPink3", 205, 16, 118},
    {"DeepPink4", 139, 11, 80},
    {"DeepSkyBlue", 0, 191, 255},
    {"DeepSkyBlue1", 0, 191, 255},
    {"DeepSkyBlue2", 0, 178, 238},
    {"DeepSkyBlue3", 0, 154, 205},
    {"DeepSkyBlue4", 0, 104, 139},
    {"DimGray", 105, 105, 105},
    {"DodgerBlue", 30, 144, 255},
    {"DodgerBlue1", 30, 144, 255},
    {"DodgerBlue2", 28, 134, 238},
    {"DodgerBlue3", 24, 116, 205},
    {"DodgerBlue4", 16, 78, 139},
    {"Firebrick", 178, 34, 34},
    {"Firebrick1", 178, 34, 34},
    {"Firebrick2", 166, 32, 32},
    {"Firebrick3", 143, 27, 27},
    {"Firebrick4", 97, 19, 19},
    {"FloralWhite", 255, 250, 240},
    {"ForestGreen", 34, 139, 34},
    {"Gainsboro", 220, 220, 220},
    {"GhostWhite", 248, 248, 255},
    {"Gold", 255, 215, 0},
    {"Gold1", 255, 215, 0},
    {"Gold2", 238, 200, 0},
    {"Gold3", 205, 173, 0},
    {"Gold4", 139, 117, 0},
    {"Goldenrod", 218, 165, 32},
    {"Goldenrod1", 218, 165, 32},
    {"Goldenrod2", 203, 154, 30},
    {"Goldenrod3", 175, 133, 26},
    {"Goldenrod4", 119, 90, 17},
    {"Gray", 190, 190, 190},
    {"Gray0", 0, 0, 0},
    {"Gray1", 3, 3, 3},
    {"Gray10", 26, 26, 26},
    {"Gray100", 255, 255, 255},
    {"Gray11", 28, 28, 28},
    {"Gray12", 31, 31, 31},
    {"Gray13", 33, 33, 33},
    {"Gray14", 36, 36, 36},
    {"Gray15", 38, 38, 38},
    {"Gray16", 41, 41, 41},
    {"Gray17", 43, 43, 43},
    {"Gray18", 46, 46, 46},
    {"Gray19", 48, 48, 48},
    {"Gray2", 5, 5, 5},
    {"Gray20", 51, 51, 51},
    {"Gray21", 54, 54, 54},
    {"Gray22", 56, 56, 56},
    {"Gray23", 59, 59, 59},
    {"Gray24", 61, 61, 61},
    {"Gray25", 64, 64, 64},
    {"Gray26", 66, 66, 66},
    {"Gray27", 69, 69, 69},
    {"Gray28", 71, 71, 71},
    {"Gray29", 74, 74, 74},
    {"Gray3", 8, 8, 8},
    {"Gray30", 77, 77, 77},
    {"Gray31", 79, 79, 79},
    {"Gray32", 82, 82, 82},
    {"Gray33", 84, 84, 84},
    {"Gray34", 87, 87, 87},
    {"Gray35", 89, 89, 89},
    {"Gray36", 92, 92, 92},
    {"Gray37", 94, 94, 94},
    {"Gray38", 97, 97, 97},
    {"Gray39", 99, 99, 99},
    {"Gray4", 10, 10, 10},
    {"Gray40", 102, 102, 102},
    {"Gray41", 105, 105, 105},
    {"Gray42", 107, 107, 107},
    {"Gray43", 110, 110, 110},
    {"Gray44", 112, 112, 112},
    {"Gray45", 115, 115, 115},
    {"Gray46", 117, 117, 117},
    {"Gray47", 120, 120, 120},
    {"Gray48", 122, 122, 122},
    {"Gray49", 125, 125, 125},
    {"Gray5", 13, 13, 13},
    {"Gray50", 128, 128, 128},
    {"Gray51", 130, 130, 130},
    {"Gray52", 133, 133, 133},
    {"Gray53", 135, 135, 135},
    {"Gray54", 138, 138, 138},
    {"Gray55", 140, 140, 140},
    {"Gray56", 143, 143, 143},
    {"Gray57", 145, 145, 145},
    {"Gray58", 148, 148, 148},
    {"Gray59", 150, 150, 150},
    {"Gray6", 15, 15, 15},
    {"Gray60", 153, 153, 153},
    {"Gray61", 156, 156, 156},
    {"Gray62", 158, 158, 158},
    {"Gray63", 161, 161, 161},
    {"Gray64", 163, 163, 163},
    {"Gray65", 166, 166, 166},
    {"Gray66", 168, 168, 168},
    {"Gray67", 171, 171, 171},
    {"Gray68", 173, 173, 173},
    {"Gray69", 176, 176, 176},
    {"Gray7", 18, 18, 18},
    {"Gray70", 179, 179, 179},
    {"Gray71", 181, 181, 181},
    {"Gray72", 184, 184, 184},
    {"Gray73", 186, 186, 186},
    {"Gray74", 189, 189, 189},
    {"Gray75", 191, 191, 191},
    {"Gray76", 194, 194, 194},
    {"Gray77", 196, 196, 196},
    {"Gray78", 199, 199, 199},
    {"Gray79", 201, 201, 201},
    {"Gray8", 20, 20, 20},
    {"Gray80", 204, 204, 204},
    {"Gray81", 207, 207, 207},
    {"Gray82", 209, 209, 209},
    {"Gray83", 212, 212, 212},
    {"Gray84", 214, 214, 214},
    {"Gray85", 217, 217, 217},
    {"Gray86", 219, 219, 219},
    {"Gray87", 222, 222, 222},
    {"Gray88", 224, 224, 224},
    {"Gray89", 227, 227, 227},
    {"Gray9", 23, 23, 23},
    {"Gray90", 230, 230, 230},
    {"Gray91", 232, 232, 232},
    {"Gray92", 235, 235, 235},
    {"Gray93", 237, 237, 237},
    {"Gray94", 240, 240, 240},
    {"Gray95", 242, 242, 242},
    {"Gray96", 245, 245, 245},
    {"Gray97", 247, 247, 247},
    {"Gray98", 250, 250, 250},
    {"Gray99", 252, 252, 252},
    {"Green", 0, 255, 0},
    {"Green1", 0, 255, 0},
    {"Green2", 0, 238, 0},
    {"Green3", 0, 205, 0},
    {"Green4", 0, 139, 0},
    {"GreenYellow", 173, 255, 47},
    {"Honeydew", 240, 255, 240},
    {"Honeydew1", 240, 255, 240},
    {"Honeydew2", 224, 238, 224},
    {"Honeydew3", 193, 205, 193},
    {"Honeydew4", 131, 139, 131},
    {"HotPink", 255, 105, 180},
    {"HotPink1", 255, 105, 180},
    {"HotPink2", 238, 98, 168},
    {"HotPink3", 205, 84, 145},
    {"HotPink4", 139, 57, 98},
    {"IndianRed", 205, 92, 92},
    {"IndianRed1", 205, 92, 92},
    {"IndianRed2", 191, 86, 86},
    {"IndianRed3", 165, 74, 74},
    {"IndianRed4", 112, 50, 50},
    {"Ivory", 255, 255, 240},
    {"Ivory1", 255, 255, 240},
    {"Ivory2", 238, 238, 224},
    {"Ivory3", 205, 205, 193},
    {"Ivory4", 139, 139, 131},
    {"Khaki", 240, 230, 140},
    {"Khaki1", 240, 230, 140},
    {"Khaki2", 224, 214, 130},
    {"Khaki3", 193, 185, 113},
    {"Khaki4", 131, 125, 76},
    {"Lavender", 230, 230, 250},
    {"LavenderBlush", 255, 240, 245},
    {"LavenderBlush1", 255, 240, 245},
    {"LavenderBlush2", 238, 224, 228},
    {"LavenderBlush3", 205, 193, 197},
    {"LavenderBlush4", 139, 131, 134},
    {"LawnGreen", 124, 252, 0},
    {"LemonChiffon", 255, 250, 205},
    {"LemonChiffon1", 255, 250, 205},
    {"LemonChiffon2", 238, 233, 191},
    {"LemonChiffon3", 205, 201, 165},
    {"LemonChiffon4", 139, 136, 112},
    {"LightBlue", 173, 216, 230},
    {"LightBlue1", 173, 216, 230},
    {"LightBlue2", 161, 201, 214},
    {"LightBlue3", 139, 174, 185},
    {"LightBlue4", 94, 118, 125},
    {"LightCoral", 240, 128, 128},
    {"LightCyan", 224, 255, 255},
    {"LightCyan1", 224, 255, 255},
    {"LightCyan2", 209, 238, 238},
    {"LightCyan3", 180, 205, 205},
    {"LightCyan4", 122, 139, 139},
    {"LightGoldenrod", 238, 221, 130},
    {"LightGoldenrod1", 238, 221, 130},
    {"LightGoldenrod2", 222, 206, 121},
    {"LightGoldenrod3", 191, 178, 105},
    {"LightGoldenrod4", 130, 120, 71},
    {"LightGoldenrodYellow", 250, 250, 210},
    {"LightGray", 160, 159, 157},
    {"LightGreen", 144, 238, 144},
    {"LightPink", 255, 182, 193},
    {"LightPink1", 255, 182, 193},
    {"LightPink2", 238, 170, 180},
    {"LightPink3", 205, 146, 155},
    {"LightPink4", 139, 99, 105},
    {"LightSalmon", 255, 160, 122},
    {"LightSalmon1", 255, 160, 122},
    {"LightSalmon2", 238, 149, 114},
    {"LightSalmon3", 205, 129, 98},
    {"LightSalmon4", 139, 87, 66},
    {"LightSeaGreen", 32, 178, 170},
    {"LightSkyBlue", 135, 206, 250},
    {"LightSkyBlue1", 135, 206, 250},
    {"LightSkyBlue2", 126, 192, 233},
    {"LightSkyBlue3", 109, 166, 201},
    {"LightSkyBlue4", 74, 112, 136},
    {"LightSlateBlue", 132, 112, 255},
    {"LightSlateGray", 119, 136, 153},
    {"LightSteelBlue", 176, 196, 222},
    {"LightSteelBlue1", 176, 196, 222},
    {"LightSteelBlue2", 164, 183, 207},
    {"LightSteelBlue3", 142, 158, 178},
    {"LightSteelBlue4", 96, 107, 121},
    {"LightYellow", 255, 255, 224},
    {"LightYellow1", 255, 255, 224},
    {"LightYellow2", 238, 238, 209},
    {"LightYellow3", 205, 205, 180},
    {"LightYellow4", 139, 139, 122},
    {"LimeGreen", 50, 205, 50},
    {"Linen", 250, 240, 230},
    {"Magenta", 255, 0, 255},
    {"Magenta1", 255, 0, 255},
    {"Magenta2", 238, 0, 238},
    {"Magenta3", 205, 0, 205},
    {"Magenta4", 139, 0, 139},
    {"Maroon", 176, 48, 96},
    {"Maroon1", 176, 48, 96},
    {"Maroon2", 164, 45, 89},
    {"Maroon3", 142, 39, 77},
    {"Maroon4", 96, 26, 52},
    {"MediumAquamarine", 102, 205, 170},
    {"MediumBlue", 0, 0, 205},
    {"MediumForestGreen", 107, 142, 35},
    {"MediumGoldenrod", 234, 234, 173},
    {"MediumOrchid", 186, 85, 211},
    {"MediumOrchid1", 186, 85, 211},
    {"MediumOrchid2", 173, 79, 197},
    {"MediumOrchid3", 150, 68, 170},
    {"MediumOrchid4", 101, 46, 115},
    {"MediumPurple", 147, 112, 219},
    {"MediumPurple1", 147, 112, 219},
    {"MediumPurple2", 137, 104, 204},
    {"MediumPurple3", 118, 90, 176},
    {"MediumPurple4", 80, 61, 119},
    {"MediumSeaGreen", 60, 179, 113},
    {"MediumSlateBlue", 123, 104, 238},
    {"MediumSpringGreen", 0, 250, 154},
    {"MediumTurquoise", 72, 209, 204},
    {"MediumVioletRed", 199, 21, 133},
    {"MidnightBlue", 25, 25, 112},
    {"MintCream", 245, 255, 250},
    {"MistyRose", 255, 228, 225},
    {"MistyRose1", 255, 228, 225},
    {"MistyRose2", 238, 212, 210},
    {"MistyRose3", 205, 183, 181},
    {"MistyRose4", 139, 124, 123},
    {"Moccasin", 255, 228, 181},
    {"NavajoWhite", 255, 222, 173},
    {"NavajoWhite1", 255, 222, 173},
    {"NavajoWhite2", 238, 207, 161},
    {"NavajoWhite3", 205, 178, 139},
    {"NavajoWhite4", 139, 121, 94},
    {"Navy", 0, 0, 128},
    {"NavyBlue", 0, 0, 128},
    {"OldLace", 253, 245, 230},
    {"OliveDrab", 107, 142, 35},
    {"OliveDrab1", 107, 142, 35},
    {"OliveDrab2", 100, 132, 33},
    {"OliveDrab3", 86, 114, 28},
    {"OliveDrab4", 58, 77, 19},
    {"Orange", 255, 165, 0},
    {"Orange1", 255, 165, 0},
    {"Orange2", 238, 154, 0},
    {"Orange3", 205, 133, 0},
    {"Orange4", 139, 90, 0},
    {"OrangeRed", 255, 69, 0},
    {"OrangeRed1", 255, 69, 0},
    {"OrangeRed2", 238, 64, 0},
    {"OrangeRed3", 205, 55, 0},
    {"OrangeRed4", 139, 38, 0},
    {"Orchid", 218, 112, 214},
    {"Orchid1", 218, 112, 214},
    {"Orchid2", 203, 104, 199},
    {"Orchid3", 175, 90, 172},
    {"Orchid4", 119, 61, 117},
    {"PaleGoldenrod", 238, 232, 170},
    {"PaleGreen", 152, 251, 152},
    {"PaleGreen1", 152, 251, 152},
    {"PaleGreen2", 142, 234, 142},
    {"PaleGreen3", 122, 202, 122},
    {"PaleGreen4", 83, 137, 83},
    {"PaleTurquoise", 175, 238, 238},
    {"PaleTurquoise1", 175, 238, 238},
    {"PaleTurquoise2", 163, 222, 222},
    {"PaleTurquoise3", 141, 191, 191},
    {"PaleTurquoise4", 95, 130, 130},
    {"PaleVioletRed", 219, 112, 147},
    {"PaleVioletRed1", 219, 112, 147},
    {"PaleVioletRed2", 204, 104, 137},
    {"PaleVioletRed3", 176, 90, 118},
    {"PaleVioletRed4", 119, 61, 80},
    {"PapayaWhip", 255, 239, 213},
    {"PeachPuff", 255, 218, 185},
    {"PeachPuff1", 255, 218, 185},
    {"PeachPuff2", 238, 203, 172},
    {"PeachPuff3", 205, 175, 149},
    {"PeachPuff4", 139, 119, 101},
    {"Peru", 205, 133, 63},
    {"Pink", 255, 192, 203},
    {"Pink1", 255, 192, 203},
    {"Pink2", 238, 179, 189},
    {"Pink3", 205, 154, 163},
    {"Pink4", 139, 105, 111},
    {"Plum", 221, 160, 221},
    {"Plum1", 221, 160, 221},
    {"Plum2", 206, 149, 206},
    {"Plum3", 178, 129, 178},
    {"Plum4", 120, 87, 120},
    {"PowderBlue", 176, 224, 230},
    {"Purple", 160, 32, 240},
    {"Purple1", 160, 32, 240},
    {"Purple2", 149, 30, 224},
    {"Purple3", 129, 26, 193},
    {"Purple4", 87, 17, 131},
    {"Red", 255, 0, 0},
    {"Red1", 246, 34, 23},
    {"Red2", 238, 0, 0},
    {"Red3", 205, 0, 0},
    {"Red4", 126, 5, 23},
    {"RosyBrown", 188, 143, 143},
    {"RosyBrown1", 188, 143, 143},
    {"RosyBrown2", 175, 133, 133},
    {"RosyBrown3", 151, 115, 115},
    {"RosyBrown4", 102, 78, 78},
    {"RoyalBlue", 65, 105, 225},
    {"RoyalBlue1", 65, 105, 225},
    {"RoyalBlue2", 61, 98, 210},
    {"RoyalBlue3", 52, 84, 181},
    {"RoyalBlue4", 35, 57, 123},
    {"SaddleBrown", 139, 69, 19},
    {"Salmon", 250, 128, 114},
    {"Salmon1", 250, 128, 114},
    {"Salmon2", 233, 119, 106},
    {"Salmon3", 201, 103, 92},
    {"Salmon4", 136, 70, 62},
    {"SandyBrown", 244, 164, 96},
    {"SeaGreen", 46, 139, 87},
    {"SeaGreen1", 46, 139, 87},
    {"SeaGreen2", 43, 130, 81},
    {"SeaGreen3", 37, 112, 70},
    {"SeaGreen4", 25, 76, 47},
    {"Seashell", 255, 245, 238},
    {"Seashell1", 255, 245, 238},
    {"Seashell2", 238, 228, 222},
    {"Seashell3", 205, 197, 191},
    {"Seashell4", 139, 134, 130},
    {"Sienna", 160, 82, 45},
    {"Sienna1", 160, 82, 45},
    {"Sienna2", 149, 76, 42},
    {"Sienna3", 129, 66, 36},
    {"Sienna4", 87, 45, 25},
    {"SkyBlue", 135, 206, 235},
    {"SkyBlue1", 135, 206, 235},
    {"SkyBlue2", 126, 192, 219},
    {"SkyBlue3", 109, 166, 189},
    {"SkyBlue4", 74, 112, 128},
    {"SlateBlue", 106, 90, 205},
    {"SlateBlue1", 106, 90, 205},
    {"SlateBlue2", 99, 84, 191},
    {"SlateBlue3", 85, 72, 165},
    {"SlateBlue4", 58, 49, 112},
    {"SlateGray", 112, 128, 144},
    {"SlateGray1", 112, 128, 144},
    {"SlateGray2", 104, 119, 134},
    {"SlateGray3", 90, 103, 116},
    {"SlateGray4", 61, 70, 78},
    {"Snow", 255, 250, 250},
    {"Snow1", 255, 250, 250},
    {"Snow2", 238, 233, 233},
    {"Snow3", 205, 201, 201},
    {"Snow4", 139, 136, 136},
    {"SpringGreen", 0, 255, 127},
    {"SpringGreen1", 0, 255, 127},
    {"SpringGreen2", 0, 238, 118},
    {"SpringGreen3", 0, 205, 102},
    {"SpringGreen4", 0, 139, 69},
    {"SteelBlue", 70, 130, 180},
    {"SteelBlue1", 70, 130, 180},
    {"SteelBlue2", 65, 121, 168},
    {"SteelBlue3", 56, 105, 145},
    {"SteelBlue4", 38, 71, 98},
    {"Tan", 210, 180, 140},
    {"Tan1", 210, 180, 140},
    {"Tan2", 196, 168, 130},
    {"Tan3", 169, 145, 113},
    {"Tan4", 114, 98, 76},
    {"Thistle", 216, 191, 216},
    {"Thistle1", 216, 191, 216},
    {"Thistle2", 201, 178, 201},
    {"Thistle3", 174, 154, 174},
    {"Thistle4", 118, 104, 118},
    {"Tomato", 255, 99, 71},
    {"Tomato1", 255, 99, 71},
    {"Tomato2", 238, 92, 66},
    {"Tomato3", 205, 80, 57},
    {"Tomato4", 139, 54, 39},
    {"Transparent", 21, 5, 23},
    {"Turquoise", 64, 224, 208},
    {"Turquoise1", 64, 224, 208},
    {"Turquoise2", 60, 209, 194},
    {"Turquoise3", 51, 180, 167},
    {"Turquoise4", 35, 122, 113},
    {"Violet", 238, 130, 238},
    {"VioletRed", 208, 32, 144},
    {"VioletRed1", 208, 32, 144},
    {"VioletRed2", 194, 30, 134},
    {"VioletRed3", 167, 26, 116},
    {"VioletRed4", 113, 17, 78},
    {"Wheat", 245, 222, 179},
    {"Wheat1", 245, 222, 179},
    {"Wheat2", 228, 207, 167},
    {"Wheat3", 197, 178, 144},
    {"Wheat4", 134, 121, 98},
    {"White", 255, 255, 255},
    {"WhiteSmoke", 245, 245, 245},
    {"Yellow", 255, 255, 0},
    {"Yellow1", 255, 255, 0},
    {"Yellow2", 238, 238, 0},
    {"Yellow3", 205, 205, 0},
    {"Yellow4", 139, 139, 0},
    {"YellowGreen", 154, 205, 50},
};

constexpr uint32_t kColorNameCount = sizeof kColorNames / sizeof kColorNames[0];
// A row that is added or lost by accident stops the build here, and an intended change has to
// update the number. The order is not checked: a row out of place compiles, but the binary search
// can then miss it or its neighbours.
static_assert(kColorNameCount == 552);

// Scales a byte to the 16-bit range by repeating it, since 257 is 0x101: 0 stays 0, 0x80 becomes
// 0x8080 and 255 becomes 65535, the full value. A plain shift by 8 would leave white at 0xFF00.
// Arguments must not exceed 255, or the cast cuts off the high bits.
QVColor Widen(uint32_t red, uint32_t green, uint32_t blue) {
    return QVColor{uint16_t(red * 257), uint16_t(green * 257), uint16_t(blue * 257)};
}

// ASCII caseless order, the table's order.
int CompareCaseless(const char* left, const char* right) {
    for (;; ++left, ++right) {
        // The cast to unsigned char is required, because tolower is undefined for negative values
        // other than EOF, and a plain char above 127 may be negative.
        int l = std::tolower(static_cast<unsigned char>(*left));
        int r = std::tolower(static_cast<unsigned char>(*right));
        // The loop ends at the first difference or when both strings end together. A string that
        // is a prefix of the other sorts first, as its zero is below any character: "Gray1"
        // against "gray10" gives 0 - 48. That is why the table runs Gray1, Gray10, Gray100,
        // Gray11, and not in numeric order.
        if (l != r || l == 0) return l - r;
    }
}

// Capital letters give -1 as well. This works because QVDisplayLookupColorName lowers the text
// before it reaches LookupHex.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// One group of 1 to 4 digits widened to 16 bits by repeating its bits.
uint16_t WidenGroup(const char* digits, uint32_t count) {
    // The digits must have passed LookupHex's check, as a -1 from HexDigit would turn into a huge
    // unsigned number here. Four digits give at most 0xFFFF, so the value fits the 16-bit result.
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value = value * 16 + uint32_t(HexDigit(digits[i]));
    // Repeating the digits maps the largest group of each length to 0xFFFF and zero to 0. "f"
    // becomes 0xFFFF, and "80" becomes 0x8080. Three digits do not divide 16 bits evenly, so the
    // first one is used again at the end: "abc" is 0xABC0 | 0xA, which is 0xABCA. Four digits are
    // used as they are.
    switch (count) {
        case 1:
            return uint16_t(value * 0x1111);
        case 2:
            return uint16_t(value * 0x101);
        case 3:
            return uint16_t((value << 4) | (value >> 8));
        default:
            return uint16_t(value);
    }
}

bool LookupHex(const char* digits, uint32_t count, QVColor& r_color) {
    // The digits must split into three equal groups of one to four. A lone "#" arrives with a
    // count of 0 and is refused here too.
    if (count != 3 && count != 6 && count != 9 && count != 12) return false;
    // The digits are checked in full before r_color is written, so a bad digit leaves the caller's
    // colour as it was.
    for (uint32_t i = 0; i < count; ++i)
        if (HexDigit(digits[i]) < 0) return false;
    // For "f80" the group is 1 and the parts are "f", "8" and "0", giving 0xFFFF, 0x8888 and 0.
    // "ff8800" has groups of 2 and gives the same colour.
    uint32_t group = count / 3;
    r_color = QVColor{WidenGroup(digits, group), WidenGroup(digits + group, group),
                      WidenGroup(digits + 2 * group, group)};
    return true;
}

// Longer than any name or "#" form, after white space is removed.
constexpr uint32_t kLongestColorText = 64;

}  // namespace

extern "C" {

// The index counts from 0, while the colour numbers in a script count from 1;
// QVDisplayParseColorAndName subtracts the one. The entries run from white at 0 through the cube,
// then the red, green, blue and grey ramps, to black at 255.
QVColor QVDisplayGetColorNumberEntry(uint32_t index) {
    static const uint8_t kCube[6] = {255, 204, 153, 102, 51, 0};
    // The ramps go down in steps of 17 but leave out 204, 153, 102 and 51. Those are cube levels,
    // so the ramps do not repeat colours that the cube already has.
    static const uint8_t kRamp[10] = {238, 221, 187, 170, 136, 119, 85, 68, 34, 17};
    // The index is read as a three-digit number in base 6, with red as the highest digit and blue
    // changing fastest. Index 100 is 2 * 36 + 4 * 6 + 4, so the levels are 153, 51 and 51. The
    // cube has 216 corners, but the test stops at 215: the last corner is black, which is moved to
    // the end of the palette.
    if (index < 215) return Widen(kCube[index / 36], kCube[(index / 6) % 6], kCube[index % 6]);
    // Each ramp has ten entries and starts at the limit of the test before it, so the subtracted
    // number must match that limit. Index 215 is red 238 and index 224 is red 17.
    if (index < 225) return Widen(kRamp[index - 215], 0, 0);
    if (index < 235) return Widen(0, kRamp[index - 225], 0);
    if (index < 245) return Widen(0, 0, kRamp[index - 235]);
    if (index < 255) return Widen(kRamp[index - 245], kRamp[index - 245], kRamp[index - 245]);
    // Index 255 is the black left out of the cube. Larger indexes get black too, so the index
    // needs no check by the caller.
    return Widen(0, 0, 0);
}

// The 256 entries are 10 fixed colours, a cube of 216, 20 greys and 10 more fixed colours. Unlike
// the colour-number table above, the cube here runs from dark to light and is present in full, so
// the two functions give different colours for the same index.
void QVDisplayGetPaletteColor(uint32_t index, QVColor& r_color) {
    static const uint32_t kFirst[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                        0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
    static const uint32_t kLast[10] = {0xFFF6F0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                       0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    static const uint8_t kCube[6] = {0x00, 0x33, 0x66, 0x99, 0xCC, 0xFF};
    // Black is the starting value, and an index of 256 or more passes through the branches below
    // and keeps it.
    uint32_t rgb = 0;
    if (index < 10) {
        rgb = kFirst[index];
    } else if (index < 226) {
        uint32_t k = index - 10;
        // The cube is again read in base 6 with blue fastest. Index 10 is black, index 11 is
        // 0x000033, index 46 (k = 36) is 0x330000, and index 225 (k = 215) is white.
        rgb = uint32_t(kCube[k / 36]) << 16 | uint32_t(kCube[(k / 6) % 6]) << 8 | kCube[k % 6];
    } else if (index < 246) {
        // The greys run from 16 at index 226 to 244 at index 245, so the value stays within a byte
        // and can be placed in the three parts without masking.
        uint32_t grey = 16 + 12 * (index - 226);
        rgb = grey << 16 | grey << 8 | grey;
    } else if (index < 256) {
        rgb = kLast[index - 246];
    }
    // Red needs no mask, because the values built above have no bits beyond the lowest 24.
    r_color = Widen(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Finds a colour by its name or "#" form; numbers and comma lists are left to
// QVDisplayParseColorAndName. r_color is written when a match is found and is otherwise unchanged,
// and a failed lookup returns false without raising an error.
bool QVDisplayLookupColorName(QVStringRef text, QVColor& r_color) {
    if (text == nullptr) return false;
    uint32_t length = QVStringGetLength(text);
    // The mark is looked for at the very first character. With a space before it, " #fff" is
    // treated as a name, becomes "#fff" after the space is dropped, and matches no row.
    bool hex = length != 0 && QVStringGetNativeCharAtIndex(text, 0) == '#';
    // Lower-cased, without white space (kept in a "#" form, where it fails).
    char name[kLongestColorText + 1];
    uint32_t used = 0;
    // In the "#" form the loop starts after the mark, so LookupHex gets the digits alone and used
    // is their count.
    for (uint32_t i = hex ? 1 : 0; i < length; ++i) {
        char c = QVStringGetNativeCharAtIndex(text, i);
        // This lets "Light Gray" and "light gray" both become "lightgray" and match the row
        // LightGray, since the table's names are written without spaces.
        if (!hex && std::isspace(static_cast<unsigned char>(c))) continue;
        // The test comes before the store, which keeps the last place of the array free for the
        // closing zero. White space that was skipped does not count towards the limit, so a widely
        // spaced name can still match.
        if (used == kLongestColorText) return false;
        // Adding 32 turns an ASCII capital into its small letter. Bytes outside A to Z are kept,
        // so accented letters are not folded.
        name[used++] = char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    name[used] = 0;
    if (hex) return LookupHex(name, used, r_color);
    // The rows still possible are those from low up to, but not including, high. The first probe
    // is row 276, and the 552 rows need at most ten comparisons. An empty name meets no equal row,
    // so the range shrinks to nothing and the lookup fails.
    uint32_t low = 0, high = kColorNameCount;
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        int order = CompareCaseless(kColorNames[middle].name, name);
        if (order == 0) {
            const ColorName& row = kColorNames[middle];
            r_color = Widen(row.red, row.green, row.blue);
            return true;
        }
        // A negative order means the probed row sorts before the name, so that row is ruled out
        // along with those before it. In the other case high takes middle itself, which is already
        // outside the range, so the range gets smaller on each pass and the loop ends.
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return false;
}

// Tries the text as numbers first and as a name or "#" form second. One number is a colour number,
// and three are red, green and blue. r_color changes on success alone.
bool QVDisplayParseColorAndName(QVStringRef text, QVColor& r_color, QVStringRef* r_name) {
    // The old name is dropped before anything is parsed, so *r_name must be null or a reference
    // the caller owns. It stays null after a failure and also after a numeric colour; a null
    // r_name means the caller does not want the name.
    if (r_name != nullptr && *r_name != nullptr) {
        QVValueRelease(*r_name);
        *r_name = nullptr;
    }
    if (text == nullptr) return false;
    uint32_t length = QVStringGetLength(text);
    // The nothrow form returns null when memory runs out, so that case becomes an engine error on
    // the next line instead of a C++ exception.
    std::unique_ptr<char[]> native(new (std::nothrow) char[length + 1]);
    if (native == nullptr) return QVErrorThrowOutOfMemory();
    if (length != 0) QVStringGetNativeChars(text, QVRange{0, length}, native.get());
    const char* cursor = native.get();
    uint32_t left = length;
    bool ok = false;
    // The scans share cursor and left, so each one carries on where the one before it stopped, and
    // left shows how much text remains. If this first scan fails, the text is not numeric and goes
    // on to the name lookup.
    int32_t first = QVTextScanInteger(cursor, left, ',', false, false, ok);
    if (ok) {
        if (left == 0) {
            // A colour number, 1 to 256.
            int32_t number = first < 1 ? 1 : first > 256 ? 256 : first;
            // Numbers outside 1 to 256 are moved to the nearest end: "0" gives the same white as
            // "1", and "300" the same black as "256". The clamp also keeps number - 1 from going
            // negative before the cast to unsigned.
            r_color = QVDisplayGetColorNumberEntry(uint32_t(number - 1));
            return true;
        }
        int32_t second = QVTextScanInteger(cursor, left, ',', false, false, ok);
        // Once the text has begun with a number, it is not tried as a name again. "255,0"
        // therefore fails here or at the third scan.
        if (!ok) return false;
        int32_t third = QVTextScanInteger(cursor, left, ',', false, false, ok);
        // Text left over after the third number makes the colour invalid, so a list of four
        // numbers is refused.
        if (!ok || left != 0) return false;
        // This is the same scaling as in Widen: "255,128,0" becomes 65535, 32896 and 0.
        r_color = QVColor{uint16_t(first * 257), uint16_t(second * 257), uint16_t(third * 257)};
        return true;
    }
    if (!QVDisplayLookupColorName(text, r_color)) return false;
    // The name handed back is the caller's own text, with its case and spacing, not the spelling
    // in the table. A "#" form is returned in the same way. The reference is retained, so the
    // caller has to release it.
    if (r_name != nullptr) *r_name = QVValueRetain(text);
    return true;
}

bool QVDisplayParseColor(QVStringRef text, QVColor& r_color) {
    return QVDisplayParseColorAndName(text, r_color, nullptr);
}

// Builds one string with the names in table order, separated by line feeds. That order is caseless
// but not numeric, so Gray100 comes before Gray11. The numbered variants are listed too.
bool QVDisplayListColorNames(QVStringRef& r_list) {
    QVListRef list = nullptr;
    if (!QVListCreateMutable('\n', list)) return false;
    bool ok = true;
    // The loop stops at the first append that fails, and ok then keeps the copy below from running
    // on an incomplete list.
    for (uint32_t i = 0; ok && i < kColorNameCount; ++i)
        ok = QVListAppendNativeChars(list, kColorNames[i].name, std::strlen(kColorNames[i].name));
    ok = ok && QVListCopyAsString(list, r_list);
    // The list is released on success and on failure alike, as r_list receives a string made from
    // it. When the result is false, this function has stored no string of its own in r_list before
    // the copy.
    QVValueRelease(list);
    return ok;
}

}  // extern "C"
