#include "ptrackloftapplication.h"

int32 PTrackloftApplication::handleUploadProgress (FMessage*)
{
	return 1;
}

int32 PTrackloftApplication::handleShowAreYouSure (FMessage*)
{
	return 1;
}

int32 PTrackloftApplication::handleUploadDone (FMessage*)
{
	return 1;
}

void PTrackloftApplication::stopUploadThread ()
{
}
