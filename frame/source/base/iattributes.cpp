/*
 * Defines the interface ID of IAttributeAccess, set before any dynamic initialiser runs.
 */
#include "base/iattributes.h"

constinit const FUID IAttributeAccess::iid (0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58);
