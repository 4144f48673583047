// Stand-ins for the request file reader while it is not in this build; the
// reader's own definitions replace them at link time.

#include "ptrackloftapplication.h"

__attribute__ ((weak)) int32 PTrackloftApplication::readRequestFile (FPath*, ZlmrApplication*, CmArray&,
                                                                    UploadRequest** defaults)
{
	*defaults = nullptr;
	return kRequestFileNotOpened;
}

__attribute__ ((weak)) Document* PTrackloftApplication::loadRequestDocument (FPath*, bool* opened)
{
	if (opened)
		*opened = false;
	return nullptr;
}
