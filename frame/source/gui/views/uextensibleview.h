#pragma once
// UExtensibleView: a base view and, while its value is on, an extension
// built from a named template beside it, optionally with a separator between
// them and optionally growing the view and its window.

#include "gui/app/uview.h"

class FAttributes;
class IController;
class UIWizard;
class USeparatorView;
class UValue;

// Reference counted like every view; GUI thread only. Holds one reference
// each to its value (as its dependent), its controller and its builder.
class UExtensibleView: public UView
{
public:
	DECLARE_CMCLASS (UExtensibleView, UView)

	enum Style : uint32
	{
		kSeparator = 0x1,
		kInverse = 0x2,
		kResize = 0x4,
		kTop = 0x8,
		kBottom = 0x10,
		kLeft = 0x20,
		kRight = 0x40,
		kFullSeparator = 0x80,
		kResetSeparator = 0x100,
		kRememberExtension = 0x200,
		kNoDefaultSize = 0x400,
		kNoTopLeftEnlarge = 0x1000,
		kNoBottomRightEnlarge = 0x2000,
		kSeparatorBeneathExtension = 0x4000
	};

	UExtensibleView (const URect& frame, UValue* value, uint32 style, UView* baseView, IController* controller,
	                 const char8* templateName, int32 minTopLeft, int32 minBottomRight, int32 separatorSize);
	// Refers to its own copies of the base view, never to the source's views.
	UExtensibleView (const UExtensibleView& other);
	~UExtensibleView () override;

	void objectChanged (CmObject* object, int32 message) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	void extend ();
	void retract ();
	// Null while retracted.
	UView* getExtension () const;
	USeparatorView* getSeparator () const;
	UView* getBaseView () const { return baseView; }
	void setBuilder (UIWizard* builder);

private:
	bool mayResizeWindow ();
	void layout (UView* extension);
	void createSeparator (UView* extension);
	void adjustSeparatorFrame ();
	void setOwnSize (int32 width, int32 height);

	UValue* value = nullptr;            // counted
	uint32 style = 0;
	FAttributes* members = nullptr;     // owned
	FAttributes* extensionState = nullptr;  // owned
	UView* baseView = nullptr;          // a subview
	IController* controller = nullptr;  // counted
	String templateName;
	UIWizard* builder = nullptr;        // counted
	int32 separatorSize = 0;
	int32 minTopLeft = -1;
	int32 minBottomRight = -1;
};
