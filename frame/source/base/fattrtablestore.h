#pragma once
// Saving the sorted and the number-keyed attribute tables into a nested tree
// of an owner's tree, and loading them back.

#include "base/ftypes.h"

class FAttributes;
class FIntIDAttributeTable;
class FSortedAttributeTable;

// The nested tree's name when the caller gives none.
extern const char8* const kAdditionalAttributesName;

// Copies the table's values, except those marked 0x40 and identifiers, into a
// new tree stored under the name (replacing one of that name). The tree
// borrows the table's texts and points to its objects without a reference:
// write it out while the table is unchanged. A table with nothing to store
// leaves the owner as it is. Always true.
bool storeSortedTable (const FSortedAttributeTable& table, FAttributes* owner, const char8* name);
// Copies numbers, texts and objects of the named nested tree into the table:
// appended as they stand when the table is empty (a name may then occur
// twice), else replacing; with onlyMissing, names the table holds are kept.
// Stored objects are made first. False when the owner has no such tree.
bool restoreSortedTable (FSortedAttributeTable& table, FAttributes* owner, const char8* name, bool onlyMissing);

// The same for tables keyed by number: a key is named by its four bytes,
// lowest first, up to the first zero byte ("abcd"), or "IntID:<key>" when
// one of those bytes is 0x80 or above.
bool storeIntTable (const FIntIDAttributeTable& table, FAttributes* owner, const char8* name);
bool restoreIntTable (FIntIDAttributeTable& table, FAttributes* owner, const char8* name, bool onlyMissing);
