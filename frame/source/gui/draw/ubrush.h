#pragma once
// UBrush and UPen: the fill and stroke descriptions that draw devices copy
// into their current state and hand to the graphics engine.

#include "gui/draw/ucolor.h"
#include "gui/os/win/graphicstypes.h"

// A fill colour and whether the engine antialiases the fill. A value: devices
// copy it; the reference count only serves the object model.
class UBrush: public CmObject
{
public:
	DECLARE_CMCLASS (UBrush, CmObject)

	// White, not antialiased.
	UBrush ();
	explicit UBrush (int32 predefinedColor);
	explicit UBrush (const UColor& color);
	UBrush (const UBrush& other);
	~UBrush () override;

	// The colour's form, two 16-bit words and a float that readers skip, then
	// the antialias flag, which is read only from class version 2 on.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Color" as a nested tree and "Antialias" as 0 or 1.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	CmObject* clone () override;

	UBrush& operator= (const UBrush& other);
	bool operator== (const UBrush& other) const;
	bool operator!= (const UBrush& other) const { return !(*this == other); }

	void setAntialias (bool state) { antialias = state; }
	bool getAntialias () const { return antialias; }
	const UColor& getColor () const { return color; }
	void setColor (const UColor& c) { color = c; }

private:
	UColor color;
	bool antialias = false;
};

// A line description: style, width, colour and antialiasing. Style 0 is
// solid, 1 the devices' shared dotted pattern, 2 the pen's own line style.
// A value like UBrush. It has no attribute form.
class UPen: public CmObject
{
public:
	DECLARE_CMCLASS (UPen, CmObject)

	enum Style : int32
	{
		kSolid = 0,
		kDotted = 1,
		kCustom = 2
	};

	// Black, width 1, solid, plain line style, not antialiased.
	UPen ();
	explicit UPen (int32 predefinedColor);
	explicit UPen (const UColor& color);
	UPen (const UPen& other);
	~UPen () override;

	// The colour's form, a 16-bit word readers skip, the style (16-bit), the
	// width, a float readers skip and the antialias flag. The line style
	// record is not stored.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	CmObject* clone () override;

	UPen& operator= (const UPen& other);

	int32 getStyle () const { return style; }
	void setStyle (int32 s) { style = s; }
	const LineStyle& getLineStyle () const { return lineStyle; }
	void setLineStyle (const LineStyle& s) { lineStyle = s; }
	int32 getWidth () const { return width; }
	void setWidth (int32 w) { width = w; }
	const UColor& getColor () const { return color; }
	void setColor (const UColor& c) { color = c; }
	bool getAntialias () const { return antialias; }
	void setAntialias (bool state) { antialias = state; }

private:
	int32 style = kSolid;
	LineStyle lineStyle;
	int32 width = 1;
	UColor color;
	bool antialias = false;
};
