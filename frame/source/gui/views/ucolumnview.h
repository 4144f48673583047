#pragma once
// UColumnView: the header row of a table. Draws a cell per visible column,
// resizes a column by its right edge, moves a column by its header, sorts by
// a click and offers a menu to show and hide columns.

#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

class UColumn;
class UColumnList;
class UDrawDevice;
class UDrawPort;
class UMenu;
class UScrollView;
class USprite;

// Reference counted like every view; GUI thread only. Holds a reference to
// its column list and to the client (the table's cell view) and depends on
// both.
class UColumnView: public UView
{
public:
	DECLARE_CMCLASS (UColumnView, UView)

	enum HeaderFlags : uint32
	{
		kPressed = 0x1,         // a mouse press on the header is being handled
		kOwnBackground = 0x2
	};

	enum MenuTags : int32
	{
		kShowAllTag = 100,
		kHideAllTag = 101,
		kMoreTag = 102,
		kFirstColumnTag = 103   // plus the column's number
	};

	// Pixels on each side of a column's right edge that resize it.
	static constexpr int32 kResizeZone = 3;

	UColumnView ();
	UColumnView (const URect& rect, UColumnList* columns, UView* client);
	UColumnView (const UColumnView& other);
	// Stores the list's arrangement.
	~UColumnView () override;

	void objectChanged (CmObject* changed, int32 message) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;
	bool passRectToSubviews (const URect& rect) override;
	bool mouseDown (const UPoint& where) override;
	bool onMouseMove (const UPoint& where) override;
	bool onMouseEnter (const UPoint& where) override;
	bool onMouseLeave (const UPoint& where) override;

	// Sorts by the column under the mouse or moves it.
	virtual void clickColumn (const UPoint& where);

	UColumnList* getColumnList () const { return columns; }
	void setColumnList (UColumnList* list);
	UView* getClient () const { return client; }
	const UFont& getFont () const { return font; }
	void setFont (const UFont& newFont);
	void setBackground (const UBrush& brush);
	uint32 getHeaderFlags () const { return headerFlags; }
	UColumn* getResizeColumn () const { return resizeColumn; }
	UColumn* getHoverColumn () const { return hoverColumn; }

	void redrawNow ();
	// Null outside the view.
	UColumn* getColumnAt (const UPoint& where) const;
	// False when no column can be hidden (nothing added).
	bool buildColumnMenu (UMenu* menu);

	// The cells of the visible columns as drawn, in view coordinates, and
	// the empty rest (when any) last; one empty cell without visible columns.
	void getCellRects (std::vector<URect>& cells, bool& restIsEmpty) const;

protected:
	UView* client = nullptr;
	UColumn* resizeColumn = nullptr;
	UColumn* hoverColumn = nullptr;
	UColumnList* columns = nullptr;
	UFont font;
	uint32 headerFlags = 0;
	UBrush background;

	void trackResize ();
	// Sets the width straight into the column and publishes it at once.
	void publishWidth (UColumn* column, int32 width);
	void drawColumn (UDrawDevice& port, const URect& rect, UColumn* column);
	// The drag image of the moved column: the sprite's client data is the
	// column's list position.
	static void drawDragImage (UDrawPort& port, USprite& sprite);
	// A header font too close to the background's lightness takes the
	// opposite lightness in its own hue.
	void keepFontReadable (const UColor& backgroundColor);
	UScrollView* getEnclosingScrollView () const;
	void attachTo (UColumnList* list, UView* newClient);
};
