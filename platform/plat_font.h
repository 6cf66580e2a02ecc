// plat_font: finding the file of an installed font from a family name, as a
// desktop names its fonts ("Arial", "Times New Roman"). fontconfig answers:
// a face of that family, or a metric-compatible stand-in that fontconfig
// itself offers for it (Liberation Sans for Arial), so that text laid out for
// the named font keeps its widths. A name fontconfig knows nothing about finds
// nothing, rather than the desktop's default face.
// Needs: fontconfig.
#pragma once

// Writes the path of a scalable font file for the family into pathOut (at
// most pathSize - 1 characters) and returns 1; 0 when no installed face
// stands for the family or the path does not fit. A null or empty family
// finds nothing.
int platFindFontFile(const char *family, char *pathOut, int pathSize);
