/*
 * Defines the identifiers by which the graphics engine's interfaces are asked for at run time.
 * Implementations compare the requested identifier with these values, so two interfaces must not
 * share one. IDrawDeviceListener declares none and is handed over as a plain pointer.
 */
#include "gui/os/win/igraphics.h"

// constinit makes the compiler reject an initializer that needs run-time code, so the identifiers
// are already valid while static objects are being constructed.
constinit const FUID IGraphicsFactory::iid (0x8F42CCBF, 0x88AC43E5, 0xA075D378, 0x6D8ED9F9);
constinit const FUID INativeGraphicsFactory::iid (0x21EA6D51, 0x46E3443C, 0x91BA876D, 0x1F1FCC34);
constinit const FUID IDrawDevice::iid (0x6E727823, 0x381641DB, 0x901FDD22, 0x7B17F153);
// Separate from IDrawDevice::iid although the interface derives from it: a caller can tell a
// device that stays with its window from a plain one.
constinit const FUID IPermanentDrawDevice::iid (0x07CE4A20, 0xA12740EB, 0xAD046789, 0x06D195C9);
constinit const FUID IDCTransfer::iid (0x3D1E7A52, 0x6B2F4C19, 0xA4E80D73, 0x5C9B2F61);
constinit const FUID IFastLines::iid (0xFED67522, 0x858C4ACA, 0x8A02BA40, 0x8249C740);
constinit const FUID IFastRects::iid (0x60F77F1C, 0x109C496E, 0xB6359F33, 0x53807517);
constinit const FUID IPlatformBitmap::iid (0x742D5252, 0x57414C5E, 0xBF18C465, 0x9BE2BDC1);
constinit const FUID IPlatformBitmapOptions::iid (0x1A3A4656, 0xB0DF4C36, 0x8C1287FF, 0x8BC4F726);
constinit const FUID IBitmapFactory::iid (0x4E506309, 0x6D034655, 0x86627E67, 0xB3153844);
// Distinct from IBitmapFactory::iid for the same reason.
constinit const FUID INativeBitmapFactory::iid (0x0B14BCB8, 0x2C434795, 0xBAB27417, 0x75FD3166);
constinit const FUID IBitmapAccessor::iid (0xE5B0915D, 0x9DE04CC5, 0xB92563DD, 0x2B53BF6D);
constinit const FUID IImageCodec::iid (0x9B513816, 0x77D24A45, 0x861B3D9B, 0xC0314180);
constinit const FUID IImageEncoder::iid (0xAC8F313B, 0x1EC64CFC, 0x87251A5A, 0xE29FD0CB);
constinit const FUID IFontFace::iid (0xC018DEC2, 0xEE864889, 0x8FFCC320, 0x21156B68);
constinit const FUID INativeFontFace::iid (0x4B1A3298, 0x9DB342A3, 0x91372758, 0x8D100194);
constinit const FUID IFontDescription::iid (0x488E03BA, 0x56324AC8, 0xBA431EE0, 0x721D2632);
constinit const FUID IFontCollection::iid (0x498712FC, 0x30B34272, 0xA38145BC, 0x34991F83);
constinit const FUID IGraphicsPath::iid (0x395C40B4, 0x97DA44AC, 0x907BE022, 0x1F636EC2);
constinit const FUID IPathAccessor::iid (0x10C17573, 0x2E0148E7, 0xBD17D92A, 0x35B1E04A);
