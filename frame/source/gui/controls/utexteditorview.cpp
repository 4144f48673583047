#include "gui/controls/utexteditorview.h"

#include "base/fclassregistry.h"

#include <new>

MetaClass UTextEditorView::metaClass ("UTextEditorView", &createFObject<UTextEditorView>, nullptr,
                                      &UControl::metaClass);

UTextEditorView::UTextEditorView (const URect& frame, const char8* name, UValue* value, int32 style)
: UControl (frame, name, value, style)
{}

UTextEditorView::UTextEditorView () = default;

UTextEditorView::UTextEditorView (const UTextEditorView& other) : UControl (other) {}

UTextEditorView::~UTextEditorView () = default;

CmObject* UTextEditorView::clone ()
{
	return new (std::nothrow) UTextEditorView (*this);
}
