#pragma once
// Helpers that put a framework object on the clipboard through the
// clipboard object and its data converter.

class CmObject;

// Consumes the caller's reference to object: wrapped in a data converter, it
// becomes the clipboard's content. A data source (a data container, say) is
// offered as it is; any other object as the one object of the content. Null
// empties the clipboard.
void copyObjectToClipboard (CmObject* object);
