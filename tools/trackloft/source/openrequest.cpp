#include "ptrackloftapplication.h"

bool PTrackloftApplication::openFile (FNPath*, int32)
{
	return false;
}
