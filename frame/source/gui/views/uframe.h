#pragma once
// UFrame: a decoration painted through the scheme (panel, dialog or group
// frame with a title, separator line, solid or framed rectangle), or an
// invisible area that swallows clicks or wheel turns.
// UDependentContentView: shows a view built from a template and builds it
// again whenever the object it depends on changes.

#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"

class IController;
class UIWizard;

// Reference counted like every view; GUI thread only.
class UFrame: public UView
{
public:
	DECLARE_CMCLASS (UFrame, UView)

	// Kinds below 0; 0 and above are scheme panel kinds.
	enum Kind : int32
	{
		kWorkArea = 0,
		kDialogFrame = 2,
		kGroupFrame = 3,
		kTopTabInactive = 14,
		kSeparator = 17,
		kSolidRect = -1,
		kSolidRoundRect = -2,
		kFrameRect = -3,
		kInvisible = -4,
		kMouseDownTrue = -5,
		kWheelMoveTrue = -6
	};

	static constexpr int32 kDefaultBrush = 17;  // "windowback"

	UFrame ();
	// The scheme's brush 17.
	UFrame (const URect& frame, int32 kind, const char8* name);
	// The scheme's brush of that index.
	UFrame (const URect& frame, int32 kind, int32 brushIndex, const char8* name);
	// A brush of the colour 0xAARRGGBB.
	UFrame (const URect& frame, int32 kind, uint32 argb, const char8* name);
	UFrame (const UFrame& other);
	~UFrame () override;

	// The kind of a "decor" style text: its one keyword; 0 for none.
	static int32 parseKind (const char8* style);

	// Kind -6 answers 1 to "Wheel".
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// The whole frame through the scheme, the name as the title.
	bool draw (const URect& rect) override;
	// The parent's for a panel kind inside a parent, else the frame's own.
	UColor getBackgroundColor () const override;
	// Kind -5 takes the click without passing it on.
	bool mouseDown (const UPoint& where) override;
	void setName (const char8* text) override;
	// The size rect: inside the border, below the title of a titled frame.
	void sizeToFit () override;

	void setFrameColor (const UBrush& newBrush) { brush = newBrush; }
	const UBrush& getFrameColor () const { return brush; }
	int32 getKind () const { return kind; }
	// Resizes the frame so that its size rect gets the size of rect.
	void setContentSize (const URect& rect, bool redraw);

private:
	void takeSchemeBrush (int32 index);

	int32 kind = 0;
	UBrush brush;
};

// Reference counted like every view; GUI thread only. The subject and the
// builder are counted; the provider is not.
class UDependentContentView: public UView
{
public:
	DECLARE_CMCLASS (UDependentContentView, UView)

	enum Style : uint8
	{
		kSizeWindow = 0x1,  // the view (and so its window) follows the content's size
		kSizeChild = 0x2    // the content takes the view's size
	};

	// Depends on the subject and builds the content at once. A null builder
	// means the process-wide one.
	UDependentContentView (const URect& frame, CmObject* subject, const char8* templateName, IController* provider,
	                       const char8* key, UIWizard* builder, uint8 style);
	UDependentContentView (const UDependentContentView& other);
	~UDependentContentView () override;

	// A change (1) of the subject rebuilds the content.
	void objectChanged (CmObject* object, int32 message) override;
	CmObject* clone () override;

	// Replaces the content by a new build of the template.
	void rebuild ();
	// Borrowed; null when the template built nothing.
	UView* getContent () const { return content; }

private:
	CmObject* subject = nullptr;
	IController* provider = nullptr;
	FString key;
	FString templateName;
	UView* content = nullptr;
	UIWizard* builder = nullptr;
	uint8 style = 0;
};
