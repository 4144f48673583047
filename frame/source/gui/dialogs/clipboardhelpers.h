#pragma once
// Helpers that put one framework object on the clipboard, or read one back,
// through the process-wide clipboard and its data converters.

#include "base/ftypes.h"

class CmObject;
class IDataContainer;
class IDataSource;

// Consumes one reference of object: the clipboard keeps its own. Null
// empties the clipboard.
void copyObjectToClipboard (CmObject* object);
// A new, empty writable converter with one reference for the caller; null
// when memory runs out.
IDataContainer* createDataConverter ();
// Puts what data offers on the clipboard; the caller keeps its reference.
void copyDataToClipboard (IDataSource* data);
// Borrowed; valid until the clipboard changes. Never null: an empty
// clipboard answers a source without data.
IDataSource* getClipboardContent ();
// Borrowed: the first object on the clipboard when it is of the class or
// derives from it (any class for null); null otherwise.
CmObject* getClipboardObject (const char8* className);
