#pragma once
// UCrossHairCursor: a vertical and a horizontal line through the mouse across
// the visible part of a view, each over a translucent band, drawn with the
// process-wide cross-hair settings.

#include "collect/cmobject.h"
#include "graphed/gpreference.h"
#include "gui/app/icontroller.h"
#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ugeometry.h"

class FMessage;
class UDrawDevice;
class UValue;

// The process-wide settings every cross hair reads when it is set up. GUI
// thread only, no lock.
struct UCrossHairSettings
{
	static bool isEnabled ();
	static void setEnabled (bool state);
	// Half-width m of the mask band (the band is 2m - 1 units wide).
	static int32 getMaskWidth ();
	static void setMaskWidth (int32 width);
	// ARGB.
	static uint32 getMaskColor ();
	static void setMaskColor (uint32 argb);
	static uint32 getLineColor ();
	static void setLineColor (uint32 argb);
	static int32 getLineStyle ();
	static void setLineStyle (int32 style);
	// Taken from the predefined colours when the program starts.
	static uint32 getDefaultMaskColor ();
	static uint32 getDefaultLineColor ();
	// Everything back to the start values.
	static void restoreDefaults ();
};

// Owned by the view's viewer; the view is not counted and must outlive it.
class UCrossHairCursor: public CmObject
{
public:
	enum Style : uint32
	{
		kNoHorizontal = 0x1,
		kNoVertical = 0x2
	};
	enum InvalidateMask : uint32
	{
		kSkipHorizontal = 0x1,
		kSkipVertical = 0x2,
		kNoUpdate = 0x4
	};

	UCrossHairCursor (UView* view, uint32 style);
	~UCrossHairCursor () override;

	virtual void applySettings ();
	virtual void show ();
	virtual void hide ();
	virtual void setPosition (const UPoint& p);
	// After the view has drawn: puts the lines back where dirty meets them.
	virtual void redraw (const URect& dirty);
	virtual void getLineRects (URect& horizontal, URect& vertical);
	virtual void invalidate (uint32 mask);

	// The bands and lines through a device that has the pen and brush set.
	void draw (UDrawDevice& port);

	const UPoint& getPosition () const { return position; }
	bool isShown () const { return (state & 0x1) != 0; }
	const UPen& getPen () const { return pen; }
	const UBrush& getBrush () const { return brush; }
	int32 getHalfWidth () const { return halfWidth; }

	UCrossHairCursor (const UCrossHairCursor&) = delete;
	UCrossHairCursor& operator= (const UCrossHairCursor&) = delete;

private:
	UPoint position;
	UView* view;
	uint32 state;
	uint32 keepLines;
	uint32 style;
	UPen pen;
	UBrush brush;
	int32 halfWidth;
};

// A view that shows a cross hair through the mouse while the mouse is over
// it.
class UCrossHairView: public UView
{
public:
	UCrossHairView (const URect& frame, const char8* name);
	~UCrossHairView () override;

	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;
	// The subviews, then the cross hair over them.
	bool passRectToSubviews (const URect& rect) override;

	UCrossHairCursor* getCrossHair () const { return crossHair; }

	UCrossHairView (const UCrossHairView&) = delete;
	UCrossHairView& operator= (const UCrossHairView&) = delete;

private:
	UCrossHairCursor* crossHair;
};

// The page "Cross Hair Cursor": five values over the settings, the command
// "Preferences" / "Tools - Use Cross Hair Cursor" and the colour cells' dialog.
// The page's controls find the values through its controller interface.
class UCrossHairPreference: public GPreference, public IController
{
public:
	DECLARE_CMCLASS (UCrossHairPreference, GPreference)

	UCrossHairPreference ();
	// Takes its own references to the values.
	UCrossHairPreference (const UCrossHairPreference& other);
	~UCrossHairPreference () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return GPreference::addRef (); }
	uint32 release () override { return GPreference::release (); }

	CmObject* clone () override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	int32 handleMessage (FMessage* message) override;
	void resetToDefault () override;
	void apply () override;
	UView* createView (const URect& area) override;
	// The entry keeps its folder flag.
	bool isValue () const override { return false; }
	bool getLocationPath (String& path) const override;
	// The settings group "UCrossHairCursor".
	void storeToSettings () override;
	void restoreFromSettings () override;

	// IController
	int32 notify (FMessage* message) override;
	// "enabled", "maskWidth", "maskColor", "lineColor", "lineStyle"; made on
	// first demand.
	UValue* getValue (const char8* name) override;
	// The same values, as the view builder asks for them.
	CmObject* getObject (const char8* name) override;

	// The command (when withCommand) and a new page under path.
	static void install (const char16* const* path, bool withCommand);

	UCrossHairPreference& operator= (const UCrossHairPreference&) = delete;

private:
	// The page's values from the settings, colours made opaque first.
	void updatePage ();
	UValue* makeValue (int32 index);

	// enabled, maskWidth, maskColor, lineColor, lineStyle; counted.
	UValue* values[5];
};
