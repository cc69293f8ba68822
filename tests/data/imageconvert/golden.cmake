# Golden tests of imageconvert (tests/golden/golden.cmake describes the rows): a row's SCRIPT
# is the input picture here, HANDLER the format, and the leading options come before it. The
# summary line goes to the standard error because the picture goes to the standard output.
set(zq_d ${CMAKE_CURRENT_LIST_DIR})
set(zq_images ${CMAKE_CURRENT_LIST_DIR}/../images)
# A BMP's reserved fields are its hot spot; the writer takes the fewest bits for its colours.
zq_golden_tests_with(imageconvert imageconvert ${zq_d} "--hex" ""
    "bmp_to_bmp|hot.bmp|bmp|0|-"
    "bmp_to_rgba|hot.bmp|rgba|0|-"
    "bmp_to_ppm|hot.bmp|ppm|0|-"
    # "raw" without an order writes PPM.
    "raw_is_ppm|hot.bmp|raw|0|-"
    "xbm_to_mask|arrow.xbm|mask|0|-"
    "png_to_indexes|${zq_images}/palette.png|26|0|-"
    "png_to_bmp|${zq_images}/palette.png|bmp|0|-"
    "not_a_picture|words.txt|bmp|2|-")
# A NetPBM picture keeps a pixel opaque only where its mask file is white; the mask written
# beside an export has 1 bits where the pixels are opaque.
zq_golden_tests_with(imageconvert imageconvert ${zq_d}
    "--hex|--mask|${zq_d}/pic-mask.pbm|--write-mask|-" ""
    "ppm_masks|pic.ppm|argb|0|-")
# A palette reduces the pixels before they are written.
zq_golden_tests_with(imageconvert imageconvert ${zq_d} "--hex|--palette|custom:000000,ffffff" ""
    "custom_palette|pic.ppm|ppm|0|-")
