#pragma once
// The table of service components: one row per component, with a check box
// that starts or stops it and clickable web and mail addresses of its maker.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/views/umatrixview.h"

class CmContainer;
class FComponentDescription;
class UColumnList;
class UFont;

// The data source of the table; answers "UMatrixDef" as its class. The rows
// are fixed when it is made. GUI thread only.
class UComponentMatrixDef: public UMatrixDef
{
public:
	enum Column : int32
	{
		kActive = 0,
		kName,
		kVendor,
		kFile,
		kPath,
		kWebsite,
		kContact,
		kVersion,
		kNumColumns
	};

	// Collects the service components (the service manager is made if needed).
	UComponentMatrixDef ();
	~UComponentMatrixDef () override;
	UComponentMatrixDef (const UComponentMatrixDef&) = delete;
	UComponentMatrixDef& operator= (const UComponentMatrixDef&) = delete;
	CmObject* clone () override { return nullptr; }

	// The whole table view, or null when there is no service component.
	static UMatrixView* createView (const URect& rect);
	static UColumnList* createColumns (CmContainer& descriptions);
	// Column 0 and unknown columns give an empty text.
	static void getColumnText (FComponentDescription* description, int32 column, String& text);
	// The widest text of the column in the font plus 8; 0 when all are empty.
	static int32 getColumnWidth (CmContainer& descriptions, int32 column, UFont& font);

	// False for a row that does not exist.
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;
	// Starts or stops a service, or opens an address.
	void click (int32 column, int32 row);
	// The hand over an address that can be opened.
	void getCursor (int32 column, int32 row);
	void setMatrixView (UMatrixView* view) override;

	// A click of the mouse is a click on the cell; no cell is edited in place.
	bool editCell (const URect& cellRect, int32 column, int32 row, bool byKeyboard) override;
	bool mouseOverCell (int32 column, int32 row) override;

	int32 countComponents () const { return components.getCount (); }
	// Borrowed; null beyond the rows.
	FComponentDescription* getComponent (int32 row) const;

private:
	CmArray components;  // of FComponentDescription, sharing

	// Whether the cell holds an address that passes its test.
	bool isOpenableAddress (FComponentDescription* description, int32 column) const;
};
