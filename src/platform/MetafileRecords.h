/*
 * Names the numeric record types of enhanced metafiles (32-bit EMR_ values) and Windows metafiles
 * (16-bit META_ function numbers). It also holds the signature, stock-object flag and header sizes
 * the parsers check. The values are fixed by the two file formats, so changing one makes records
 * of that type unrecognised.
 */
#pragma once
// Record types and fixed values of the two metafile forms: enhanced metafile records (EMR_) and
// Windows metafile functions (META_), with the few constants their records carry.

#include <cstdint>

namespace tessel::platform {

// Enhanced metafile record types.
constexpr uint32_t EMR_HEADER = 1;
// These records carry their points as 32-bit coordinates; the TO forms continue from the current
// position.
constexpr uint32_t EMR_POLYBEZIER = 2;
constexpr uint32_t EMR_POLYGON = 3;
constexpr uint32_t EMR_POLYLINE = 4;
constexpr uint32_t EMR_POLYBEZIERTO = 5;
constexpr uint32_t EMR_POLYLINETO = 6;
// The poly-poly forms give one point count per figure before the points.
constexpr uint32_t EMR_POLYPOLYLINE = 7;
constexpr uint32_t EMR_POLYPOLYGON = 8;
// These, EMR_SETMAPMODE and the two scale records are what MetafileMapping's Set and Scale methods
// model.
constexpr uint32_t EMR_SETWINDOWEXTEX = 9;
constexpr uint32_t EMR_SETWINDOWORGEX = 10;
constexpr uint32_t EMR_SETVIEWPORTEXTEX = 11;
constexpr uint32_t EMR_SETVIEWPORTORGEX = 12;
constexpr uint32_t EMR_SETBRUSHORGEX = 13;
// EMR_HEADER opens an enhanced metafile and EMR_EOF ends its record stream.
constexpr uint32_t EMR_EOF = 14;
constexpr uint32_t EMR_SETPIXELV = 15;
constexpr uint32_t EMR_SETMAPMODE = 17;
constexpr uint32_t EMR_SETBKMODE = 18;
constexpr uint32_t EMR_SETPOLYFILLMODE = 19;
constexpr uint32_t EMR_SETROP2 = 20;
constexpr uint32_t EMR_SETSTRETCHBLTMODE = 21;
constexpr uint32_t EMR_SETTEXTALIGN = 22;
constexpr uint32_t EMR_SETTEXTCOLOR = 24;
constexpr uint32_t EMR_SETBKCOLOR = 25;
// These records change the clipping region rather than drawing.
constexpr uint32_t EMR_OFFSETCLIPRGN = 26;
constexpr uint32_t EMR_MOVETOEX = 27;
constexpr uint32_t EMR_SETMETARGN = 28;
constexpr uint32_t EMR_EXCLUDECLIPRECT = 29;
constexpr uint32_t EMR_INTERSECTCLIPRECT = 30;
constexpr uint32_t EMR_SCALEVIEWPORTEXTEX = 31;
constexpr uint32_t EMR_SCALEWINDOWEXTEX = 32;
// These save and restore the DC's state, mapping included.
constexpr uint32_t EMR_SAVEDC = 33;
constexpr uint32_t EMR_RESTOREDC = 34;
// The world transform takes effect only in GM_ADVANCED, as LogicalToDevice shows.
constexpr uint32_t EMR_SETWORLDTRANSFORM = 35;
constexpr uint32_t EMR_MODIFYWORLDTRANSFORM = 36;
constexpr uint32_t EMR_SELECTOBJECT = 37;
// Creation records place an object at a table index that EMR_SELECTOBJECT and EMR_DELETEOBJECT
// later name.
constexpr uint32_t EMR_CREATEPEN = 38;
constexpr uint32_t EMR_CREATEBRUSHINDIRECT = 39;
constexpr uint32_t EMR_DELETEOBJECT = 40;
constexpr uint32_t EMR_ANGLEARC = 41;
constexpr uint32_t EMR_ELLIPSE = 42;
constexpr uint32_t EMR_RECTANGLE = 43;
constexpr uint32_t EMR_ROUNDRECT = 44;
constexpr uint32_t EMR_ARC = 45;
constexpr uint32_t EMR_CHORD = 46;
constexpr uint32_t EMR_PIE = 47;
constexpr uint32_t EMR_SELECTPALETTE = 48;
constexpr uint32_t EMR_CREATEPALETTE = 49;
constexpr uint32_t EMR_SETPALETTEENTRIES = 50;
constexpr uint32_t EMR_REALIZEPALETTE = 52;
constexpr uint32_t EMR_LINETO = 54;
constexpr uint32_t EMR_ARCTO = 55;
constexpr uint32_t EMR_POLYDRAW = 56;
constexpr uint32_t EMR_SETARCDIRECTION = 57;
constexpr uint32_t EMR_SETMITERLIMIT = 58;
// The path records build a path between EMR_BEGINPATH and EMR_ENDPATH, then stroke, fill, widen or
// clip with it.
constexpr uint32_t EMR_BEGINPATH = 59;
constexpr uint32_t EMR_ENDPATH = 60;
constexpr uint32_t EMR_CLOSEFIGURE = 61;
constexpr uint32_t EMR_FILLPATH = 62;
constexpr uint32_t EMR_STROKEANDFILLPATH = 63;
constexpr uint32_t EMR_STROKEPATH = 64;
constexpr uint32_t EMR_FLATTENPATH = 65;
constexpr uint32_t EMR_WIDENPATH = 66;
constexpr uint32_t EMR_SELECTCLIPPATH = 67;
constexpr uint32_t EMR_ABORTPATH = 68;
// A comment record carries data with no drawing effect.
constexpr uint32_t EMR_GDICOMMENT = 70;
// The region records paint, frame or invert a region, or combine it with the clip.
constexpr uint32_t EMR_FILLRGN = 71;
constexpr uint32_t EMR_FRAMERGN = 72;
constexpr uint32_t EMR_INVERTRGN = 73;
constexpr uint32_t EMR_PAINTRGN = 74;
constexpr uint32_t EMR_EXTSELECTCLIPRGN = 75;
// The bitmap transfers carry their pixels as a DIB inside the record.
constexpr uint32_t EMR_BITBLT = 76;
constexpr uint32_t EMR_STRETCHBLT = 77;
constexpr uint32_t EMR_MASKBLT = 78;
constexpr uint32_t EMR_SETDIBITSTODEVICE = 80;
constexpr uint32_t EMR_STRETCHDIBITS = 81;
constexpr uint32_t EMR_EXTCREATEFONTINDIRECTW = 82;
// The A form holds 8-bit text and the W form UTF-16 text.
constexpr uint32_t EMR_EXTTEXTOUTA = 83;
constexpr uint32_t EMR_EXTTEXTOUTW = 84;
// The 16 forms have the same layouts as the poly records above, with 16-bit point coordinates.
constexpr uint32_t EMR_POLYBEZIER16 = 85;
constexpr uint32_t EMR_POLYGON16 = 86;
constexpr uint32_t EMR_POLYLINE16 = 87;
constexpr uint32_t EMR_POLYBEZIERTO16 = 88;
constexpr uint32_t EMR_POLYLINETO16 = 89;
constexpr uint32_t EMR_POLYPOLYLINE16 = 90;
constexpr uint32_t EMR_POLYPOLYGON16 = 91;
constexpr uint32_t EMR_POLYDRAW16 = 92;
constexpr uint32_t EMR_CREATEMONOBRUSH = 93;
constexpr uint32_t EMR_CREATEDIBPATTERNBRUSHPT = 94;
constexpr uint32_t EMR_EXTCREATEPEN = 95;
// Alpha-blended and colour-keyed transfers.
constexpr uint32_t EMR_ALPHABLEND = 114;
constexpr uint32_t EMR_TRANSPARENTBLT = 116;

constexpr uint32_t ENHMETA_SIGNATURE = 0x464D4520;  // " EMF"
// Object indices with this bit name a stock object (the low bits are its GetStockObject index).
constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;

// The enhanced metafile header's fixed part, in bytes (later forms add fields after it).
constexpr uint32_t kEnhHeaderSize = 88;

// Windows metafile functions.
constexpr uint16_t META_EOF = 0x0000;
// Saved states are restored by META_RESTOREDC.
constexpr uint16_t META_SAVEDC = 0x001E;
constexpr uint16_t META_REALIZEPALETTE = 0x0035;
constexpr uint16_t META_SETPALENTRIES = 0x0037;
constexpr uint16_t META_CREATEPALETTE = 0x00F7;
constexpr uint16_t META_SETBKMODE = 0x0102;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_SETROP2 = 0x0104;
constexpr uint16_t META_SETRELABS = 0x0105;
constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr uint16_t META_SETSTRETCHBLTMODE = 0x0107;
constexpr uint16_t META_SETTEXTCHAREXTRA = 0x0108;
constexpr uint16_t META_RESTOREDC = 0x0127;
constexpr uint16_t META_INVERTREGION = 0x012A;
constexpr uint16_t META_PAINTREGION = 0x012B;
constexpr uint16_t META_SELECTCLIPREGION = 0x012C;
// Windows metafiles name objects by their slot in the player's object table.
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_SETTEXTALIGN = 0x012E;
// The DIB form carries a device-independent bitmap; META_CREATEPATTERNBRUSH carries the older
// form.
constexpr uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
constexpr uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
constexpr uint16_t META_DELETEOBJECT = 0x01F0;
constexpr uint16_t META_SETBKCOLOR = 0x0201;
constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
// The origin, extent and scale records, with META_SETMAPMODE, are what MetafileMapping models; the
// OFFSET forms add to an origin.
constexpr uint16_t META_SETWINDOWORG = 0x020B;
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
constexpr uint16_t META_OFFSETWINDOWORG = 0x020F;
constexpr uint16_t META_OFFSETVIEWPORTORG = 0x0211;
constexpr uint16_t META_LINETO = 0x0213;
constexpr uint16_t META_MOVETO = 0x0214;
constexpr uint16_t META_OFFSETCLIPRGN = 0x0220;
constexpr uint16_t META_FILLREGION = 0x0228;
constexpr uint16_t META_SELECTPALETTE = 0x0234;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
// Polygon and polyline carry a point count, then 16-bit points.
constexpr uint16_t META_POLYGON = 0x0324;
constexpr uint16_t META_POLYLINE = 0x0325;
constexpr uint16_t META_SCALEWINDOWEXT = 0x0410;
constexpr uint16_t META_SCALEVIEWPORTEXT = 0x0412;
constexpr uint16_t META_EXCLUDECLIPRECT = 0x0415;
constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr uint16_t META_ELLIPSE = 0x0418;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_SETPIXEL = 0x041F;
constexpr uint16_t META_FRAMEREGION = 0x0429;
constexpr uint16_t META_TEXTOUT = 0x0521;
constexpr uint16_t META_POLYPOLYGON = 0x0538;
constexpr uint16_t META_ROUNDRECT = 0x061C;
constexpr uint16_t META_PATBLT = 0x061D;
// Escapes carry device-specific data rather than drawing calls.
constexpr uint16_t META_ESCAPE = 0x0626;
constexpr uint16_t META_CREATEREGION = 0x06FF;
constexpr uint16_t META_ARC = 0x0817;
constexpr uint16_t META_PIE = 0x081A;
constexpr uint16_t META_CHORD = 0x0830;
// META_BITBLT and META_STRETCHBLT carry device-dependent bitmaps; the DIB forms carry
// device-independent ones.
constexpr uint16_t META_BITBLT = 0x0922;
constexpr uint16_t META_DIBBITBLT = 0x0940;
// Text output with optional clipping rectangle and character spacing.
constexpr uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr uint16_t META_STRETCHBLT = 0x0B23;
constexpr uint16_t META_DIBSTRETCHBLT = 0x0B41;
constexpr uint16_t META_SETDIBTODEV = 0x0D33;
constexpr uint16_t META_STRETCHDIB = 0x0F43;

// The Windows metafile header (after a placeable file's own 22-byte header), in bytes.
constexpr uint32_t kWinHeaderSize = 18;

}  // namespace tessel::platform
