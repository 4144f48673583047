#pragma once
// UCustomView: a view whose content the user customises: the items of its
// settings in a row or column, or one of their variants, chosen through a
// context menu and a setup dialog and kept per settings name.

#include "gui/app/uview.h"
#include "gui/views/urowcolumnlayout.h"

class IController;
class UCustomViewSettings;

// Owns the one reference to its settings that it was given; the settings
// serve this view while it lives. Reference counted like every view; GUI
// thread only.
class UCustomView: public UView
{
public:
	DECLARE_CMCLASS (UCustomView, UView)

	enum CustomFlags : uint16
	{
		kBuildPending = 0x1  // the content is built at the attachment
	};

	// Takes over the caller's reference to the settings (not null); the
	// enclosing controller is handed to the settings.
	UCustomView (UCustomViewSettings* settings, IController* parentController, const URect& frame);
	// Shares the settings (a reference of its own); the settings keep
	// serving the original.
	UCustomView (const UCustomView& other);
	// Stores the setup; the settings forget the view.
	~UCustomView () override;

	// "ContextMenu" adds the customisation menu to an extended view's menu
	// (2); "UExpandViewAware" 1; "ShowFamliyItems" to the settings; else 0.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	// A right click pops up the settings' menu, unless a subview takes it.
	bool mouseDown (const UPoint& where) override;
	// The child takes the frame, then the engine lays out.
	bool setSubviewFrame (UView* child, const URect& rect, bool redraw) override;
	bool removedFromWindow (UView* parentView) override;
	// Builds the content the first time.
	bool attachedToWindow (UView* parentView) override;

	UCustomViewSettings* getSettings () const { return settings; }
	URowColumnLayout& getLayout () { return layout; }
	uint16 getCustomFlags () const { return customFlags; }

private:
	URowColumnLayout layout;
	UCustomViewSettings* settings;
	uint16 customFlags = 0;
};
