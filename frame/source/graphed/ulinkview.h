#pragma once
// ULinkView: a hyperlink view. A click hands its address to the process-wide
// browser, which opens it on a later turn of the GUI thread.

#include "base/fstring.h"
#include "gui/app/uview.h"

class UBitmap;
class ULabel;

class ULinkView: public UView
{
public:
	DECLARE_CMCLASS (ULinkView, UView)

	ULinkView ();
	// No name; the link is also the tooltip.
	ULinkView (const URect& frame, const char16* link);
	ULinkView (const ULinkView& other);
	~ULinkView () override;

	// A link view showing the title underlined in the scheme's link colour.
	static ULinkView* createLinkView (const URect& frame, const char16* title, const char16* link);
	// A link view showing the bitmap over its whole frame.
	static ULinkView* createImageLinkView (const URect& frame, UBitmap* bitmap, const char16* link);

	CmObject* clone () override;
	// Posts the address to the shared browser; "mailto:" links as mail.
	bool mouseDown (const UPoint& where) override;
	// The pointing hand over a link.
	bool onMouseEnter (const UPoint& where) override;
	// Changes the title the label shows, not the view's own name.
	void setName (const char8* text) override;

	void setLink (const char16* text);
	const FString& getLink () const { return link; }
	ULabel* getLabel () const { return label; }

	ULinkView& operator= (const ULinkView&) = delete;

private:
	ULabel* label = nullptr;  // a subview; no reference of its own
	FString link;
};
