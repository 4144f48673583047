#pragma once
// UTextEditorView: a multi-line text editor view whose text the platform's
// native editor holds.

#include "gui/app/ucontrol.h"

// Reference counted like every view; GUI thread only. Style bit 0x1 framed,
// 0x2 word wrap.
class UTextEditorView: public UControl
{
public:
	DECLARE_CMCLASS (UTextEditorView, UControl)

	UTextEditorView (const URect& frame, const char8* name, UValue* value, int32 style);
	UTextEditorView ();
	UTextEditorView (const UTextEditorView& other);
	~UTextEditorView () override;
	CmObject* clone () override;
};
