// plat_font: finding the file of an installed font by name. A name may name
// a file in the font folders that fontconfig lists ("DejaVuSans" for
// ".../DejaVuSans.ttf"), or a family as a desktop names its fonts (the
// common sans-serif and serif families of office documents); for a family
// fontconfig answers with a face of that family or a metric-compatible
// stand-in that it itself offers (Liberation Sans for the sans-serif one),
// so that text laid out for the named font keeps its widths.
// A name fontconfig knows nothing about finds nothing, rather than the
// desktop's default face.
// Needs: fontconfig, plat_fs (the regular-file check).
#pragma once

// Looks in each folder, in order, for name + ".ttf" and writes the path of
// the first that is a regular file (or a link to one) into pathOut (at most
// pathSize - 1 characters); 1, or 0 when none is or the path does not fit. A
// null or empty name, or one holding "/" or "..", finds nothing: the file
// stays inside the folder.
int platFindFontInFolders(const char *name, const char *const *folders, int folderCount,
                          char *pathOut, int pathSize);

// The same in the font folders that fontconfig lists: the configured ones
// and every folder below them that it scanned, so a font in a sub-folder
// (truetype/dejavu/) is found at whatever depth fontconfig itself looks.
int platFindSystemFontFile(const char *name, char *pathOut, int pathSize);

// Writes the path of a scalable font file for the family into pathOut (at
// most pathSize - 1 characters) and returns 1; 0 when no installed face
// stands for the family or the path does not fit. A null or empty family
// finds nothing.
int platFindFontFile(const char *family, char *pathOut, int pathSize);
