/*
 * Defines the interface ids as compile-time constants, ready before any static constructor runs.
 */
#include "gui/draw/ibitmapfilter.h"

constinit const FUID IBitmapFilter::iid (0x131FFEDB, 0x8912478B, 0xA988A908, 0x78950DCD);
constinit const FUID ITransformMatrix::iid (0x5F990BDE, 0xCF364AE0, 0x8F507FFA, 0x5D7F1D48);
constinit const FUID IBitmapFilterFactory::iid (0xEC8E9B13, 0x45FD4C56, 0x87B47076, 0xD82F0F05);
