#pragma once
// The clipboard as the stand-in's own controls use it, and what it needs of
// OLE's state on the calling thread.

#include <string>

namespace winposix::clipboard {

// Whether OLE is initialised on the calling thread.
bool oleReady ();

// Puts the text on the clipboard as CF_UNICODETEXT and CF_TEXT, as an edit's
// copy does (OLE is not needed); false when the clipboard cannot be reached.
bool putText (const std::u16string& text);
// The clipboard's CF_UNICODETEXT, else its CF_TEXT, up to the first zero;
// false when it holds neither or cannot be reached.
bool takeText (std::u16string& text);

} // namespace winposix::clipboard
