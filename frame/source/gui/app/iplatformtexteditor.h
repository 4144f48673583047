#pragma once
// IPlatformTextEditor: the multi-line text editor of the platform that a
// UTextEditorView edits its text in.

#include "base/fobject.h"

// Offered by the native control of a UTextEditorView beside IPlatformControl.
class IPlatformTextEditor: public FUnknown
{
public:
	static const FUID iid;
};
