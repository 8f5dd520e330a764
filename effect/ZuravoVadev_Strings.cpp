/*
 * Holds the effect's string table as twelve fixed rows of id and text, and returns a row's text by
 * its position in the table.
 */
#include "effect/ZuravoVadev_Strings.h"

const TableString g_strs[kStringTableRows] = {
    {StrID_NONE, ""},
    {StrID_Name, "Orvand Star Filter"},
    {StrID_Description,
     "Plug-in for simulating optical star filters.\n"
     "Highlights grow rays in twelve star shapes, tinted by a spectral shift."},
    {3, "Channel"},
    {4, "RGB|Red|Green|Blue|(-|HLS|Hue|Lightness|Saturation|(-|YIQ|Luminance|In Phase "
        "Chrominance|Quadrature Chrominance|(-|Alpha"},
    {5, "Layer Controls"},
    {6, "Layer Opacity"},
    {7, "Layer Blend Ratio"},
    // The ids skip 8 and 9 here; rows are found by position, never by id.
    {10, "Error loading suite."},
    {11, "Error releasing suite."},
    {0, ""},
    {0, ""},
};

const char* GetStringPtr(int strNum) {
    // strNum must lie in 0..11 and indexes the array directly; position 8, for example, returns
    // the row whose id is 10.
    return g_strs[strNum].str;
}
